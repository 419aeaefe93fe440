// WAV files that are cut short, carry size fields beyond the file or claim
// more than they hold: each imports what is really there, in bounded time and
// memory, with its complete cue points and labels.
#include "ChunkFiles.h"
#include "Fixtures.h"
#include "document/StoreWriter.h"
#include "document/WavCues.h"
#include "support/ChildRun.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
juce::MemoryBlock formatChunk (int tag, int channels, juce::uint32 rate, int bits)
{
    juce::MemoryOutputStream fmt;
    fmt.writeShort ((short) tag);
    fmt.writeShort ((short) channels);
    fmt.writeInt ((int) rate);
    fmt.writeInt ((int) (rate * (juce::uint32) (channels * bits / 8)));
    fmt.writeShort ((short) (channels * bits / 8));
    fmt.writeShort ((short) bits);
    return fmt.getMemoryBlock();
}

// Stereo 16-bit frames of a ramp that tells every frame apart.
juce::MemoryBlock rampFrames (int frames)
{
    juce::MemoryOutputStream data;
    for (int i = 0; i < frames; ++i)
    {
        data.writeShort ((short) (i % 30000));
        data.writeShort ((short) -(i % 30000));
    }
    return data.getMemoryBlock();
}

juce::MemoryBlock cueChunk (juce::uint32 claimed, const std::vector<juce::uint32>& offsets)
{
    juce::MemoryOutputStream cue;
    cue.writeInt ((int) claimed);
    for (size_t i = 0; i < offsets.size(); ++i)
    {
        cue.writeInt ((int) i + 1);
        cue.writeInt ((int) offsets[i]);
        cue.write ("data", 4);
        cue.writeInt (0);
        cue.writeInt (0);
        cue.writeInt ((int) offsets[i]);
    }
    return cue.getMemoryBlock();
}

// Three labels of 20 bytes each (header included), for cue ids 1 to 3.
juce::MemoryBlock labelList()
{
    juce::MemoryOutputStream list;
    list.write ("adtl", 4);
    for (const char* text : { "Label A", "Label B", "Label C" })
    {
        list.write ("labl", 4);
        list.writeInt (12);
        list.writeInt (text[6] - 'A' + 1);
        list.write (text, 8);
    }
    return list.getMemoryBlock();
}

juce::MemoryBlock riff (const std::vector<Chunk>& chunks, juce::int64 riffSizeField = ownSize, const char* form = "RIFF")
{
    return chunkFile (form, "WAVE", chunks, false, riffSizeField);
}

// The usual file of these tests: one second of 8 kHz stereo ramp with three
// cue points (at 100, 200 and 300) and their labels at the end.
std::vector<Chunk> labelledWav()
{
    return { { "fmt ", formatChunk (1, 2, 8000, 16) }, { "data", rampFrames (8000) },
             { "cue ", cueChunk (3, { 100, 200, 300 }) }, { "LIST", labelList() } };
}

juce::File save (const juce::String& name, const juce::MemoryBlock& data, size_t cut = 0)
{
    const auto file = makeScratchSubfolder ("hostile").getChildFile (name);
    file.replaceWithData (data.getData(), data.getSize() - cut);
    return file;
}

// What a child process found importing a file and reading its cues.
struct Outcome
{
    ChildOutcome child;
    juce::StringArray lines; // error, warning, length, rate, then one line per cue
};

Outcome importInChild (const juce::File& file, juce::int64 memoryBytes = 0)
{
    Outcome outcome;
    outcome.child = runInChild ([&] (juce::String& text)
    {
        auto formats = makeFormats();
        double rate = 0.0;
        int bits = 0;
        juce::String error, warning;
        auto store = importAudioFile (file, *formats, 0.0, rate, bits, error, {}, &warning);
        juce::StringArray lines { error, warning, juce::String (store != nullptr ? store->length : -1), juce::String (rate) };
        for (const auto& cue : readWavCues (file, *formats))
            lines.add (juce::String (cue.position) + " " + cue.name);
        text = lines.joinIntoString ("\n");
        return 0;
    }, { 20.0, memoryBytes, 0 });
    outcome.lines = juce::StringArray::fromLines (outcome.child.text);
    return outcome;
}
} // namespace

