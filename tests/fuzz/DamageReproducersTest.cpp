// Damaged FLAC, Ogg, MP3, M4A and WMA files of the kinds found by hand: each opens with
// what could be read, every sample at its own place, and says it is damaged;
// none takes more than twice its clean file's length in the store. Every
// import runs in a child process with a 1 GB memory limit.
#include "ByteEdits.h"
#include "FormatMutator.h"
#include "tests/fileio/Fixtures.h"
#include "support/ChildRun.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace wavelot::test;

namespace
{
// Two seconds; Ogg eight, for enough pages (the framework's writer fills
// pages of several seconds).
int sourceLength (const juce::String& extension)
{
    return (extension == "ogg" ? 8 : 2) * 44100;
}

juce::MemoryBlock makeSource (const juce::String& extension, const juce::String& wmaBitrate = "96k")
{
    const auto folder = makeScratchSubfolder ("reproducers");
    const auto file = folder.getChildFile ("source." + extension);
    const auto tones = makeTones (2, sourceLength (extension), 44100.0);

    bool made = false;
    if (extension == "flac")
    {
        juce::FlacAudioFormat flac;
        made = writeWithFramework (flac, file, tones, 44100.0, 16, {}, 5);
    }
    else if (extension == "ogg")
    {
        juce::OggVorbisAudioFormat ogg;
        made = writeWithFramework (ogg, file, tones, 44100.0, 16, {}, 4);
    }
    else
    {
        const auto wav = folder.getChildFile ("source.wav");
        const auto encoder = extension == "m4a" ? "ffmpeg -nostdin -y -i " + quoted (wav) + " -c:a aac -b:a 96k " + quoted (file)
                           : extension == "wma" ? "ffmpeg -nostdin -y -i " + quoted (wav) + " -c:a wmav2 -b:a " + wmaBitrate + " " + quoted (file)
                           // FFmpeg's mono header frame at 16 kHz is shorter than its tag's checksum span.
                           : extension == "mono.mp3" ? "ffmpeg -nostdin -y -i " + quoted (wav) + " -ac 1 -ar 16000 -c:a libmp3lame -b:a 32k " + quoted (file)
                                                : "lame --quiet -V 4 " + quoted (wav) + " " + quoted (file);
        made = writeWav (wav, tones, 44100.0) && runTool (encoder);
    }

    juce::MemoryBlock bytes;
    if (made)
        file.loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock without (const juce::MemoryBlock& bytes, size_t start, size_t size)
{
    juce::MemoryBlock out (bytes.getData(), start);
    out.append (static_cast<const char*> (bytes.getData()) + start + size, bytes.getSize() - start - size);
    return out;
}

juce::MemoryBlock repeated (const juce::MemoryBlock& bytes, size_t start, size_t size)
{
    juce::MemoryBlock out (bytes.getData(), start + size);
    out.append (static_cast<const char*> (bytes.getData()) + start, bytes.getSize() - start);
    return out;
}

juce::MemoryBlock cut (const juce::MemoryBlock& bytes, size_t size)
{
    return juce::MemoryBlock (bytes.getData(), size);
}

// What a child found importing the damaged file next to the clean one.
struct Outcome
{
    ChildOutcome child;
    juce::String error, warning;
    juce::int64 length = -1;
    float worstAfter = -1.0f; // largest difference from the clean import from `compareFrom` on
    double rate = 0.0;
};

Outcome importBoth (const juce::MemoryBlock& clean, const juce::MemoryBlock& damaged, const juce::String& extension, juce::int64 compareFrom)
{
    const auto folder = makeScratchSubfolder ("reproducers");
    const auto cleanFile = folder.getChildFile ("clean." + extension);
    const auto damagedFile = folder.getChildFile ("damaged." + extension);
    cleanFile.replaceWithData (clean.getData(), clean.getSize());
    damagedFile.replaceWithData (damaged.getData(), damaged.getSize());

    Outcome outcome;
    outcome.child = runInChild ([&] (juce::String& text)
    {
        auto formats = makeFormats();
        double rate = 0.0;
        int bits = 0;
        juce::String error, warning, cleanError;
        auto reference = importAudioFile (cleanFile, *formats, 0.0, rate, bits, cleanError);
        auto store = importAudioFile (damagedFile, *formats, 0.0, rate, bits, error, {}, &warning);

        float worst = -1.0f;
        if (store != nullptr && reference != nullptr && compareFrom >= 0)
        {
            const auto to = std::min (store->length, reference->length);
            const auto count = (int) std::max<juce::int64> (0, to - compareFrom);
            std::vector<float> a ((size_t) count), b ((size_t) count);
            worst = 0.0f;
            for (int c = 0; c < store->numChannels; ++c)
            {
                store->read (c, compareFrom, count, a.data());
                reference->read (c, compareFrom, count, b.data());
                for (int i = 0; i < count; ++i)
                    worst = std::max (worst, std::abs (a[(size_t) i] - b[(size_t) i]));
            }
        }
        text = juce::StringArray { error, warning, juce::String (store != nullptr ? store->length : -1), juce::String (worst), juce::String (rate) }.joinIntoString ("\n");
        return 0;
    }, { 60.0, (juce::int64) 1024 * 1024 * 1024, (juce::int64) 256 * 1024 * 1024 });

    const auto lines = juce::StringArray::fromLines (outcome.child.text);
    if (lines.size() == 5)
    {
        outcome.error = lines[0];
        outcome.warning = lines[1];
        outcome.length = lines[2].getLargeIntValue();
        outcome.worstAfter = lines[3].getFloatValue();
        outcome.rate = lines[4].getDoubleValue();
    }
    return outcome;
}

struct Case
{
    const char* what;
    juce::MemoryBlock damaged;
    juce::int64 compareFrom; // samples from here on must match the clean file's (-1: not compared)
    bool sameLength;         // the store keeps the clean length
    double rate = 0.0;       // the rate the store must have (0: not compared)
};

void runCases (const juce::String& extension, const juce::MemoryBlock& clean, const std::vector<Case>& cases)
{
    for (const auto& c : cases)
    {
        const auto result = importBoth (clean, c.damaged, extension, c.compareFrom);
        ASSERT_TRUE (result.child.succeeded()) << c.what << ": " << result.child.describe();
        EXPECT_EQ (result.error, "") << c.what;
        EXPECT_TRUE (result.warning.startsWith ("The file is damaged")) << c.what << ": " << result.warning;
        EXPECT_GT (result.length, 0) << c.what;
        EXPECT_LE (result.length, 2 * sourceLength (extension)) << c.what;
        if (c.sameLength)
        {
            EXPECT_EQ (result.length, sourceLength (extension)) << c.what;
        }
        if (c.compareFrom >= 0)
        {
            EXPECT_LT (result.worstAfter, 1.0e-4f) << c.what;
        }
        if (c.rate > 0.0)
        {
            EXPECT_EQ (result.rate, c.rate) << c.what;
        }
    }
}
} // namespace

TEST (DamageReproducers, FlacFramesMissingRepeatedOrMisnumberedAreReported)
{
    const auto clean = makeSource ("flac");
    ASSERT_FALSE (clean.isEmpty());
    const auto frames = FormatMutator::flacFrames (clean);
    ASSERT_GT (frames.size(), 12u);

    auto repaired = [] (juce::MemoryBlock bytes)
    {
        FormatMutator::repairChecksums (bytes, "flac");
        return bytes;
    };

    // The header's length set to "unknown" (0), so FFmpeg reads the file.
    auto uncounted = [] (juce::MemoryBlock bytes)
    {
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        b[21] &= 0xf0;
        std::fill (b + 22, b + 26, (juce::uint8) 0);
        return bytes;
    };

    // A frame holds 4,096 samples: frame 6 starts at 24,576.
    const auto [start5, size5] = frames[5];
    runCases ("flac", clean,
              { { "frame 5 missing: frame 6 is not silenced", without (clean, start5, size5), 6 * 4096, true },
                { "frame 5 repeated", repeated (clean, start5, size5), 0, true },
                { "frame 10 numbered 2^31-1", repaired (FormatMutator::withFlacFrameNumber (clean, 10, 0x7fffffff)), 11 * 4096, true },
                { "frame 10 numbered 2", repaired (FormatMutator::withFlacFrameNumber (clean, 10, 2)), 11 * 4096, true },
                { "no length in the header, frame 10 numbered 2^31-1",
                  repaired (uncounted (FormatMutator::withFlacFrameNumber (clean, 10, 0x7fffffff))), -1, false },
                { "no length in the header, frame 5 missing", uncounted (without (clean, start5, size5)), 6 * 4096, true },
                { "no length in the header, frame 10 numbered 2", repaired (uncounted (FormatMutator::withFlacFrameNumber (clean, 10, 2))),
                  -1, false },
                // FFmpeg's parser glues a frame whose header is damaged to the
                // frame before, and the decoder drops it.
                { "no length in the header, the last frame's header damaged",
                  uncounted (FormatMutator::withFlacFrameNumber (clean, frames.size() - 1, 0)), 0, false } });
}

TEST (DamageReproducers, OggPagesOutOfSequenceOrWithPositionsBeyondTheFileAreReported)
{
    const auto clean = makeSource ("ogg");
    ASSERT_FALSE (clean.isEmpty());
    const auto pages = FormatMutator::oggPages (clean);
    ASSERT_GT (pages.size(), 5u);

    auto repaired = [] (juce::MemoryBlock bytes)
    {
        FormatMutator::repairChecksums (bytes, "ogg");
        return bytes;
    };

    // The first audio page garbled (its checksum fails): what follows stays
    // at its place instead of moving early.
    auto garbled = clean;
    for (size_t i = pages[2].first + 40; i < pages[2].first + 80; ++i)
        static_cast<juce::uint8*> (garbled.getData())[i] ^= 0x5a;

    const auto [start4, size4] = pages[4];
    juce::int64 granule4 = 0;
    std::memcpy (&granule4, static_cast<const char*> (clean.getData()) + start4 + 6, 8);

    runCases ("ogg", clean,
              { { "granule 2^40 on page 4", repaired (FormatMutator::withOggGranule (clean, 4, (juce::int64) 1 << 40)), -1, false },
                { "granule 2^40 on the last page", repaired (FormatMutator::withOggGranule (clean, pages.size() - 1, (juce::int64) 1 << 40)),
                  -1, false },
                { "granule of page 4 one second back", repaired (FormatMutator::withOggGranule (clean, 4, granule4 - 44100)), -1, false },
                { "first audio page damaged", garbled, sourceLength ("ogg") / 2, true },
                { "page 4 repeated", repaired (repeated (clean, start4, size4)), -1, true } });
}

TEST (DamageReproducers, Mp3CutInsideAFrameOrShortOfItsHeaderIsReported)
{
    const auto clean = makeSource ("mp3");
    ASSERT_FALSE (clean.isEmpty());
    const auto frames = FormatMutator::mpegFrames (clean);
    ASSERT_GT (frames.size(), 20u);

    const auto [start10, size10] = frames[10];
    const auto [startLast, sizeLast] = frames.back();
    runCases ("mp3", clean,
              { { "frame 10 missing", without (clean, start10, size10), -1, false },
                { "frame 10 repeated", repeated (clean, start10, size10), -1, false },
                { "cut inside the last frame", cut (clean, startLast + sizeLast / 2), -1, false },
                { "cut inside frame 10", cut (clean, start10 + size10 / 2), -1, false },
                { "cut before frame 10", cut (clean, start10), -1, false } });
}

namespace
{
Bytes toBytes (const juce::MemoryBlock& block)
{
    return Bytes (static_cast<const juce::uint8*> (block.getData()), static_cast<const juce::uint8*> (block.getData()) + block.getSize());
}

juce::MemoryBlock toBlock (const Bytes& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}
} // namespace

TEST (DamageReproducers, FlacAudioThatFailsItsSignatureOrFramesThatContradictTheRateAreReported)
{
    const auto clean = makeSource ("flac");
    ASSERT_FALSE (clean.isEmpty());
    const auto frames = FormatMutator::flacFrames (clean);
    ASSERT_GT (frames.size(), 12u);

    // Frames 5 and 6 swapped and renumbered, every checksum recomputed: only
    // the stream's MD5 signature shows it.
    auto swappedAndRenumbered = toBlock (swapped (toBytes (clean), { frames[5].first, frames[5].second }, { frames[6].first, frames[6].second }));
    swappedAndRenumbered = FormatMutator::withFlacFrameNumber (swappedAndRenumbered, 5, 5);
    swappedAndRenumbered = FormatMutator::withFlacFrameNumber (swappedAndRenumbered, 6, 6);
    FormatMutator::repairChecksums (swappedAndRenumbered, "flac");

    // A sample changed in frame 5's last subframe, its checksum recomputed.
    auto changed = clean;
    static_cast<juce::uint8*> (changed.getData())[frames[5].first + frames[5].second - 20] ^= 0x01;
    FormatMutator::repairChecksums (changed, "flac");

    // STREAMINFO's rate (20 bits from byte 18) says 8,000 Hz; every frame
    // header says 44,100.
    auto slowHeader = clean;
    auto* b = static_cast<juce::uint8*> (slowHeader.getData());
    b[18] = 0x01;
    b[19] = 0xf4;
    b[20] = (juce::uint8) (b[20] & 0x0f);

    runCases ("flac", clean,
              { { "frames 5 and 6 swapped and renumbered", swappedAndRenumbered, -1, true },
                { "a sample changed in frame 5, checksums recomputed", changed, -1, true },
                { "the header's rate 8,000 Hz, the frames' 44,100 Hz", slowHeader, 0, true, 44100.0 } });
}

TEST (DamageReproducers, OggPagesDamagedAtTheEndRenamedOrShiftedAreReported)
{
    const auto clean = makeSource ("ogg");
    ASSERT_FALSE (clean.isEmpty());
    const auto pages = FormatMutator::oggPages (clean);
    ASSERT_GT (pages.size(), 5u);

    auto lastPageDamaged = clean;
    static_cast<juce::uint8*> (lastPageDamaged.getData())[pages.back().first + pages.back().second / 2] ^= 0x10;

    // Page 4 with another stream's serial number, its checksum recomputed.
    auto renamed = clean;
    static_cast<juce::uint8*> (renamed.getData())[pages[4].first + 14] ^= 0x5a;
    FormatMutator::repairChecksums (renamed, "ogg");

    const auto middle = clean.getSize() / 2;
    auto inserted = cut (clean, middle);
    inserted.append (static_cast<const char*> (clean.getData()) + middle - 1000, 1000);
    inserted.append (static_cast<const char*> (clean.getData()) + middle, clean.getSize() - middle);

    runCases ("ogg", clean,
              { { "the last page damaged", lastPageDamaged, -1, false },
                { "page 4's serial number changed", renamed, -1, false },
                { "1,000 bytes added in the middle", inserted, -1, false },
                { "1,000 bytes lost in the middle", without (clean, middle, 1000), -1, false } });
}

// LAME's tag checksum (CRC-16 0x8005, bits reflected) over the header frame
// up to the checksum itself, written where it belongs: a tool that rewrites
// the frame and its checksum.
void withLameTagChecksum (juce::MemoryBlock& bytes, size_t frameStart, size_t checksumAt)
{
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    unsigned int crc = 0;
    for (auto i = frameStart; i < checksumAt; ++i)
    {
        crc ^= b[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    b[checksumAt] = (juce::uint8) (crc >> 8);
    b[checksumAt + 1] = (juce::uint8) (crc & 0xff);
}

TEST (DamageReproducers, Mp3MusicThatFailsItsChecksumOrAHeaderFrameInsideTheTagIsReported)
{
    // LAME's tag, and FFmpeg's in a mono frame shorter than its checksum's span.
    for (const juce::String extension : { "mp3", "mono.mp3" })
    {
        SCOPED_TRACE (extension);
        const auto clean = makeSource (extension);
        ASSERT_FALSE (clean.isEmpty());
        const auto frames = FormatMutator::mpegFrames (clean);
        ASSERT_GT (frames.size(), 20u);

        // A byte of frame 10's audio changed: the frame still decodes.
        auto changed = clean;
        static_cast<juce::uint8*> (changed.getData())[frames[10].first + frames[10].second / 2] ^= 0x04;

        // An ID3v2 tag in front whose size reaches past the header frame: the
        // encoder's delay would stay in front of the audio.
        const auto tagSize = frames[0].second;
        const juce::uint8 tag[10] = { 'I', 'D', '3', 4, 0, 0, 0, 0, (juce::uint8) ((tagSize >> 7) & 0x7f), (juce::uint8) (tagSize & 0x7f) };
        juce::MemoryBlock hidden (tag, sizeof (tag));
        hidden.append (clean.getData(), clean.getSize());

        std::vector<Case> cases { { "a byte of frame 10 changed", changed, -1, false },
                                  { "an ID3v2 tag whose size hides the header frame", hidden, -1, false } };

        // The header's and the encoder's names both damaged and the tag's
        // checksum made to pass again: the demuxer decodes the header frame
        // as audio and cuts no delay.
        const auto* first = static_cast<const char*> (clean.getData()) + frames[0].first;
        const auto find = [&] (const char* word) { return (size_t) (std::search (first, first + frames[0].second, word, word + 4) - first); };
        if (const auto name = find ("LAME"); name < frames[0].second)
        {
            auto renamed = clean;
            auto* b = static_cast<juce::uint8*> (renamed.getData()) + frames[0].first;
            for (const auto* header : { "Xing", "Info" })
                if (const auto at = find (header); at < frames[0].second)
                    b[at + 1] ^= 0x20;
            b[name + 1] ^= 0x20;
            withLameTagChecksum (renamed, frames[0].first, frames[0].first + name + 34);
            cases.push_back ({ "the header frame's names damaged, its tag's checksum passing", renamed, -1, false });
        }
        runCases (extension, clean, cases);
    }
}

TEST (DamageReproducers, Mp3EncoderDelayOrPaddingThatTheTagsChecksumRefusesIsReportedAndNotApplied)
{
    // LAME's tag in a long header frame, and FFmpeg's in a mono frame
    // shorter than its checksum's span, whose checksum is just as sure.
    struct Lie
    {
        const char* what;
        int delayChange, paddingChange;
    };
    const Lie lies[] = { { "delay 250 samples less", -250, 0 },
                         { "delay 1,000 samples more", 1000, 0 },
                         { "padding 500 samples less", 0, -500 },
                         { "padding 3,000 samples more", 0, 3000 } };

    for (const juce::String extension : { "mp3", "mono.mp3" })
    {
        const auto clean = makeSource (extension);
        ASSERT_FALSE (clean.isEmpty());

        // A delay and padding the tag's own checksum refuses are not
        // applied: every frame after the header frame decodes whole
        // (MPEG-1 frames hold 1,152 samples, the 16 kHz mono frames 576).
        const auto frames = FormatMutator::mpegFrames (clean);
        const auto untrimmed = (juce::int64) (frames.size() - 1) * (extension == "mono.mp3" ? 576 : 1152);

        for (const auto& lie : lies)
        {
            SCOPED_TRACE (extension + ", " + lie.what);
            const auto damaged = FormatMutator::withEncoderTrim (clean, lie.delayChange, lie.paddingChange);
            ASSERT_FALSE (damaged.isEmpty());

            const auto result = importBoth (clean, damaged, extension, -1);
            ASSERT_TRUE (result.child.succeeded()) << result.child.describe();
            EXPECT_EQ (result.error, "");
            EXPECT_TRUE (result.warning.startsWith ("The file is damaged")) << result.warning;
            EXPECT_EQ (result.length, untrimmed);
        }
    }
}

TEST (DamageReproducers, Mp4EditListsThatDoNotMatchTheTrackAreReported)
{
    const auto clean = makeSource ("m4a");
    ASSERT_FALSE (clean.isEmpty());

    // Where a box's contents start (after its size and type).
    const auto* bytes = static_cast<const char*> (clean.getData());
    auto contentsOf = [&] (const char* type)
    {
        const auto* found = std::search (bytes, bytes + clean.getSize(), type, type + 4);
        return found == bytes + clean.getSize() ? (size_t) 0 : (size_t) (found - bytes) + 4;
    };
    const auto elst = contentsOf ("elst"), mvhd = contentsOf ("mvhd");
    ASSERT_GT (elst, 0u);
    ASSERT_GT (mvhd, 0u);

    // The edit list (version, flags, entry count, then one entry of segment
    // duration, media time and rate) cuts off the encoder's 1,024 priming
    // samples; a demuxer ignores one it cannot parse.
    auto changed = [&] (size_t offset, std::initializer_list<juce::uint8> values)
    {
        auto copy = clean;
        auto* b = static_cast<juce::uint8*> (copy.getData()) + elst + offset;
        for (const auto v : values)
            *b++ = v;
        return copy;
    };

    // The movie header (version, flags, two times, then the time scale)
    // with its time scale doubled: the edit then ends half-way through
    // audio that decodes, which is kept.
    auto doubled = toBytes (clean);
    writeBig (doubled, mvhd + 12, 2 * (juce::uint64) readBig (doubled, mvhd + 12, 4), 4);

    runCases ("m4a", clean,
              { { "edit list version 1 in a box sized for version 0", changed (0, { 1 }), -1, false },
                { "edit list counting two entries", changed (4, { 0, 0, 0, 2 }), -1, false },
                { "edit list's segment a second short", changed (8, { 0, 0, 0x03, 0xe8 }), -1, false },
                { "the movie's time scale doubled", toBlock (doubled), 0, true } });
}

TEST (DamageReproducers, WmaCutAtAPacketsEdgeIsReported)
{
    const auto clean = makeSource ("wma");
    ASSERT_FALSE (clean.isEmpty());
    const auto packets = asfPackets (toBytes (clean));
    ASSERT_GT (packets.size(), 8u);

    runCases ("wma", clean,
              { { "cut before the last third of the packets", cut (clean, packets[packets.size() * 2 / 3].start), -1, false },
                { "cut before the last packet", cut (clean, packets.back().start), -1, false } });
}

TEST (DamageReproducers, WmaPacketWhoseFlagsLieIsRefusedOrReported)
{
    // At 128 kbit/s a packet holds 743 bytes of audio, the low byte of
    // that size (0xe7) has its top bit set, and the misread length is
    // negative as a signed number.
    const auto clean = makeSource ("wma", "128k");
    ASSERT_FALSE (clean.isEmpty());
    const auto bytes = toBytes (clean);
    const auto packets = asfPackets (bytes);
    ASSERT_GT (packets.size(), 8u);

    // A packet's property flags (after its error correction data and its
    // length type flags) changed from FFmpeg's 0x5d to 0x9b: the first
    // payload's replicated data then takes its length from four bytes of
    // audio, far more than the packet holds.
    for (const auto k : { (size_t) 0, packets.size() / 2, packets.size() - 1 })
    {
        auto damaged = bytes;
        const auto start = packets[k].start;
        const auto flags = start + ((damaged[start] & 0x80) != 0 ? 1u + (damaged[start] & 0x0fu) : 0u) + 1;
        ASSERT_EQ (damaged[flags], 0x5d) << "packet " << k;
        damaged[flags] = 0x9b;

        const auto result = importBoth (clean, toBlock (damaged), "wma", -1);
        ASSERT_TRUE (result.child.succeeded()) << "packet " << k << ": " << result.child.describe();
        EXPECT_TRUE (result.error.isNotEmpty() || result.warning.startsWith ("The file is damaged"))
            << "packet " << k << ": " << result.warning;
    }
}
