/*
 * Checks the export code end to end: generated samples are written to real files in scratch
 * folders and read back through JUCE's readers, a small ID3 parser or ffprobe. Most tests go
 * through write, which passes a whole buffer to writeBufferToFile and returns the success flag
 * together with the error text. Formats are picked from exportPresets by index, so the tests
 * depend on the order of that list. For tagged MP3 files, readId3Frames yields the tag size, which
 * infoFrameMarker needs as the place where the audio starts. Full disks are imitated by a size
 * limit on the process, which must be lifted again before anything else is written.
 */
#include "Fixtures.h"
#include "document/AudioFileWriter.h"
#include "document/Mp3Encoder.h"
#include "document/WavCues.h"
#include "support/Programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <iterator>
#include <limits>
#include <map>
#include <sys/resource.h>

using namespace wavelot::test;

namespace
{
constexpr double rate = 44100.0;
constexpr int length = 66150; // 1.5 s

ExportTags sampleTags()
{
    ExportTags tags;
    // The en dash is outside Latin-1, so the title survives only if the tag is stored as Unicode.
    // The literal is split before the last e because that letter is a hex digit and would
    // otherwise be read as part of the \x9f escape.
    tags.title = juce::String::fromUTF8 ("Morning Call \xe2\x80\x93 Gr\xc3\xbc\xc3\x9f" "e");
    tags.artist = "Station Seven";
    tags.album = "Phone-ins";
    tags.year = "2024";
    tags.comment = "Take two";
    return tags;
}

std::vector<ExportCue> sampleCues()
{
    // Covers the edges of the valid range, which runs from 0 to length inclusive: the cue at 66150
    // is kept, those at -5 and 66151 are not. The empty name checks that a cue without one is
    // given a numbered name.
    return { { 100, "Intro" }, { 30000, "" }, { length, "End" }, { -5, "Before" }, { length + 1, "After" } };
}

juce::MemoryBlock loadBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Makes every file this process writes fail once it would grow past a size,
// as a full disk does.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        // Crossing the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write call fails instead, and the code under test gets to see an error.
        std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary process
        // may raise the soft one again in the destructor.
        auto limit = previous;
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit() { setrlimit (RLIMIT_FSIZE, &previous); }

private:
    rlimit previous {};
};

// The frames of an ID3v2 tag at the start of a file: frame id to its text.
std::map<juce::String, juce::String> readId3Frames (const juce::MemoryBlock& file, int& tagSize)
{
    std::map<juce::String, juce::String> frames;
    const auto* b = static_cast<const juce::uint8*> (file.getData());
    tagSize = 0;
    // The tag header takes 10 bytes: the letters ID3, two version bytes, a flags byte and four
    // size bytes. Without it the tag size stays 0, meaning that the audio starts at the first
    // byte.
    if (file.getSize() < 10 || std::memcmp (b, "ID3", 3) != 0)
        return frames;

    const int version = b[3];
    // Tag sizes use only the low seven bits of each byte, so the bytes 0, 0, 2, 1 mean 2 * 128 + 1
    // = 257. The stored size leaves out the 10-byte header, which is added on the next line.
    const auto syncsafe = [] (const juce::uint8* p) { return (p[0] << 21) | (p[1] << 14) | (p[2] << 7) | p[3]; };
    tagSize = 10 + syncsafe (b + 6);

    // Text in the frame's encoding: 0 Latin-1, 1 UTF-16 with a byte-order mark, 3 UTF-8.
    const auto decode = [] (const juce::uint8* p, int size) -> juce::String
    {
        if (size < 1)
            return {};
        if (p[0] == 1 && size >= 3)
        {
            juce::String text;
            // The byte-order mark follows the encoding byte: FF FE means little-endian, FE FF
            // big-endian. The text itself therefore starts at index 3.
            const bool little = p[1] == 0xFF;
            std::vector<juce::juce_wchar> units;
            for (int i = 3; i + 1 < size; i += 2)
                units.push_back (little ? (p[i] | (p[i + 1] << 8)) : ((p[i] << 8) | p[i + 1]));
            for (size_t i = 0; i < units.size(); ++i)
            {
                auto u = units[i];
                if (u == 0)
                    break;
                // Joins a surrogate pair into one character and steps over its second half. D83D
                // and DCDE give 0x10000 + (0x3D << 10) + 0xDE = 0x1F4DE, the telephone sign used
                // in a title further down.
                if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size())
                    u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
                text << juce::String::charToString (u);
            }
            return text;
        }
        return juce::String::fromUTF8 ((const char*) p + 1, size - 1).trimCharactersAtEnd (juce::String::charToString (0));
    };

    // Starts behind the tag header and goes on while a whole 10-byte frame header fits. A zero
    // where a frame id should begin marks the padding that may fill the rest of the tag.
    for (int pos = 10; pos + 10 <= tagSize && b[pos] != 0;)
    {
        const juce::String id ((const char*) b + pos, 4);
        // Version 2.4 stores frame sizes with seven bits per byte, version 2.3 as a plain
        // big-endian number. The bytes 0, 0, 1, 0 are 128 in the first and 256 in the second, so
        // the wrong reading would lose track of the frames after a long one.
        const int size = version >= 4 ? syncsafe (b + pos + 4)
                                      : (b[pos + 4] << 24) | (b[pos + 5] << 16) | (b[pos + 6] << 8) | b[pos + 7];
        const auto* body = b + pos + 10;
        if (id == "COMM" && size > 4)
        {
            // encoding, language, description (terminated), text
            const int encoding = body[0];
            // One encoding byte and a three-letter language code come before the description.
            int p = 4;
            if (encoding == 1 || encoding == 2)
            {
                // In UTF-16 the terminator is a zero pair, looked for in steps of two so that the
                // high byte of one unit and the low byte of the next are never taken for it.
                while (p + 1 < size && (body[p] != 0 || body[p + 1] != 0))
                    p += 2;
                p += 2;
            }
            else
            {
                while (p < size && body[p] != 0)
                    ++p;
                ++p;
            }
            // Puts the encoding byte back in front of the comment text, so that it has the layout
            // of an ordinary text frame and decode can read it.
            std::vector<juce::uint8> text { (juce::uint8) encoding };
            text.insert (text.end(), body + p, body + size);
            frames[id] = decode (text.data(), (int) text.size());
        }
        else
        {
            frames[id] = decode (body, size);
        }
        pos += 10 + size;
    }
    return frames;
}

