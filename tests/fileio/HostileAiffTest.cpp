// AIFF and AIFF-C files with chunks in unusual order, size fields beyond the
// file, odd sample sizes and counts that lie: each imports what is really
// there in bounded time and memory, says so when the file is damaged, or is
// refused with a message. Every import runs in a child process with limits,
// since the failures these cases guard against kill or hang the process.
#include "ChunkFiles.h"
#include "Fixtures.h"
#include "support/ChildRun.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
// Writes the low `bytes` bytes of value, highest first; anything above them is dropped. 0x1234 in
// 2 bytes goes out as 0x12, then 0x34.
void writeBigEndian (juce::MemoryOutputStream& out, juce::uint64 value, int bytes)
{
    for (int k = bytes; --k >= 0;)
        out.writeByte ((char) (value >> (8 * k)));
}

// COMM with an 80-bit extended rate; an AIFF-C one names its compression.
juce::MemoryBlock commChunk (int channels, juce::uint32 frames, int bits, double rate, const char* compression = nullptr)
{
    // Without a compression code the chunk is 2 + 4 + 2 + 10 = 18 bytes, the last ten being the
    // rate.
    juce::MemoryOutputStream out;
    writeBigEndian (out, (juce::uint64) channels, 2);
    writeBigEndian (out, frames, 4);
    writeBigEndian (out, (juce::uint64) bits, 2);

    // The rate splits into a power of two, biased by 16383, and a 64-bit mantissa whose top bit is
    // set, since this format stores the leading 1. For 44100 the exponent is 15, so 16398 is
    // written, then 44100 x 2^48 = 0xAC44000000000000. The rate must be above 0 for the logarithm.
    const int exponent = (int) std::floor (std::log2 (rate));
    writeBigEndian (out, (juce::uint64) (16383 + exponent), 2);
    writeBigEndian (out, (juce::uint64) std::ldexp (rate, 63 - exponent), 8);

    if (compression != nullptr)
    {
        out.write (compression, 4);
        out.writeByte (0); // empty name, padded to an even length
        out.writeByte (0);
    }
    return out.getMemoryBlock();
}

// The sample of a 441 Hz sine at amplitude 0.5 as a left-justified 32-bit
// integer, keeping only `bits` bits; channel c is shifted in phase.
juce::int32 sineSample (int frame, int channel, int bits)
{
    // One period is 100 frames and channel 1 runs a quarter period ahead, so swapped channels do
    // not compare equal.
    const auto value = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (441.0 * frame / 44100.0 + 0.25 * channel));
    const auto full = (juce::uint32) (juce::int32) std::llround (value * 2147483647.0);
    // For 16 bits the mask is 0xffff0000: the low bits are cut off, not rounded. bits must be at
    // least 1, because 0 would shift a 32-bit value by 32, which is undefined.
    const auto mask = bits >= 32 ? 0xffffffffu : ~((1u << (32 - bits)) - 1u);
    return (juce::int32) (full & mask);
}

// SSND: offset and block size 0, then the frames, each sample in `width`
// bytes (big-endian, or little-endian), or as big-endian floats when
// floatBytes is 4 or 8.
juce::MemoryBlock soundChunk (int channels, int frames, int bits, bool littleEndian = false, int floatBytes = 0)
{
    juce::MemoryOutputStream out;
    writeBigEndian (out, 0, 8);
    // Rounds up to whole bytes: 4 and 7 bits take one byte, 12 take two, 20 take three.
    const int width = (bits + 7) / 8;

    for (int i = 0; i < frames; ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            const auto sample = sineSample (i, c, 32);
            if (floatBytes == 4)
            {
                // The scale is the one importInChild uses for its reference, so both sides agree;
                // memcpy takes the bit pattern, which is then written byte by byte.
                const auto value = (float) sample / 2147483647.0f;
                juce::uint32 raw;
                std::memcpy (&raw, &value, 4);
                writeBigEndian (out, raw, 4);
                continue;
            }
            if (floatBytes == 8)
            {
                const auto value = (double) sample / 2147483647.0;
                juce::uint64 raw;
                std::memcpy (&raw, &value, 8);
                writeBigEndian (out, raw, 8);
                continue;
            }

            // Moves the left-justified sample down into the lowest `width` bytes. At 12 bits,
            // 0x7ff00000 shifted by 16 becomes 0x7ff0, with the four unused bits still at the
            // bottom. Above 32 bits the shift would turn negative, so callers cap integer sizes at
            // 32.
            const auto value = (juce::uint32) sineSample (i, c, bits) >> (8 * (4 - width));
            for (int k = 0; k < width; ++k)
                out.writeByte ((char) (value >> (8 * (littleEndian ? k : width - 1 - k))));
        }
    }
    return out.getMemoryBlock();
}