TEST (HostileWav, ALabelListCutByTheEndOfTheFileKeepsItsCompleteLabels)
{
    // The framework's reader loops for ever on such a file: the import runs
    // in a child process with a time limit.
    struct Case { size_t cut; std::vector<const char*> cues; };
    for (const auto& c : { Case { 2, { "100 Label A", "200 Label B", "300 Cue 3" } },
                           Case { 11, { "100 Label A", "200 Label B", "300 Cue 3" } },
                           Case { 30, { "100 Label A", "200 Cue 2", "300 Cue 3" } },
                           Case { 54, { "100 Cue 1", "200 Cue 2", "300 Cue 3" } } })
    {
        const auto result = importInChild (save ("labels.wav", riff (labelledWav()), c.cut));
        ASSERT_TRUE (result.child.succeeded()) << "cut " << c.cut << ": " << result.child.describe();
        ASSERT_EQ (result.lines.size(), 4 + (int) c.cues.size()) << "cut " << c.cut << ": " << result.child.text;
        EXPECT_EQ (result.lines[0], "") << "cut " << c.cut;
        EXPECT_EQ (result.lines[1], "") << "cut " << c.cut;
        EXPECT_EQ (result.lines[2], "8000") << "cut " << c.cut;
        for (size_t i = 0; i < c.cues.size(); ++i)
            EXPECT_EQ (result.lines[4 + (int) i], c.cues[i]) << "cut " << c.cut;
    }
}

TEST (HostileWav, ALabelThatIsNotUtf8IsReadAsLatin1)
{
    // Older programs write their labels in Latin-1; the same name in UTF-8
    // must come out the same.
    juce::MemoryOutputStream list;
    list.write ("adtl", 4);
    int id = 0;
    for (const char* text : { "Caf\xe9", "Caf\xc3\xa9", "plain" })
    {
        const auto length = (int) std::strlen (text) + 1;
        list.write ("labl", 4);
        list.writeInt (4 + length);
        list.writeInt (++id);
        list.write (text, (size_t) length);
        if ((length & 1) != 0)
            list.writeByte (0);
    }

    const auto result = importInChild (save ("latin1.wav", riff ({ { "fmt ", formatChunk (1, 2, 8000, 16) }, { "data", rampFrames (8000) },
                                                                   { "cue ", cueChunk (3, { 100, 200, 300 }) },
                                                                   { "LIST", list.getMemoryBlock() } })));
    ASSERT_TRUE (result.child.succeeded()) << result.child.describe();
    const auto cafe = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9"));
    EXPECT_EQ (result.lines.joinIntoString ("|"), "||8000|8000|100 " + cafe + "|200 " + cafe + "|300 plain");
}

TEST (HostileWav, SizeFieldsBeyondTheFileNeverBecomeAllocations)
{
    // Each size field claims nearly 4 GB; the child may use 1 GB at most.
    struct Case { const char* what; std::vector<Chunk> chunks; std::vector<const char*> cues; };
    const auto cues = cueChunk (2, { 100, 200 });
    for (const auto& c : { Case { "cue", { { "fmt ", formatChunk (1, 2, 8000, 16) }, { "data", rampFrames (8000) },
                                           { "cue ", cues, 0xfffffffe } },
                                  { "100 Cue 1", "200 Cue 2" } },
                           Case { "labels", { { "fmt ", formatChunk (1, 2, 8000, 16) }, { "data", rampFrames (8000) },
                                              { "cue ", cues }, { "LIST", labelList(), 0xfffffffe } },
                                  { "100 Label A", "200 Label B" } },
                           Case { "unknown chunk", { { "fmt ", formatChunk (1, 2, 8000, 16) }, { "data", rampFrames (8000) },
                                                     { "cue ", cues }, { "smpl", juce::MemoryBlock (64, true), 0xfffffffe } },
                                  { "100 Cue 1", "200 Cue 2" } } })
    {
        const auto result = importInChild (save ("huge.wav", riff (c.chunks)), 1024 * 1024 * 1024);
        ASSERT_TRUE (result.child.succeeded()) << c.what << ": " << result.child.describe();
        ASSERT_EQ (result.lines.size(), 4 + (int) c.cues.size()) << c.what << ": " << result.child.text;
        EXPECT_EQ (result.lines[0], "") << c.what;
        EXPECT_EQ (result.lines[2], "8000") << c.what;
        for (size_t i = 0; i < c.cues.size(); ++i)
            EXPECT_EQ (result.lines[4 + (int) i], c.cues[i]) << c.what;
    }
}