// "Info" (constant bitrate) or "Xing" (variable), as found in the first frame after the tag.
juce::String infoFrameMarker (const juce::MemoryBlock& file, int audioStart)
{
    const auto* b = static_cast<const char*> (file.getData());
    // An MPEG audio frame starts with eleven set bits, so its first byte is FF. Anything else
    // there means the given start is wrong, and the empty result makes the comparison in the test
    // fail.
    if ((int) file.getSize() < audioStart + 200 || (juce::uint8) b[audioStart] != 0xFF)
        return {};
    // The marker sits behind the 4-byte frame header and the side information, whose length
    // depends on the MPEG version and on mono or stereo. Scanning a short stretch covers these
    // layouts without working out the offset.
    for (int i = audioStart + 4; i < audioStart + 64; ++i)
        for (const char* marker : { "Info", "Xing" })
            if (std::memcmp (b + i, marker, 4) == 0)
                return marker;
    return {};
}

// Files the writer's temporary-file scheme would leave ("<name>_temp<hex>.<ext>").
int temporaryFilesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, "*_temp*");
}

struct WriteResult
{
    bool ok = false;
    juce::String error;
};

WriteResult write (const juce::File& target, const juce::AudioBuffer<float>& buffer, const ExportFormat& format,
                   const std::vector<ExportCue>& cues = {}, const std::function<bool (float)>& progress = {},
                   double sourceRate = rate)
{
    WriteResult result;
    // The length is the buffer's own, so this helper can't ask for a bad range; the tests of such
    // ranges call writeBufferToFile directly.
    result.ok = writeBufferToFile (target, buffer, buffer.getNumSamples(), sourceRate, format, result.error, progress, cues);
    return result;
}
} // namespace

