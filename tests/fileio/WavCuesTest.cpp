#include "Fixtures.h"
#include "document/WavCues.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
struct HandCue { juce::uint32 id; juce::uint32 offset; };
struct HandLabel { juce::uint32 id; const char* text; };

void writeChunk (juce::MemoryOutputStream& out, const char* name, const juce::MemoryBlock& body)
{
    out.write (name, 4);
    out.writeInt ((int) body.getSize());
    out << body;
    if (body.getSize() & 1)
        out.writeByte (0);
}

// A mono 16-bit WAV of `frames` silent samples with cue and label chunks
// made by hand; `claimedCues` is the count the cue chunk states.
juce::MemoryBlock handMadeWav (int frames, const std::vector<HandCue>& cues, juce::uint32 claimedCues,
                               const std::vector<HandLabel>& labels)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);

    juce::MemoryOutputStream fmt;
    fmt.writeShort (1);        // PCM
    fmt.writeShort (1);        // channels
    fmt.writeInt (8000);       // rate
    fmt.writeInt (16000);      // bytes per second
    fmt.writeShort (2);        // block align
    fmt.writeShort (16);       // bits
    writeChunk (body, "fmt ", fmt.getMemoryBlock());

    juce::MemoryBlock data ((size_t) frames * 2, true);
    writeChunk (body, "data", data);

    juce::MemoryOutputStream cue;
    cue.writeInt ((int) claimedCues);
    for (const auto& c : cues)
    {
        cue.writeInt ((int) c.id);
        cue.writeInt ((int) c.offset); // position
        cue.write ("data", 4);
        cue.writeInt (0);              // chunk start
        cue.writeInt (0);              // block start
        cue.writeInt ((int) c.offset); // sample offset
    }
    writeChunk (body, "cue ", cue.getMemoryBlock());

    if (! labels.empty())
    {
        juce::MemoryOutputStream list;
        list.write ("adtl", 4);
        for (const auto& l : labels)
        {
            juce::MemoryOutputStream labl;
            labl.writeInt ((int) l.id);
            labl.write (l.text, strlen (l.text) + 1);
            writeChunk (list, "labl", labl.getMemoryBlock());
        }
        writeChunk (body, "LIST", list.getMemoryBlock());
    }

    juce::MemoryOutputStream file;
    writeChunk (file, "RIFF", body.getMemoryBlock());
    return file.getMemoryBlock();
}

juce::File saveAs (const juce::String& name, const juce::MemoryBlock& data)
{
    const auto file = makeScratchSubfolder ("cues").getChildFile (name);
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}
} // namespace

TEST (WavCues, HandMadeChunksGiveSortedNamedCues)
{
    const int frames = 1000;
    const auto file = saveAs ("hand.wav", handMadeWav (frames,
        { { 1, 500 }, { 2, 100 }, { 9, frames + 1 }, { 7, frames }, { 3, 0 } }, 5,
        { { 1, "Alpha" }, { 7, "" }, { 1, "Beta" }, { 3, "Top" } }));
    auto formats = makeFormats();

    const auto cues = readWavCues (file, *formats);
    ASSERT_EQ (cues.size(), 4u);
    // The later label of id 1 wins; a cue without a label or with an empty
    // one is numbered among the accepted cues (the one past the end counts not).
    EXPECT_EQ (cues[0].position, 0);
    EXPECT_EQ (cues[0].name, "Top");
    EXPECT_EQ (cues[1].position, 100);
    EXPECT_EQ (cues[1].name, "Cue 2");
    EXPECT_EQ (cues[2].position, 500);
    EXPECT_EQ (cues[2].name, "Beta");
    EXPECT_EQ (cues[3].position, frames); // exactly at the end: kept
    EXPECT_EQ (cues[3].name, "Cue 3");

    // The same file under the broadcast-wave extension reads the same.
    const auto bwf = file.getSiblingFile ("hand.BWF");
    ASSERT_TRUE (file.copyFileTo (bwf));
    EXPECT_EQ (readWavCues (bwf, *formats).size(), 4u);
}

TEST (WavCues, ACorruptCountStopsAtTheLastEntryPresent)
{
    const auto file = saveAs ("corrupt.wav", handMadeWav (800, { { 1, 10 }, { 2, 20 } }, 2000000000u, { { 2, "Two" } }));
    auto formats = makeFormats();

    const auto cues = readWavCues (file, *formats);
    ASSERT_EQ (cues.size(), 2u);
    EXPECT_EQ (cues[0].name, "Cue 1");
    EXPECT_EQ (cues[1].name, "Two");

    const auto none = saveAs ("none.wav", handMadeWav (800, {}, 0, {}));
    EXPECT_TRUE (readWavCues (none, *formats).empty());
}

TEST (WavCues, OnlyWavFilesAreAsked)
{
    auto formats = makeFormats();
    const auto data = handMadeWav (100, { { 1, 10 } }, 1, {});
    for (const char* name : { "cues.mp3", "cues.flac", "cues.aif" })
        EXPECT_TRUE (readWavCues (saveAs (name, data), *formats).empty()) << name;

    const auto text = saveAs ("text.wav", juce::MemoryBlock ("not a wave", 10));
    EXPECT_TRUE (readWavCues (text, *formats).empty());
    EXPECT_TRUE (readWavCues (text.getSiblingFile ("missing.wav"), *formats).empty());
}