TEST (HostileWav, ACueChunkKeepsTheEntriesItReallyHolds)
{
    // A count larger than the chunk, and a chunk cut by the end of the file
    // half-way through its third entry: two real cues, no invented one.
    struct Case { const char* what; juce::MemoryBlock file; size_t cut; };
    const std::vector<Chunk> counted { { "fmt ", formatChunk (1, 2, 8000, 16) }, { "data", rampFrames (8000) },
                                       { "cue ", cueChunk (100000, { 100, 200 }) } };
    const std::vector<Chunk> cutShort { { "fmt ", formatChunk (1, 2, 8000, 16) }, { "data", rampFrames (8000) },
                                        { "cue ", cueChunk (3, { 100, 200, 300 }) } };
    for (const auto& c : { Case { "count", riff (counted), 0 }, Case { "cut", riff (cutShort), 12 } })
    {
        const auto result = importInChild (save ("cues.wav", c.file, c.cut));
        ASSERT_TRUE (result.child.succeeded()) << c.what << ": " << result.child.describe();
        EXPECT_EQ (result.lines.joinIntoString ("|"), "||8000|8000|100 Cue 1|200 Cue 2") << c.what;
    }
}

TEST (HostileWav, AStreamedFileImportsWholeWithoutAWarning)
{
    // Written as a stream: the sizes were never filled in. An RF64 file
    // gives its sizes in its ds64 chunk, or leaves them to the end of the file.
    juce::MemoryOutputStream ds64;
    ds64.writeInt64 (0);
    ds64.writeInt64 (10 * 8000 * 4);
    ds64.writeInt64 (10 * 8000);
    ds64.writeInt (0);

    struct Case { const char* what; juce::int64 riffSize, dataSize; const char* form; bool sizes; };
    for (const auto& c : { Case { "riff", 0xffffffff, ownSize, "RIFF", false }, Case { "data", ownSize, 0xffffffff, "RIFF", false },
                           Case { "both", 0xffffffff, 0xffffffff, "RIFF", false }, Case { "rf64", 0xffffffff, 0xffffffff, "RF64", true },
                           Case { "rf64 streamed", 0xffffffff, 0xffffffff, "RF64", false } })
    {
        std::vector<Chunk> chunks { { "fmt ", formatChunk (1, 2, 8000, 16) }, { "data", rampFrames (10 * 8000), c.dataSize } };
        if (c.sizes)
            chunks.insert (chunks.begin(), { "ds64", ds64.getMemoryBlock() });
        const auto file = save ("streamed.wav", riff (chunks, c.riffSize, c.form));
        auto formats = makeFormats();
        double rate = 0.0;
        int bits = 0;
        juce::String error, warning;
        const auto store = importAudioFile (file, *formats, 0.0, rate, bits, error, {}, &warning);
        ASSERT_NE (store, nullptr) << c.what << ": " << error;
        EXPECT_EQ (store->length, 10 * 8000) << c.what;
        EXPECT_EQ (warning, "") << c.what;

        float last = 0.0f;
        store->read (0, store->length - 1, 1, &last);
        EXPECT_NEAR (last, (float) ((10 * 8000 - 1) % 30000) / 32768.0f, 1.0e-6f) << c.what;
    }
}