TEST (AudioFileWriter, EveryPresetIsWrittenAndReadsBack)
{
    const auto folder = makeScratchSubfolder ("presets");
    const auto source = makeTones (2, length, rate);
    auto formats = makeFormats();

    for (const auto& preset : exportPresets())
    {
        auto format = preset;
        format.tags = sampleTags();
        // Presets with the same extension share this name, so later ones also replace a file that
        // is already there.
        const auto file = folder.getChildFile ("out." + format.extension);
        const auto result = write (file, source, format, sampleCues());
        ASSERT_TRUE (result.ok) << format.label << ": " << result.error;
        EXPECT_EQ (temporaryFilesIn (folder), 0) << format.label;

        std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
        ASSERT_NE (reader, nullptr) << format.label;
        EXPECT_EQ (reader->numChannels, 2u) << format.label;

        if (format.kind == ExportKind::mp3)
        {
            // The info frame carries the encoder's delay and padding, so the
            // file decodes to exactly the samples written.
            const auto bytes = loadBytes (file);
            int tagSize = 0;
            const auto frames = readId3Frames (bytes, tagSize);
            EXPECT_GT (tagSize, 0) << format.label;
            EXPECT_EQ (frames.at ("TIT2"), format.tags.title) << format.label;
            EXPECT_EQ (frames.at ("TPE1"), "Station Seven");
            EXPECT_EQ (frames.at ("TALB"), "Phone-ins");
            // The year is held in TYER in version 2.3 and in TDRC in version 2.4. Either will do,
            // but exactly one of them must be present.
            EXPECT_EQ (frames.count ("TYER") + frames.count ("TDRC"), 1u);
            EXPECT_EQ (frames.at ("COMM"), "Take two");
            // A bitrate below 1 marks the variable-bitrate preset, whose first frame says Xing
            // instead of Info.
            EXPECT_EQ (infoFrameMarker (bytes, tagSize), format.kbps < 1 ? "Xing" : "Info") << format.label;
            // The expected length follows the rate found in the file: 66150 samples at 44100 Hz
            // would be 48000 at 32000 Hz, the same 1.5 seconds.
            EXPECT_EQ (reader->lengthInSamples, (juce::int64) std::llround (length * reader->sampleRate / rate)) << format.label;
            if (format.kbps >= 128 || format.kbps < 1)
            {
                EXPECT_EQ (reader->sampleRate, rate) << format.label;
            }
            // MP3 is lossy and has no bit depth of its own, so the checks of depth and sample
            // values below don't apply to it.
            continue;
        }

        EXPECT_EQ (reader->sampleRate, rate) << format.label;
        EXPECT_EQ (reader->lengthInSamples, length) << format.label;
        EXPECT_EQ ((int) reader->bitsPerSample, format.bits) << format.label;
        EXPECT_EQ (reader->usesFloatingPointData, format.bits == 32) << format.label;

        juce::AudioBuffer<float> back (2, length);
        reader->read (&back, 0, length, 0, true, true);
        // The tolerance of 0.0001 is a little over three 16-bit steps of 1/32768, enough for
        // rounding and dither but not for a shifted or swapped channel. Looking at every 101st
        // sample keeps the test quick.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; i += 101)
                ASSERT_NEAR (back.getSample (c, i), source.getSample (c, i), 1.0e-4) << format.label << " " << i;

        if (format.kind == ExportKind::wav)
        {
            const auto& meta = reader->metadataValues;
            EXPECT_EQ (meta.getValue ("INAM", {}), format.tags.title);
            EXPECT_EQ (meta.getValue ("IART", {}), "Station Seven");
            EXPECT_EQ (meta.getValue ("IPRD", {}), "Phone-ins");
            EXPECT_EQ (meta.getValue ("ICRD", {}), "2024");
            EXPECT_EQ (meta.getValue ("CMNT", {}), "Take two");

            // The cue at the very end survives; those outside are dropped.
            const auto cues = readWavCues (file, *formats);
            ASSERT_EQ (cues.size(), 3u) << format.label;
            EXPECT_EQ (cues[0].position, 100);
            EXPECT_EQ (cues[0].name, "Intro");
            EXPECT_EQ (cues[1].position, 30000);
            // The cue written without a name comes back named after its place in the list.
            EXPECT_EQ (cues[1].name, "Cue 2");
            EXPECT_EQ (cues[2].position, length);
            EXPECT_EQ (cues[2].name, "End");
        }
        else
        {
            // The FLAC file was given the same tags and cues, and is expected to come back without
            // metadata.
            EXPECT_EQ (reader->metadataValues.size(), 0) << format.label;
        }
    }
}

TEST (AudioFileWriter, ConvertsChannelsAndRateAndMovesTheCues)
{
    const auto folder = makeScratchSubfolder ("convert");
    const auto source = makeTones (2, 44100, rate);
    auto formats = makeFormats();

    auto format = exportPresets()[0];
    format.channels = 1;
    format.sampleRate = 22050;
    const auto file = folder.getChildFile ("mono.wav");
    ASSERT_TRUE (write (file, source, format, { { 44099, "Last" }, { 1001, "Odd" } }).ok);

    const auto back = readAll (*formats, file);
    EXPECT_EQ (back.getNumChannels(), 1);
    EXPECT_EQ (back.getNumSamples(), 22050);
    std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
    EXPECT_EQ (reader->sampleRate, 22050.0);

    // Mono is the average of both channels, converted to the new rate.
    const auto expected = makeTones (2, 22050, 22050);
    for (int i = 1000; i < 21000; i += 53)
        ASSERT_NEAR (back.getSample (0, i), 0.5f * (expected.getSample (0, i) + expected.getSample (1, i)), 2.0e-3) << i;

    const auto cues = readWavCues (file, *formats);
    ASSERT_EQ (cues.size(), 2u);
    EXPECT_EQ (cues[0].position, 501); // llround (1001 / 2), listed in file order, sorted on reading
    EXPECT_EQ (cues[0].name, "Odd");
    EXPECT_EQ (cues[1].position, 22050); // llround (44099 / 2) lands at the new end, and is kept
    EXPECT_EQ (cues[1].name, "Last");

    // Within half a hertz nothing is resampled.
    auto near = exportPresets()[2];
    // The 0.3 Hz difference lies within the half hertz. The preset is the float WAV, which stores
    // samples unchanged, so the comparison can demand exact equality; any resampling would break
    // it.
    near.sampleRate = 44100.3;
    const auto same = folder.getChildFile ("same.wav");
    ASSERT_TRUE (write (same, source, near).ok);
    const auto copy = readAll (*formats, same);
    ASSERT_EQ (copy.getNumSamples(), 44100);
    for (int i = 0; i < 44100; i += 7)
        ASSERT_EQ (copy.getSample (1, i), source.getSample (1, i)) << i;
}