// Chunks go in the order listed, which the cases with SSND ahead of COMM depend on.
juce::MemoryBlock form (const std::vector<Chunk>& chunks, const char* type = "AIFF")
{
    return chunkFile ("FORM", type, chunks, true);
}

// Drops the last `cut` bytes of the finished file, so its size fields still describe the full
// length. cut must not exceed the data, as the subtraction is unsigned. Cases reuse one name, so
// each file must be imported before the next is saved.
juce::File save (const juce::String& name, const juce::MemoryBlock& data, size_t cut = 0)
{
    const auto file = makeScratchSubfolder ("hostile-aiff").getChildFile (name);
    file.replaceWithData (data.getData(), data.getSize() - cut);
    return file;
}

// What a child process found importing a file.
struct Outcome
{
    // Check this first: if the child failed to return a complete result, the fields below keep
    // their defaults.
    ChildOutcome child;
    juce::String error, warning;
    juce::int64 length = -1;
    float worst = -1.0f; // largest difference from the sine of sineSample (0 or 1 channel), -1 when nothing imported
};

// Imports in the child and measures there how far the samples lie from sineSample at `bits` bits.
// The findings come back as four lines of text, which the parent unpacks. The limits at the end of
// the call include 1024 MB of memory.
Outcome importInChild (const juce::File& file, int bits = 32)
{
    Outcome outcome;
    outcome.child = runInChild ([&] (juce::String& text)
    {
        auto formats = makeFormats();
        double rate = 0.0;
        int sourceBits = 0;
        juce::String error, warning;
        auto store = importAudioFile (file, *formats, 0.0, rate, sourceBits, error, {}, &warning);

        float worst = -1.0f;
        if (store != nullptr)
        {
            // From here 0 means an exact match, while -1 stays for no import. Both pass an upper
            // limit, so tests also check the length.
            worst = 0.0f;
            std::vector<float> samples ((size_t) store->length);
            for (int c = 0; c < store->numChannels; ++c)
            {
                store->read (c, 0, (int) store->length, samples.data());
                for (int i = 0; i < (int) store->length; ++i)
                    worst = std::max (worst, std::abs (samples[(size_t) i] - (float) sineSample (i, c, bits) / 2147483647.0f));
            }
        }
        // The order must match the unpacking below. error and warning may be empty but must not
        // contain a line break, or the count of four fails.
        text = juce::StringArray { error, warning, juce::String (store != nullptr ? store->length : -1), juce::String (worst) }
                   .joinIntoString ("\n");
        return 0;
    }, { 20.0, (juce::int64) 1024 * 1024 * 1024, 0 });

    const auto lines = juce::StringArray::fromLines (outcome.child.text);
    if (lines.size() == 4)
    {
        outcome.error = lines[0];
        outcome.warning = lines[1];
        outcome.length = lines[2].getLargeIntValue();
        outcome.worst = lines[3].getFloatValue();
    }
    return outcome;
}

const juce::String unreadable = "Unsupported or unreadable file";
const juce::String stopText = "; the audio after that point could not be read.";
} // namespace

