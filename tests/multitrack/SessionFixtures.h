#pragma once

#include "multitrack/Session.h"

#include "document/StoreWriter.h"

#include <functional>
#include <stdexcept>
#include <string>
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
    return session.addClip (std::move (store), session.getSampleRate(), "clip", {}, track, start);
}

/** Renders [position, position + count) of the session into a new buffer. */
inline juce::AudioBuffer<float> render (Session& session, juce::int64 position, int count, int channels = 2)
{
    juce::AudioBuffer<float> out (channels, count);
    session.renderRange (position, count, out);
    return out;
}

/** Changes a session's tracks (and, when rate > 0, its rate) beyond what
    the edit methods allow, for fixtures the model would refuse to make
    (clips past their source, colours beyond the table, a shared source):
    installed through replaceModel, with the file, view, cursor, selection
    and dirty state kept; the history is cleared. */
inline void rebuildModel (Session& session, const std::function<void (std::vector<Session::Track>&)>& change,
                          double rate = 0.0)
{
    Session::Contents contents;
    contents.tracks = session.getTracks();
    change (contents.tracks);
    contents.sampleRate = rate > 0.0 ? rate : session.getSampleRate();
    contents.masterVolumeDb = session.getMasterVolumeDb();
    contents.file = session.getFile();
    contents.dirty = session.isDirty();
    contents.leftOut = session.hasLeftOutParts();
    contents.cursor = session.getCursor();
    contents.viewStart = session.getViewStart();
    contents.viewEnd = session.getViewEnd();
    const auto selStart = session.getSelectionStart(), selEnd = session.getSelectionEnd();
    const auto track = session.getSelectedTrack(), clip = session.getSelectedClip();
    session.replaceModel (std::move (contents));
    session.setSelection (selStart, selEnd);
    session.selectTrack (track);
    session.selectClip (session.findClip (clip) != nullptr ? clip : -1);
}

/** The clip of a given id in a track list being rebuilt (see rebuildModel). */
inline Session::Clip& clipIn (std::vector<Session::Track>& tracks, int id)
{
    for (auto& track : tracks)
        for (auto& clip : track.clips)
            if (clip.id == id)
                return clip;
    throw std::runtime_error ("no clip " + std::to_string (id));
}

/** A session with every default track removed but one, so that tests
    count from a known track list. */
inline void keepTracks (Session& session, int count)
{
    while ((int) session.getTracks().size() > count)
        session.removeTrack ((int) session.getTracks().size() - 1);
    while ((int) session.getTracks().size() < count)
        session.addTrack();
    session.clearHistory();
}
} // namespace wavelot::test