TEST (AudioFileWriter, DitherOnlyAtSixteenBitsAndBelow)
{
    // A level a quarter of a 16-bit step: off the grid of every integer depth
    // of 16 bits or fewer, so dither shows there as varied values; on the
    // grid of 24 bits, and a float exactly, so nothing may change it there.
    const auto folder = makeScratchSubfolder ("dither");
    // This is 2^-17, which is 64 whole steps of 2^-23 at 24 bits but only a quarter of a step at
    // 16 bits.
    const float level = 0.25f / 32768.0f;
    juce::AudioBuffer<float> steady (2, 20000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (steady.getWritePointer (c), level, steady.getNumSamples());
    auto formats = makeFormats();

    // expectNoise differs from dither where the request must have no effect, at 24 and 32 bits.
    struct Case { int preset; int bits; bool dither; bool expectNoise; };
    for (const auto& c : { Case { 0, 16, true, true }, Case { 0, 16, false, false }, Case { 0, 8, true, true },
                           Case { 9, 16, true, true }, Case { 1, 24, true, false }, Case { 2, 32, true, false } })
    {
        auto format = exportPresets()[(size_t) c.preset];
        format.bits = c.bits;
        format.dither = c.dither;
        const auto file = folder.getChildFile ("d" + juce::String (c.bits) + (c.dither ? "y." : "n.") + format.extension);
        ASSERT_TRUE (write (file, steady, format).ok);

        const auto back = readAll (*formats, file);
        // One step is 1/32768 at 16 bits and 1/128 at 8. Only the noisy cases use it; holding the
        // depth at 16 keeps the shift within an int for the 32-bit case.
        const float step = 1.0f / (float) (1 << (std::min (c.bits, 16) - 1));
        const auto range = back.findMinMax (0, 0, back.getNumSamples());
        if (c.expectNoise)
        {
            // A constant input that comes back with differing values must have had noise added.
            // The next two checks keep that noise within two steps of the level, so at 16 bits
            // between -1.75 and 2.25 steps.
            EXPECT_LT (range.getStart(), range.getEnd()) << format.label << " " << c.bits;
            EXPECT_GE (range.getStart(), level - 2.0f * step) << c.bits;
            EXPECT_LE (range.getEnd(), level + 2.0f * step) << c.bits;
        }
        else
        {
            // Without noise a constant input stays constant. Its exact level is checked only above
            // 16 bits, because a quarter step can't be stored at 16 and rounds to a neighbouring
            // value.
            EXPECT_EQ (range.getStart(), range.getEnd()) << format.label << " " << c.bits;
            if (c.bits > 16)
            {
                EXPECT_EQ (range.getStart(), level) << format.label << " " << c.bits;
            }
        }
    }
}

TEST (AudioFileWriter, DitherLeavesSamplesOnTheGridAlone)
{
    // Silence, and values read from a file of that depth, lose nothing when
    // cut to it: dither would only add noise to them.
    const auto folder = makeScratchSubfolder ("grid");
    auto formats = makeFormats();
    for (const int bits : { 16, 8 })
    {
        const float steps = (float) (1 << (bits - 1));
        juce::AudioBuffer<float> onGrid (2, 20000);
        // The fixed seed gives the same samples on each run, so a failure can be repeated.
        juce::Random random (bits);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < onGrid.getNumSamples(); ++i)
                onGrid.setSample (c, i, i < 5000 ? 0.0f : (float) (random.nextInt ((int) steps * 2) - (int) steps) / steps);

        auto format = exportPresets()[0];
        format.bits = bits;
        format.dither = true;
        const auto file = folder.getChildFile ("grid" + juce::String (bits) + ".wav");
        ASSERT_TRUE (write (file, onGrid, format).ok);

        const auto back = readAll (*formats, file);
        ASSERT_EQ (back.getNumSamples(), onGrid.getNumSamples());
        // Differences are counted and reported once for each depth, as a fault in the dither would
        // otherwise produce thousands of messages.
        int changed = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < onGrid.getNumSamples(); ++i)
                changed += back.getSample (c, i) != onGrid.getSample (c, i) ? 1 : 0;
        EXPECT_EQ (changed, 0) << bits << "-bit";
    }
}