TEST (HostileAiff, SampleSizesAreReadAsStoredOrRefused)
{
    // Sizes that are no multiple of 8 stand left-justified in whole bytes;
    // above 32 bits (and 0) nothing is read, rather than silence imported.
    struct Case { int bits; bool readable; };
    for (const auto& c : { Case { 7, true }, Case { 8, true }, Case { 12, true }, Case { 16, true }, Case { 20, true },
                           Case { 24, true }, Case { 32, true }, Case { 0, false }, Case { 33, false },
                           Case { 48, false }, Case { 64, false } })
    {
        // soundChunk stores at most 32 bits, so for 33, 48 and 64 only COMM carries the larger
        // number. For 0 the data is written as 8-bit, leaving COMM as the only odd part of the
        // file.
        const int stored = std::min (c.bits, 32);
        const auto file = save ("bits.aiff", form ({ { "COMM", commChunk (2, 4410, c.bits, 44100.0) },
                                                     { "SSND", soundChunk (2, 4410, stored == 0 ? 8 : stored) } }));
        const auto result = importInChild (file, std::max (stored, 1));
        ASSERT_TRUE (result.child.succeeded()) << c.bits << " bits: " << result.child.describe();

        if (c.readable)
        {
            EXPECT_EQ (result.error, "") << c.bits << " bits";
            EXPECT_EQ (result.warning, "") << c.bits << " bits";
            EXPECT_EQ (result.length, 4410) << c.bits << " bits";
            // One step at 20 bits is about 1.9e-6, so up to that size a single wrong step fails;
            // at 24 bits a step is about 1.2e-7.
            EXPECT_LT (result.worst, 1.0e-6f) << c.bits << " bits";
        }
        else
        {
            EXPECT_EQ (result.error, unreadable) << c.bits << " bits";
            EXPECT_EQ (result.length, -1) << c.bits << " bits";
        }
    }
}

TEST (HostileAiff, EveryEncodingOfAiffCReadsTheSameSamples)
{
    struct Case { const char* compression; int bits; bool littleEndian; int floatBytes; };
    for (const auto& c : { Case { "NONE", 16, false, 0 }, Case { "twos", 24, false, 0 }, Case { "sowt", 16, true, 0 },
                           Case { "sowt", 24, true, 0 }, Case { "fl32", 32, false, 4 }, Case { "fl64", 64, false, 8 } })
    {
        const auto file = save ("encoded.aifc", form ({ { "COMM", commChunk (2, 4410, c.bits, 44100.0, c.compression) },
                                                        { "SSND", soundChunk (2, 4410, std::min (c.bits, 32), c.littleEndian, c.floatBytes) } },
                                                      "AIFC"));
        // Float files are held against the full 32-bit sine: rounding values of at most 0.5 to a
        // 32-bit float costs less than 1.0e-7.
        const auto result = importInChild (file, c.floatBytes > 0 ? 32 : c.bits);
        ASSERT_TRUE (result.child.succeeded()) << c.compression << ": " << result.child.describe();
        EXPECT_EQ (result.error, "") << c.compression;
        EXPECT_EQ (result.warning, "") << c.compression;
        EXPECT_EQ (result.length, 4410) << c.compression;
        EXPECT_LT (result.worst, 1.0e-6f) << c.compression;
    }

    // A compression this reader does not decode is refused.
    const auto ulaw = save ("ulaw.aifc", form ({ { "COMM", commChunk (1, 4410, 16, 44100.0, "ulaw") },
                                                 { "SSND", soundChunk (1, 4410, 8) } }, "AIFC"));
    EXPECT_EQ (importInChild (ulaw).error, unreadable);
}