TEST (HostileWav, FormatsNoReaderCanReadAreRefused)
{
    // Rates outside 1,000-768,000 Hz are named; a frame of more channels
    // than the framework's reader can copy (it would loop for ever), a
    // missing or short format chunk and an unknown encoding are unreadable.
    struct Case { const char* what; juce::MemoryBlock format; const char* error; };
    for (const auto& c : { Case { "1 Hz", formatChunk (1, 2, 1, 16), "Unsupported sample rate 1 Hz" },
                           Case { "999 Hz", formatChunk (1, 2, 999, 16), "Unsupported sample rate 999 Hz" },
                           Case { "768001 Hz", formatChunk (1, 2, 768001, 16), "Unsupported sample rate 768001 Hz" },
                           Case { "2.1 GHz", formatChunk (1, 2, 2100000000u, 16), "Unsupported sample rate 2100000000 Hz" },
                           Case { "1000 Hz", formatChunk (1, 2, 1000, 16), "" },
                           Case { "768000 Hz", formatChunk (1, 2, 768000, 16), "" },
                           Case { "2000 channels", formatChunk (1, 2000, 8000, 32), "Unsupported or unreadable file" },
                           Case { "short format", juce::MemoryBlock (12, true), "Unsupported or unreadable file" },
                           Case { "empty format", juce::MemoryBlock(), "Unsupported or unreadable file" },
                           Case { "A-law", formatChunk (6, 2, 8000, 8), "Unsupported or unreadable file" } })
    {
        const auto file = save ("format.wav", riff ({ { "fmt ", c.format }, { "data", rampFrames (16000) } }));
        const auto result = importInChild (file);
        ASSERT_TRUE (result.child.succeeded()) << c.what << ": " << result.child.describe();
        ASSERT_GE (result.lines.size(), 4) << c.what;
        EXPECT_EQ (result.lines[0], c.error) << c.what;
        EXPECT_EQ (result.lines[2], juce::String (*c.error == 0 ? 16000 : -1)) << c.what;
    }
}

TEST (HostileWav, SamplesThatAreNotNumbersBecomeSilenceWithOneWarning)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    juce::MemoryOutputStream data;
    for (int i = 0; i < 1000; ++i)
    {
        const float left = i == 10 ? nan : i == 20 ? inf : i == 30 ? -inf : 0.25f;
        const float right = i == 40 ? nan : -0.25f;
        data.writeFloat (left);
        data.writeFloat (right);
    }
    const auto file = save ("float.wav", riff ({ { "fmt ", formatChunk (3, 2, 8000, 32) }, { "data", data.getMemoryBlock() } }));

    auto formats = makeFormats();
    double rate = 0.0;
    int bits = 0;
    juce::String error, warning;
    const auto store = importAudioFile (file, *formats, 0.0, rate, bits, error, {}, &warning);
    ASSERT_NE (store, nullptr) << error;
    EXPECT_EQ (warning, "4 samples in the file were not a number and now are silent.");

    std::vector<float> left (1000), right (1000);
    store->read (0, 0, 1000, left.data());
    store->read (1, 0, 1000, right.data());
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_EQ (left[(size_t) i], (i == 10 || i == 20 || i == 30) ? 0.0f : 0.25f) << i;
        EXPECT_EQ (right[(size_t) i], i == 40 ? 0.0f : -0.25f) << i;
    }
}

TEST (HostileWav, AudioBeyondFourGigabytesReadsWhole)
{
    // A stream of 5 GB: an RF64 header, then frames whose samples count up.
    // The view the framework's reader gets must carry the size in a ds64 chunk.
    constexpr juce::int64 dataBytes = (juce::int64) 5 * 1024 * 1024 * 1024;
    class LargeStream : public juce::InputStream
    {
    public:
        explicit LargeStream (juce::MemoryBlock headerBytes) : header (std::move (headerBytes)) {}
        juce::int64 getTotalLength() override { return (juce::int64) header.getSize() + dataBytes; }
        bool isExhausted() override { return position >= getTotalLength(); }
        juce::int64 getPosition() override { return position; }
        bool setPosition (juce::int64 p) override { position = juce::jlimit ((juce::int64) 0, getTotalLength(), p); return true; }
        int read (void* dest, int bytes) override
        {
            auto* out = static_cast<juce::uint8*> (dest);
            int n = 0;
            for (; n < bytes && position < getTotalLength(); ++n, ++position)
            {
                const auto offset = position - (juce::int64) header.getSize();
                // Each 16-bit sample holds its frame number modulo 30,000.
                out[n] = offset < 0 ? static_cast<const juce::uint8*> (header.getData())[position]
                                    : (juce::uint8) (((offset / 4) % 30000) >> (8 * (offset % 2)));
            }
            return n;
        }

    private:
        juce::MemoryBlock header;
        juce::int64 position = 0;
    };

    juce::MemoryOutputStream ds64;
    ds64.writeInt64 (0);
    ds64.writeInt64 (dataBytes);
    ds64.writeInt64 (dataBytes / 4);
    ds64.writeInt (0);
    auto header = riff ({ { "ds64", ds64.getMemoryBlock() }, { "fmt ", formatChunk (1, 2, 8000, 16) }, { "data", {}, 0xffffffff } },
                        0xffffffff, "RF64");

    auto formats = makeFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats->getKnownFormat (0)->createReaderFor (new LargeStream (header), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, dataBytes / 4);

    juce::AudioBuffer<float> buffer (2, 4);
    const auto last = reader->lengthInSamples - 4;
    ASSERT_TRUE (reader->read (&buffer, 0, 4, last, true, true));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (buffer.getSample (0, i), (float) ((last + i) % 30000) / 32768.0f, 1.0e-6f) << i;
}