TEST (AudioFileWriter, IntegerSamplesAreRoundedToNearestEvenAndClipped)
{
    // Each sample is scaled by 2^31, rounded to the nearest integer (ties to
    // even), clipped to 32 bits and cut to the file's depth by dropping low
    // bits. Values a quarter and a half step off the grid, ties that carry
    // into the next step, and values past full scale, at every offset of
    // a run of four so that each lands in every lane and in the tail.
    const float tie = 1.0f / 4294967296.0f; // 2^-32: half of the 32-bit step
    // Scaled by 2^31, 511 * tie is 255.5 and rounds to 256, exactly one 24-bit step, while 513 *
    // tie is 256.5 and also rounds to 256. At 16 bits a step is 65536, which 131071 * tie reaches
    // from 65535.5. The value -3 * tie becomes -2, and dropping its low bits takes it down to step
    // -1.
    const float values[] = { 0.0f, 0.25f, -0.25f, 0.5f, 1.0f, -1.0f, 1.5f, -3.0f, 0.999999f,
                             511 * tie, -511 * tie, 513 * tie, 131071 * tie, -131071 * tie, 3 * tie, -3 * tie,
                             0.3f / 8388608.0f, 0.5f / 8388608.0f, 1.5f / 8388608.0f, -0.5f / 32768.0f };
    constexpr int count = (int) std::size (values);

    const auto folder = makeScratchSubfolder ("rounding");
    auto formats = makeFormats();
    for (const int bits : { 24, 16 })
    {
        // Each of the four copies starts count + 1 samples after the one before. With 20 values
        // they start at 0, 21, 42 and 63, which are 0, 1, 2 and 3 beyond a multiple of four. The
        // last copy ends at sample 82, the last of the 83.
        juce::AudioBuffer<float> buffer (1, 4 * count + 3);
        buffer.clear();
        for (int offset = 0; offset < 4; ++offset)
            for (int i = 0; i < count; ++i)
                buffer.setSample (0, offset * (count + 1) + i, values[i]);

        auto format = exportPresets()[0];
        format.bits = bits;
        format.channels = 1;
        format.dither = false;
        const auto file = folder.getChildFile ("rounding" + juce::String (bits) + ".wav");
        ASSERT_TRUE (write (file, buffer, format).ok);

        const auto back = readAll (*formats, file);
        ASSERT_EQ (back.getNumSamples(), buffer.getNumSamples());
        const double steps = std::ldexp (1.0, bits - 1);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // A double holds the scaled float exactly, and nearbyint rounds ties to even in the
            // default rounding mode, so the expected value has no rounding of its own.
            const double scaled = std::nearbyint ((double) buffer.getSample (0, i) * 2147483648.0);
            const double clipped = std::clamp (scaled, -2147483648.0, 2147483647.0);
            // Dropping low bits of a two's complement number rounds towards minus infinity, hence
            // floor and not a cast. Full scale, clipped to 2147483647, becomes step 32767 at 16
            // bits.
            const double expected = std::floor (clipped / std::ldexp (1.0, 32 - bits)) / steps;
            EXPECT_EQ (back.getSample (0, i), (float) expected) << bits << "-bit, sample " << i << " (" << buffer.getSample (0, i) << ")";
        }
    }
}