TEST (HostileAiff, HeadersThatLieAreCheckedAgainstTheFile)
{
    // "cut": the file ends inside the sound data; "count": COMM claims more
    // frames than SSND holds, or fewer; "4-bit after SSND": COMM follows the
    // sound data and claims 4-bit mono (a division by zero in the framework's
    // reader); "bit lie" and "channel lie": the sound data was written for
    // another layout than COMM names.
    struct Case { const char* what; juce::MemoryBlock file; size_t cut; juce::String error; juce::int64 length; juce::String warning; int bits; };
    // After the 8 bytes of fields come 4410 x 4 = 17640 bytes of audio.
    const auto sound = soundChunk (2, 4410, 16);
    // The import is the smaller of the frames claimed and the frames held, and a warning gives
    // that length as a time. Cut: 17640 - 8820 bytes leave 2205 frames, 2205 / 44100 = 0.050 s.
    // Bit lie: 17640 / 6 = 2940 frames, 0.067 s. Channel lie: 8820 mono frames are held, but only
    // the claimed 4410 come in. Four-bit samples take a byte each, so 2000 bytes are 2000 frames,
    // 0.045 s.
    const Case cases[] = {
        { "cut", form ({ { "COMM", commChunk (2, 4410, 16, 44100.0) }, { "SSND", sound } }), 4410 * 2, "", 2205,
          "The file is damaged at 0:00.050" + stopText, 16 },
        { "count above", form ({ { "COMM", commChunk (2, 8820, 16, 44100.0) }, { "SSND", sound } }), 0, "", 4410,
          "The file is damaged at 0:00.100" + stopText, 16 },
        { "count below", form ({ { "COMM", commChunk (2, 2205, 16, 44100.0) }, { "SSND", sound } }), 0, "", 2205,
          "The file is damaged at 0:00.050" + stopText, 16 },
        { "4-bit after SSND", form ({ { "SSND", soundChunk (1, 2000, 4) }, { "COMM", commChunk (1, 2000, 4, 44100.0) } }), 0, "", 2000,
          "", 4 },
        { "4-bit after SSND, count above", form ({ { "SSND", soundChunk (1, 2000, 4) }, { "COMM", commChunk (1, 4000, 4, 44100.0) } }), 0, "",
          2000, "The file is damaged at 0:00.045" + stopText, 4 },
        { "bit lie", form ({ { "COMM", commChunk (2, 4410, 24, 44100.0) }, { "SSND", sound } }), 0, "", 2940,
          "The file is damaged at 0:00.067" + stopText, -1 },
        { "channel lie", form ({ { "COMM", commChunk (1, 4410, 16, 44100.0) }, { "SSND", sound } }), 0, "", 4410,
          "The file is damaged at 0:00.100" + stopText, -1 },
        { "5761 channels", form ({ { "COMM", commChunk (5761, 4410, 16, 44100.0) }, { "SSND", sound } }), 0, unreadable, -1, "", -1 },
        { "no COMM", form ({ { "SSND", sound } }), 0, unreadable, -1, "", -1 },
        { "empty COMM", form ({ { "COMM", juce::MemoryBlock (18, true) }, { "SSND", sound } }), 0, unreadable, -1, "", -1 },
        { "short COMM", form ({ { "COMM", juce::MemoryBlock (commChunk (2, 4410, 16, 44100.0).getData(), 10) }, { "SSND", sound } }), 0,
          unreadable, -1, "", -1 },
    };

    for (const auto& c : cases)
    {
        // A bits of -1 marks samples with no sine to match; 16 stands in because sineSample cannot
        // take it, and worst is then not checked.
        const auto result = importInChild (save ("lie.aiff", c.file, c.cut), c.bits > 0 ? c.bits : 16);
        ASSERT_TRUE (result.child.succeeded()) << c.what << ": " << result.child.describe();
        EXPECT_EQ (result.error, c.error) << c.what;
        EXPECT_EQ (result.length, c.length) << c.what;
        EXPECT_EQ (result.warning, c.warning) << c.what;
        if (c.bits > 0 && c.length > 0)
        {
            EXPECT_LT (result.worst, 1.0e-6f) << c.what;
        }
    }
}