TEST (HostileWav, LiesAboutTheLayoutAreRefusedOrReported)
{
    // "channels" and "bits": the format chunk names a layout its own frame
    // size disagrees with, so no reading of the data is right; "inserted"
    // and "lost": bytes added to or removed from the audio leave the cue
    // chunk after it out of line; "zeros": padding after the last chunk
    // is no damage; "cues": a count far beyond what anyone marks keeps the
    // first 500.
    auto withBytes = [] (juce::MemoryBlock file, size_t at, int count)
    {
        juce::MemoryBlock out (file.getData(), at);
        if (count > 0)
            out.append (juce::MemoryBlock ((size_t) count, true).getData(), (size_t) count);
        out.append (static_cast<const char*> (file.getData()) + at + (size_t) std::max (0, -count),
                    file.getSize() - at - (size_t) std::max (0, -count));
        return out;
    };
    auto lying = [] (int channels, int bits)
    {
        auto format = formatChunk (1, 2, 8000, 16);
        auto* b = static_cast<char*> (format.getData());
        b[2] = (char) channels;
        b[14] = (char) bits;
        return riff ({ { "fmt ", format }, { "data", rampFrames (8000) } });
    };
    std::vector<juce::uint32> many;
    for (juce::uint32 i = 0; i < 3000; ++i)
        many.push_back (i);

    const juce::String misaligned = "The file is damaged: its parts do not line up after the audio, so some of the audio may be missing or out of place.";
    const auto clean = riff (labelledWav());
    struct Case { const char* what; juce::MemoryBlock file; juce::String error, warning; juce::String length; int cues; };
    for (const auto& c : { Case { "channels", lying (6, 16), "Unsupported or unreadable file", "", "-1", 0 },
                           Case { "bits", lying (2, 24), "Unsupported or unreadable file", "", "-1", 0 },
                           Case { "inserted", withBytes (clean, 44 + 16000, 6), "", misaligned, "8000", 0 },
                           Case { "lost", withBytes (clean, 44 + 16000, -6), "", misaligned, "8000", 0 },
                           Case { "zeros", [&] { auto f = clean; f.append (juce::MemoryBlock (64, true).getData(), 64); return f; }(), "", "",
                                  "8000", 3 },
                           Case { "cues", riff ({ { "fmt ", formatChunk (1, 2, 8000, 16) }, { "data", rampFrames (8000) },
                                                  { "cue ", cueChunk (3000, many) } }), "", "", "8000", 500 } })
    {
        const auto result = importInChild (save ("layout.wav", c.file));
        ASSERT_TRUE (result.child.succeeded()) << c.what << ": " << result.child.describe();
        ASSERT_GE (result.lines.size(), 4) << c.what << ": " << result.child.text;
        EXPECT_EQ (result.lines[0], c.error) << c.what;
        EXPECT_EQ (result.lines[1], c.warning) << c.what;
        EXPECT_EQ (result.lines[2], c.length) << c.what;
        EXPECT_EQ (result.lines.size() - 4, c.cues) << c.what;
    }
}