TEST (AudioFileWriter, FailuresAndCancelLeaveTheOldTargetAsItWas)
{
    const auto folder = makeScratchSubfolder ("keep");
    const auto source = makeTones (2, 200000, rate);

    // One preset for each kind of writer: WAV, FLAC and MP3.
    for (const size_t preset : { (size_t) 0, (size_t) 9, (size_t) 3 })
    {
        const auto format = exportPresets()[preset];
        const auto target = folder.getChildFile ("show." + format.extension);
        const auto scratch = folder.getChildFile ("size." + format.extension);
        ASSERT_TRUE (write (scratch, source, format).ok);
        // The size of an undisturbed write is measured first, so that one of the limits below can
        // be set a single byte short of it.
        const auto fullSize = (rlim_t) scratch.getSize();
        scratch.deleteFile();

        ASSERT_TRUE (target.replaceWithText ("the old programme, which must survive"));
        const auto before = loadBytes (target);

        const auto expectUnchanged = [&] (const char* what)
        {
            EXPECT_EQ (loadBytes (target), before) << format.label << ": " << what;
            EXPECT_EQ (temporaryFilesIn (folder), 0) << format.label << ": " << what;
        };

        int calls = 0;
        // Progress returns true on the first call and false on the second, so the write is
        // cancelled after part of the file has been written.
        auto result = write (target, source, format, {}, [&] (float) { return ++calls < 2; });
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.error, "Cancelled");
        expectUnchanged ("cancelled");

        // A full disk early on, and one that strikes only when the writer
        // finishes the file after the last block.
        for (const rlim_t limit : { (rlim_t) 50000, fullSize - 1 })
        {
            {
                // The limit covers every file the process writes, so it ends with this block,
                // before the checks run and report.
                ScopedFileSizeLimit full (limit);
                result = write (target, source, format);
            }
            EXPECT_FALSE (result.ok) << format.label << " limit " << limit;
            EXPECT_EQ (result.error, "Could not write the file (disk full?)") << format.label << " limit " << limit;
            expectUnchanged ("disk full");
        }

        // With nothing in the way the same call does replace the old target, which shows that the
        // failures above came from the cancel and the limits.
        ASSERT_TRUE (write (target, source, format).ok);
        EXPECT_EQ ((rlim_t) target.getSize(), fullSize);
    }
}

TEST (AudioFileWriter, RefusalsAreWorded)
{
    const auto folder = makeScratchSubfolder ("refuse");
    const auto source = makeTones (1, 1000, rate);
    const auto target = folder.getChildFile ("x.wav");
    juce::String error = "untouched";

    EXPECT_FALSE (writeAudioFile (target, 1, 0, bufferSource (source), rate, exportPresets()[0], error));
    EXPECT_EQ (error, "Nothing to save");
    // The source has 1000 samples, so 1001 is one too many. The negative length must be refused as
    // well, and after all three refusals the folder must still be empty, without even a temporary
    // file.
    EXPECT_FALSE (writeBufferToFile (target, source, 1001, rate, exportPresets()[0], error));
    EXPECT_EQ (error, "Range is outside the file");
    EXPECT_FALSE (writeBufferToFile (target, source, -1, rate, exportPresets()[0], error));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);

    const auto missing = folder.getChildFile ("no such folder").getChildFile ("x.wav");
    EXPECT_FALSE (write (missing, source, exportPresets()[0]).ok);
    EXPECT_EQ (write (missing, source, exportPresets()[0]).error, "Can't write to " + missing.getParentDirectory().getFullPathName());

    auto flac32 = exportPresets()[9];
    flac32.bits = 32;
    // Only the depth was changed, so the message still carries the preset's label with its 16
    // bits.
    EXPECT_EQ (write (folder.getChildFile ("x.flac"), source, flac32).error, "FLAC - 16-bit can't be written at 44100 Hz");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);

    // A successful write leaves the error text alone, so callers must go by the return value and
    // not by whether the text is empty.
    error = "kept";
    EXPECT_TRUE (writeBufferToFile (target, source, 1000, rate, exportPresets()[0], error));
    EXPECT_EQ (error, "kept");
}

TEST (AudioFileWriter, SamplesThatAreNotNumbersAreWrittenAsSilence)
{
    // A float WAV can bring such samples in; the MP3 encoder aborted the
    // whole process on them, the other writers wrote full scale or garbage.
    const auto folder = makeScratchSubfolder ("nonfinite");
    auto source = makeTones (2, 30000, rate);
    const float inf = std::numeric_limits<float>::infinity();
    struct Bad { int channel, index; float value; };
    // Covers both signs of each kind. The samples at 15000 and 15001 are neighbours on different
    // channels, so silencing one must not disturb the other channel.
    const Bad bad[] = { { 0, 5000, std::numeric_limits<float>::quiet_NaN() }, { 1, 10000, inf },
                        { 0, 15000, -inf }, { 1, 15001, -std::numeric_limits<float>::quiet_NaN() } };
    for (const auto& b : bad)
        source.setSample (b.channel, b.index, b.value);
    auto formats = makeFormats();

    auto formatsToWrite = exportPresets();
    auto resampled = exportPresets()[2];
    resampled.sampleRate = 22050; // the resampler must not spread them to their neighbours
    resampled.label = "float WAV at 22.05 kHz";
    formatsToWrite.push_back (resampled);

    for (const auto& format : formatsToWrite)
    {
        const auto file = folder.getChildFile ("bad." + format.extension);
        const auto result = write (file, source, format);
        ASSERT_TRUE (result.ok) << format.label << ": " << result.error;

        const auto back = readAll (*formats, file);
        ASSERT_GT (back.getNumSamples(), 0) << format.label;
        for (int c = 0; c < back.getNumChannels(); ++c)
            for (int i = 0; i < back.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (back.getSample (c, i)) && std::abs (back.getSample (c, i)) <= 0.75f)
                    << format.label << " channel " << c << " sample " << i << ": " << back.getSample (c, i);

        // Compression and resampling both alter the samples around each position, so only files at
        // the source's own rate and without loss are compared one by one.
        if (format.kind == ExportKind::mp3 || format.sampleRate > 0.0)
            continue;

        for (const auto& b : bad)
            EXPECT_NEAR (back.getSample (b.channel, b.index), 0.0f, 1.0e-4) << format.label << " sample " << b.index;
        for (int i = 0; i < back.getNumSamples(); i += 97)
            ASSERT_NEAR (back.getSample (0, i), i == 5000 || i == 15000 ? 0.0f : source.getSample (0, i), 1.0e-4) << format.label;
    }
}