TEST (HostileAiff, SizeFieldsBeyondTheFileNeverBecomeAllocations)
{
    // Each chunk claims 4 GB; the child may use 1 GB. After the sound data
    // such a chunk costs nothing; before it, it hides the sound data, and the
    // file has no audio.
    const auto sound = soundChunk (2, 4410, 16);
    struct Case { const char* what; std::vector<Chunk> chunks; juce::String error; juce::int64 length; };
    // 0xffffffff is odd, so adding the pad byte that follows odd chunks gives 2^32, one more than
    // 32 bits hold; 0xfffffffe is even and takes no pad. In the COMM case the fields are correct,
    // but the claimed size swallows the SSND after them.
    for (const auto& c : { Case { "INST after", { { "COMM", commChunk (2, 4410, 16, 44100.0) }, { "SSND", sound },
                                                  { "INST", juce::MemoryBlock (20, true), 0xffffffff } }, "", 4410 },
                           Case { "MARK after", { { "COMM", commChunk (2, 4410, 16, 44100.0) }, { "SSND", sound },
                                                  { "MARK", juce::MemoryBlock (20, true), 0xffffffff } }, "", 4410 },
                           Case { "COMT after", { { "COMM", commChunk (2, 4410, 16, 44100.0) }, { "SSND", sound },
                                                  { "COMT", juce::MemoryBlock (20, true), 0xfffffffe } }, "", 4410 },
                           Case { "INST before", { { "COMM", commChunk (2, 4410, 16, 44100.0) },
                                                   { "INST", juce::MemoryBlock (20, true), 0xffffffff }, { "SSND", sound } },
                                  "File contains no audio", -1 },
                           Case { "COMM", { { "COMM", commChunk (2, 4410, 16, 44100.0), 0xffffffff }, { "SSND", sound } },
                                  "File contains no audio", -1 },
                           Case { "SSND offset", { { "COMM", commChunk (2, 4410, 16, 44100.0) },
                                                   { "SSND", [] { juce::MemoryBlock b (16, true); b[0] = (char) 0xff; b[1] = (char) 0xff;
                                                                  // The bytes form the offset 0xfffffff0, far beyond
                                                                  // the 8 bytes that follow the two fields of this
                                                                  // 16-byte chunk.
                                                                  b[2] = (char) 0xff; b[3] = (char) 0xf0; return b; }() } },
                                  "File contains no audio", -1 } })
    {
        const auto result = importInChild (save ("huge.aiff", form (c.chunks)), 16);
        ASSERT_TRUE (result.child.succeeded()) << c.what << ": " << result.child.describe();
        EXPECT_EQ (result.error, c.error) << c.what;
        EXPECT_EQ (result.length, c.length) << c.what;
        if (c.length > 0)
        {
            EXPECT_EQ (result.warning, "") << c.what;
            EXPECT_LT (result.worst, 1.0e-6f) << c.what;
        }
    }
}

TEST (HostileAiff, FilesOfTheFrameworksWriterImportCleanly)
{
    for (int bits : { 8, 16, 24 })
    {
        const auto file = makeScratchSubfolder ("hostile-aiff").getChildFile ("written.aiff");
        juce::AiffAudioFormat aiff;
        juce::StringPairArray metadata;
        // One labelled cue point at frame 100 gives the writer a marker to store beside the audio.
        metadata.set ("NumCuePoints", "1");
        metadata.set ("Cue0Identifier", "1");
        metadata.set ("Cue0Offset", "100");
        metadata.set ("NumCueLabels", "1");
        metadata.set ("CueLabel0Identifier", "1");
        metadata.set ("CueLabel0Text", "Intro");
        const auto tones = makeTones (2, 4410, 44100.0);
        ASSERT_TRUE (writeWithFramework (aiff, file, tones, 44100.0, bits, metadata)) << bits;

        auto formats = makeFormats();
        double rate = 0.0;
        int sourceBits = 0;
        juce::String error, warning;
        auto store = importAudioFile (file, *formats, 0.0, rate, sourceBits, error, {}, &warning);
        ASSERT_NE (store, nullptr) << bits << ": " << error;
        EXPECT_EQ (warning, "") << bits;
        EXPECT_EQ (store->length, 4410) << bits;
        EXPECT_EQ (sourceBits, bits);

        std::vector<float> samples (4410);
        // Channel 1 holds the 440 Hz tone, so reading channel 0 in its place would show.
        store->read (1, 0, 4410, samples.data());
        float worst = 0.0f;
        for (int i = 0; i < 4410; ++i)
            worst = std::max (worst, std::abs (samples[(size_t) i] - tones.getSample (1, i)));
        // A step is 1 / 128 = 0.0078 at 8 bits and about 3.1e-5 at 16, so the limits allow a
        // little over one step and about three.
        EXPECT_LT (worst, bits == 8 ? 0.01f : 1.0e-4f) << bits;
    }
}
