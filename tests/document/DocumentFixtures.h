#pragma once

#include "document/AudioDocument.h"
#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <vector>

namespace wavelot::test
{
/** A sample value that no other (tag, index) pair shares, exact in a float
    and inside [-1, 1): tag 0..255, index below 65536. */
inline float uniqueSample (int tag, int index)
{
    return (float) (tag * 65536 + index) / 16777216.0f;
}

/** A store whose channel c, sample i holds uniqueSample (tag + c, i) (the
    right channel negated, so the channels differ). */
inline SampleStorePtr makeTaggedStore (int tag, int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (c == 0 ? 1.0f : -1.0f) * uniqueSample (tag + c, i));

    auto store = storeFromBuffer (buffer);
    EXPECT_NE (store, nullptr);
    return store;
}

/** A document holding one tagged store, 44100 Hz, 16 bits, not modified. */
inline void loadTagged (AudioDocument& doc, int channels, int length, int tag = 1)
{
    doc.loadStore (makeTaggedStore (tag, channels, length), 44100.0, 16, juce::File(), false);
}

/** A cue list in a plain comparable form: (position, name) pairs. */
using CueList = std::vector<std::pair<juce::int64, juce::String>>;

inline CueList cuesOf (const std::vector<ExportCue>& cues)
{
    CueList list;
    for (auto& cue : cues)
        list.emplace_back (cue.position, cue.name);
    return list;
}

inline CueList cuesOf (const AudioDocument& doc)
{
    return cuesOf (doc.getCues());
}

/** One channel of the whole document. */
inline std::vector<float> channelSamples (const AudioDocument& doc, int channel)
{
    std::vector<float> samples ((size_t) doc.getLength());

    if (! samples.empty())
        doc.read (channel, 0, (int) samples.size(), samples.data());

    return samples;
}

/** Everything a document holds, for checks that an operation changed
    nothing at all (or that undo gave back exactly what was there). */
struct DocumentState
{
    std::vector<std::vector<float>> samples;
    LayoutPtr layout;
    CueList cues;
    juce::int64 cursor, selStart, selEnd, viewStart, viewEnd;
    int editChannels, channels, sourceBits, verticalZoom;
    double rate;
    bool loaded, modified;
    juce::String id, untitledName, file;
    juce::StringArray undoNames, redoNames;

    /** withSamples false: everything but the samples (for documents too
        long to read into memory; the layout object still stands for them). */
    static DocumentState of (const AudioDocument& doc, bool withSamples = true)
    {
        DocumentState s;

        for (int c = 0; c < doc.getNumChannels() && withSamples; ++c)
            s.samples.push_back (channelSamples (doc, c));

        s.layout = doc.getLayout();
        s.cues = cuesOf (doc);
        s.cursor = doc.getCursor();
        s.selStart = doc.getSelectionStart();
        s.selEnd = doc.getSelectionEnd();
        s.viewStart = doc.getViewStart();
        s.viewEnd = doc.getViewEnd();
        s.editChannels = doc.getEditChannels();
        s.channels = doc.getNumChannels();
        s.sourceBits = doc.getSourceBits();
        s.verticalZoom = doc.getVerticalZoom();
        s.rate = doc.getSampleRate();
        s.loaded = doc.isLoaded();
        s.modified = doc.isModified();
        s.id = doc.getId();
        s.untitledName = doc.getUntitledName();
        s.file = doc.getFile().getFullPathName();
        s.undoNames = doc.getUndoNames();
        s.redoNames = doc.getRedoNames();
        return s;
    }
};

/** Compares two states field by field so a failure names what differs.
    withLayout: also require the very same Layout object. */
inline void expectSameState (const DocumentState& a, const DocumentState& b, bool withLayout = true)
{
    EXPECT_EQ (a.samples, b.samples) << "samples";
    if (withLayout)
    {
        EXPECT_EQ (a.layout, b.layout) << "layout object";
    }
    EXPECT_EQ (a.cues, b.cues) << "cues";
    EXPECT_EQ (a.cursor, b.cursor) << "cursor";
    EXPECT_EQ (a.selStart, b.selStart) << "selStart";
    EXPECT_EQ (a.selEnd, b.selEnd) << "selEnd";
    EXPECT_EQ (a.viewStart, b.viewStart) << "viewStart";
    EXPECT_EQ (a.viewEnd, b.viewEnd) << "viewEnd";
    EXPECT_EQ (a.editChannels, b.editChannels) << "editChannels";
    EXPECT_EQ (a.channels, b.channels) << "channels";
    EXPECT_EQ (a.sourceBits, b.sourceBits) << "sourceBits";
    EXPECT_EQ (a.verticalZoom, b.verticalZoom) << "verticalZoom";
    EXPECT_EQ (a.rate, b.rate) << "rate";
    EXPECT_EQ (a.loaded, b.loaded) << "loaded";
    EXPECT_EQ (a.modified, b.modified) << "modified";
    EXPECT_EQ (a.id, b.id) << "id";
    EXPECT_EQ (a.untitledName, b.untitledName) << "untitledName";
    EXPECT_EQ (a.file, b.file) << "file";
    EXPECT_EQ (a.undoNames, b.undoNames) << "undo names";
    EXPECT_EQ (a.redoNames, b.redoNames) << "redo names";
}

inline int rawFileCount()
{
    // A released store's files go on the background deleter's thread.
    platform::drainFileDeletions();
    return tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw");
}
} // namespace wavelot::test