TEST (AudioFileWriter, Mp3IsWrittenAtTheRateAndBitrateItIsDescribedWith)
{
    // MP3 has nine rates and, at each, a fixed list of bitrates. What the
    // description and the size estimate say is what ffprobe finds in the file.
    const auto folder = makeScratchSubfolder ("mp3rates");
    ASSERT_FALSE (runProgram ({ "ffprobe", "-version" }).isEmpty()) << "ffprobe is needed";

    // chosenRate 0 leaves the rate to follow the source. kbps is what is asked for and writtenKbps
    // what the file must carry; both are 0 for variable bitrate.
    struct Case { double sourceRate; int channels; int preset; double chosenRate; int kbps; int rate; int writtenKbps; const char* text; };
    // Rates above MP3's highest, 48 kHz, drop to one it supports: 96000 to 48000, and 176400 to
    // 44100, a quarter of it. Bitrates drop to what the rate allows, so 320 becomes 160 at 22.05
    // kHz and 64 at 8 kHz.
    const Case cases[] = {
        { 44100, 2, 7, 0, 64, 44100, 64, "MP3 64 kbps CBR, 44.1 kHz, stereo" },     // the encoder's own choice was 24 kHz
        { 32000, 1, 7, 0, 64, 32000, 64, "MP3 64 kbps CBR, 32 kHz, mono" },
        { 96000, 2, 5, 0, 192, 48000, 192, "MP3 192 kbps CBR, 48 kHz, stereo" },    // described as 96 kHz before
        { 176400, 2, 6, 0, 128, 44100, 128, "MP3 128 kbps CBR, 44.1 kHz, stereo" },
        { 8000, 1, 3, 0, 320, 8000, 64, "MP3 64 kbps CBR, 8 kHz, mono" },           // 320 cannot be carried at 8 kHz
        { 11025, 2, 3, 0, 320, 11025, 64, "MP3 64 kbps CBR, 11.025 kHz, stereo" },
        { 22050, 2, 3, 0, 320, 22050, 160, "MP3 160 kbps CBR, 22.05 kHz, stereo" },
        { 44100, 2, 5, 16000, 192, 16000, 160, "MP3 160 kbps CBR, 16 kHz, stereo" },
        { 44100, 2, 5, 44100, 144, 44100, 128, "MP3 128 kbps CBR, 44.1 kHz, stereo" }, // not an MPEG-1 rate: the lower neighbour
        { 96000, 1, 8, 0, 0, 48000, 0, "MP3 VBR V2, 48 kHz, mono" },
        { 11025, 1, 8, 0, 0, 11025, 0, "MP3 VBR V2, 11.025 kHz, mono" },
    };

    for (const auto& c : cases)
    {
        auto format = exportPresets()[(size_t) c.preset];
        format.sampleRate = c.chosenRate;
        format.kbps = c.kbps;
        const auto label = juce::String (c.text) + " from " + juce::String (c.sourceRate);
        EXPECT_EQ (describeExportFormat (format, c.sourceRate, c.channels), c.text) << label;
        EXPECT_EQ (format.outputRate (c.sourceRate), (double) c.rate) << label;
        EXPECT_EQ (format.outputKbps (c.sourceRate), c.writtenKbps) << label;

        // Three seconds at the source rate, in place of the length constant used by the other
        // tests.
        const auto length = (int) (3 * c.sourceRate);
        const auto file = folder.getChildFile ("r" + juce::String ((int) c.sourceRate) + "k" + juce::String (c.kbps) + ".mp3");
        const auto result = write (file, makeTones (c.channels, length, c.sourceRate), format, {}, {}, c.sourceRate);
        ASSERT_TRUE (result.ok) << label << ": " << result.error;

        // The output has one key=value pair on each line. The checks include the line end, so that
        // a longer number starting with the same digits doesn't match.
        const auto probe = runProgram ({ "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                         "stream=sample_rate,bit_rate,channels", "-of", "default=noprint_wrappers=1",
                                         file.getFullPathName() });
        EXPECT_TRUE (probe.contains ("sample_rate=" + juce::String (c.rate) + "\n")) << label << "\n" << probe;
        EXPECT_TRUE (probe.contains ("channels=" + juce::String (c.channels) + "\n")) << label << "\n" << probe;
        if (c.writtenKbps > 0)
        {
            EXPECT_TRUE (probe.contains ("bit_rate=" + juce::String (c.writtenKbps * 1000) + "\n")) << label << "\n" << probe;

            // Constant bitrate: the estimate is the audio's frames; the file
            // adds the info frame and the encoder's delay and padding.
            const auto estimate = estimateExportSize (format, c.sourceRate, c.channels, length);
            EXPECT_GE (file.getSize(), estimate) << label;
            // kbps * 125 is bytes per second, so the allowance is a quarter of a second of audio
            // plus 2000 bytes. At 192 kbps that is 6000 + 2000 = 8000 bytes above the estimate.
            EXPECT_LE (file.getSize(), estimate + c.writtenKbps * 125 / 4 + 2000) << label;
        }
    }
}

