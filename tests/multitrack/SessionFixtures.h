#pragma once

#include "multitrack/Session.h"

#include "document/StoreWriter.h"

#include <functional>
#include <vector>

namespace wavelot::test
{
/** A store whose channel c holds fn (c, i) at sample i. */
inline SampleStorePtr generatedStore (int length, int channels, const std::function<float (int, int)>& fn)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, fn (c, i));
    return storeFromBuffer (buffer);
}

/** A mono store of one constant value. */
inline SampleStorePtr constantStore (int length, float value)
{
    return generatedStore (length, 1, [value] (int, int) { return value; });
}

/** A stereo store of two constant values. */
inline SampleStorePtr stereoStore (int length, float left, float right)
{
    return generatedStore (length, 2, [left, right] (int c, int) { return c == 0 ? left : right; });
}

/** Adds a store at the session's own rate; gives the new clip's id. */
inline int addStoreClip (Session& session, SampleStorePtr store, int track, juce::int64 start)
{
    return session.addClip (std::move (store), session.sampleRate, "clip", {}, track, start);
}

/** Renders [position, position + count) of the session into a new buffer. */
inline juce::AudioBuffer<float> render (Session& session, juce::int64 position, int count, int channels = 2)
{
    juce::AudioBuffer<float> out (channels, count);
    session.renderRange (position, count, out);
    return out;
}

/** A session with every default track removed but one, so that tests
    count from a known track list. */
inline void keepTracks (Session& session, int count)
{
    while ((int) session.tracks.size() > count)
        session.removeTrack ((int) session.tracks.size() - 1);
    while ((int) session.tracks.size() < count)
        session.addTrack();
    session.undoStack.clear();
}
} // namespace wavelot::test