TEST (Mp3Encoder, TagsModesAndBlocks)
{
    const auto folder = makeScratchSubfolder ("mp3");
    auto formats = makeFormats();

    // No texts: the file starts with the info frame.
    const auto plain = folder.getChildFile ("plain.mp3");
    ASSERT_TRUE (write (plain, makeTones (2, 8192 * 4, rate), exportPresets()[5]).ok);
    auto bytes = loadBytes (plain);
    EXPECT_EQ (infoFrameMarker (bytes, 0), "Info");

    // Only a year: a tag with the year and no title.
    auto yearOnly = exportPresets()[5];
    yearOnly.tags.year = "1999";
    const auto dated = folder.getChildFile ("dated.mp3");
    ASSERT_TRUE (write (dated, makeTones (1, 8192, rate), yearOnly).ok);
    int tagSize = 0;
    const auto frames = readId3Frames (loadBytes (dated), tagSize);
    EXPECT_GT (tagSize, 0);
    EXPECT_EQ (frames.count ("TIT2"), 0u);
    EXPECT_EQ (frames.count ("TYER") ? frames.at ("TYER") : frames.at ("TDRC"), "1999");

    // Mono output, whatever joint stereo says; characters beyond the BMP in the title.
    auto mono = exportPresets()[8];
    mono.channels = 1;
    // The telephone sign needs a surrogate pair in UTF-16, so the title comes back intact only if
    // both halves are written and joined again on reading.
    mono.tags.title = juce::String::fromUTF8 ("Call \xf0\x9f\x93\x9e in");
    const auto single = folder.getChildFile ("mono.mp3");
    ASSERT_TRUE (write (single, makeTones (2, 20000, rate), mono).ok);
    std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (single));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (readId3Frames (loadBytes (single), tagSize).at ("TIT2"), mono.tags.title);

    // A length of whole blocks ends with a full block, with no empty one after it.
    std::vector<float> fractions;
    ASSERT_TRUE (write (folder.getChildFile ("blocks.mp3"), makeTones (2, 8192 * 3, rate), exportPresets()[5], {},
                        [&] (float f) { fractions.push_back (f); return true; }).ok);
    // The 24576 samples make three blocks of 8192, with one report after each. A fourth, empty
    // block would add another entry to the list.
    EXPECT_EQ (fractions, (std::vector<float> { 1.0f / 3.0f, 2.0f / 3.0f, 1.0f }));
}

TEST (Mp3Encoder, Utf16WithByteOrderMark)
{
    // Even an empty text has the byte-order mark and the closing zero.
    EXPECT_EQ (toUtf16WithBom ({}), (std::vector<unsigned short> { 0xFEFF, 0 }));
    // U+1F4DE less 0x10000 is 0xF4DE. Its upper bits, 0x3D, are added to D800 and its lower ten,
    // 0xDE, to DC00, which gives the pair D83D and DCDE.
    EXPECT_EQ (toUtf16WithBom (juce::String::fromUTF8 ("A\xc3\xbc\xf0\x9f\x93\x9e")),
               (std::vector<unsigned short> { 0xFEFF, 'A', 0xFC, 0xD83D, 0xDCDE, 0 }));
}
