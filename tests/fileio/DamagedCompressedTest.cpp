// Compressed files that are cut, damaged or lie about their length: the store
// holds what decodes, each sample at its own place, and the warning says where
// the file was damaged.
#include "Fixtures.h"
#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "platform/BackgroundFileDeleter.h"
#include "platform/MpegHeaderFrame.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
std::vector<float> channel (const SampleStore& store, int ch)
{
    std::vector<float> samples ((size_t) store.length);
    store.read (ch, 0, (int) store.length, samples.data());
    return samples;
}

juce::MemoryBlock loadBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::File saveBytes (const juce::File& file, const void* data, size_t size)
{
    file.replaceWithData (data, size);
    return file;
}

// Four seconds of 44.1 kHz stereo tones through the framework's FLAC or Ogg
// writer, or lame (a VBR file, which starts with a Xing header).
juce::File makeSource (const juce::File& folder, const char* name)
{
    const auto file = folder.getChildFile (name);
    const auto tones = makeTones (2, 4 * 44100, 44100.0);
    if (file.hasFileExtension ("flac"))
    {
        juce::FlacAudioFormat flac;
        return writeWithFramework (flac, file, tones, 44100.0, 16, {}, 5) ? file : juce::File();
    }
    if (file.hasFileExtension ("ogg"))
    {
        juce::OggVorbisAudioFormat ogg;
        return writeWithFramework (ogg, file, tones, 44100.0, 16, {}, 5) ? file : juce::File();
    }
    const auto wav = folder.getChildFile ("source.wav");
    if (! writeWav (wav, tones, 44100.0))
        return {};
    // Layer II with frame CRCs as TwoLAME writes it, and layer III with them as lame does.
    if (file.hasFileExtension ("mp2"))
        return runTool ("twolame --quiet -p -b 192 " + quoted (wav) + " " + quoted (file)) ? file : juce::File();
    const juce::String crc (file.getFileName().startsWith ("crc") ? "-p " : "");
    return runTool ("lame --quiet " + crc + "-V 4 " + quoted (wav) + " " + quoted (file)) ? file : juce::File();
}

// The largest difference between two stretches of samples.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    float worst = 0.0f;
    for (size_t i = from; i < to && i < a.size() && i < b.size(); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

const juce::String stopText = "; the audio after that point could not be read.";
} // namespace

TEST (DamagedCompressedFiles, AFlacHeaderClaimingMoreSamplesGivesOnlyWhatDecodes)
{
    const auto folder = makeScratchSubfolder ("claims");
    const auto source = makeSource (folder, "four.flac");
    ASSERT_TRUE (source.existsAsFile());
    const auto bytes = loadBytes (source);

    // The total sample count is 36 bits from the low half of byte 21 on.
    for (const juce::int64 claimed : { (juce::int64) 1000000000, ((juce::int64) 1 << 36) - 1 })
    {
        juce::MemoryBlock patched (bytes);
        auto* b = static_cast<juce::uint8*> (patched.getData());
        b[21] = (juce::uint8) ((b[21] & 0xf0) | ((claimed >> 32) & 0x0f));
        for (int i = 0; i < 4; ++i)
            b[22 + i] = (juce::uint8) (claimed >> (24 - 8 * i));
        const auto file = saveBytes (folder.getChildFile ("claims.flac"), patched.getData(), patched.getSize());

        // Four seconds need 1.4 MB of store; the limit stops a runaway import.
        ScopedStoreWriteLimit limit (8 * 1024 * 1024);
        const auto result = import (file);
        ASSERT_NE (result.store, nullptr) << claimed << ": " << result.error;
        EXPECT_EQ (result.store->length, 4 * 44100) << claimed;
        EXPECT_EQ (result.warning, "The file is damaged at 0:04.000" + stopText) << claimed;
    }

    // Cut to its header: there is no audio to import.
    const auto header = import (saveBytes (folder.getChildFile ("header.flac"), bytes.getData(), 100));
    EXPECT_EQ (header.store, nullptr);
    EXPECT_EQ (header.error, "File contains no audio");
    platform::drainFileDeletions();
    EXPECT_EQ (tempAudioFolder().getNumberOfChildFiles (juce::File::findFiles, "*.raw"), 0);
}

TEST (DamagedCompressedFiles, ACutFileStopsWhereItWasCutAndSaysSo)
{
    const auto folder = makeScratchSubfolder ("cut");
    for (const char* name : { "cut.flac", "cut.ogg", "cut.mp3" })
    {
        const auto source = makeSource (folder, name);
        ASSERT_TRUE (source.existsAsFile()) << name;
        const auto whole = import (source);
        ASSERT_NE (whole.store, nullptr) << name << ": " << whole.error;
        EXPECT_EQ (whole.warning, "") << name;
        const auto reference = channel (*whole.store, 0);

        // An Ogg file's first quarter is mostly its headers.
        const auto bytes = loadBytes (source);
        for (const double fraction : { 0.25, 0.5, 0.9 })
        {
            if (source.hasFileExtension ("ogg") && fraction < 0.5)
                continue;

            const auto size = (size_t) ((double) bytes.getSize() * fraction);
            const auto result = import (saveBytes (folder.getChildFile (juce::String ("part-") + name), bytes.getData(), size));
            const auto what = juce::String (name) + " at " + juce::String (fraction);
            ASSERT_NE (result.store, nullptr) << what << ": " << result.error;

            // Roughly the fraction of the file (Ogg's headers take much of
            // its start), never its whole length, and the warning names where
            // the audio ends.
            if (! source.hasFileExtension ("ogg"))
            {
                EXPECT_NEAR ((double) result.store->length, fraction * 4 * 44100, 0.1 * 4 * 44100) << what;
            }
            EXPECT_LT (result.store->length, whole.store->length - 4410) << what;
            EXPECT_TRUE (result.warning.startsWith ("The file is damaged at 0:0") && result.warning.endsWith (stopText))
                << what << ": " << result.warning;

            // What decoded is the file's own audio, in its place.
            const auto got = channel (*result.store, 0);
            EXPECT_LT (largestDifference (got, reference, 0, got.size() - 4096), 1.0e-3f) << what;
        }
    }
}

TEST (DamagedCompressedFiles, DamageInTheMiddleLeavesASilentHoleAndKeepsTheRestInPlace)
{
    const auto folder = makeScratchSubfolder ("hole");
    struct Case { const char* name; int damagedBytes; bool twice; };
    for (const auto& c : { Case { "flipped.flac", 1, false }, Case { "garbled.flac", 400, false }, Case { "garbled.ogg", 400, false },
                           Case { "twice.flac", 1, true } })
    {
        const auto source = makeSource (folder, c.name);
        ASSERT_TRUE (source.existsAsFile()) << c.name;
        const auto whole = import (source);
        ASSERT_NE (whole.store, nullptr) << c.name;
        const auto reference = channel (*whole.store, 1);

        auto bytes = loadBytes (source);
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        juce::Random random (7);
        const auto middle = bytes.getSize() / 2;
        if (c.twice)
            b[bytes.getSize() * 3 / 5] ^= 0x10;
        if (c.damagedBytes == 1)
            b[middle] ^= 0x10;
        else
            for (size_t i = middle; i < middle + (size_t) c.damagedBytes; ++i)
                b[i] = (juce::uint8) random.nextInt (256);

        const auto result = import (saveBytes (folder.getChildFile (c.name), bytes.getData(), bytes.getSize()));
        ASSERT_NE (result.store, nullptr) << c.name << ": " << result.error;
        EXPECT_EQ (result.store->length, whole.store->length) << c.name;
        EXPECT_TRUE (result.warning.startsWith ("The file is damaged at 0:0") && result.warning.endsWith (" ms there could not be read and are silent."))
            << c.name << ": " << result.warning;
        EXPECT_EQ (result.warning.contains (" and in 1 more place; "), c.twice) << c.name << ": " << result.warning;

        // The last second is exactly where it was.
        const auto got = channel (*result.store, 1);
        EXPECT_LT (largestDifference (got, reference, got.size() - 44100, got.size()), 1.0e-6f) << c.name;
    }
}

TEST (DamagedCompressedFiles, AFrameThatFailsItsCrcIsSilentForItsSpanAndTheWarningSaysWhen)
{
    // One bit flipped in the bits a frame's CRC covers (layer II's bit
    // allocation, layer III's side information): the frame still decodes,
    // to audio that may lie far above full scale. It is silent instead, for
    // its own span, and the warning names its time as a FLAC frame's would.
    const auto folder = makeScratchSubfolder ("crc");
    struct Case { const char* name; bool layerII; int frameSamples; };
    for (const auto& c : { Case { "crc.mp2", true, 1152 }, Case { "crc.mp3", false, 1152 } })
    {
        const auto source = makeSource (folder, c.name);
        ASSERT_TRUE (source.existsAsFile()) << c.name;
        const auto whole = import (source);
        ASSERT_NE (whole.store, nullptr) << c.name;
        ASSERT_EQ (whole.warning, "") << c.name;
        const auto reference = channel (*whole.store, 1);

        // The frame in the middle of the file.
        auto bytes = loadBytes (source);
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        auto at = (size_t) MpegHeaderFrame::audioStart (source);
        int frameIndex = 0;
        while (at < bytes.getSize() / 2)
        {
            const auto size = MpegHeaderFrame::frameBytes (b + at, c.layerII);
            ASSERT_GT (size, 6) << c.name;
            at += (size_t) size;
            ++frameIndex;
        }
        ASSERT_EQ (b[at + 1] & 1, 0) << c.name << ": the frame carries a CRC";
        b[at + 7] ^= 0x04;

        const auto result = import (saveBytes (folder.getChildFile (juce::String ("flipped-") + c.name), bytes.getData(), bytes.getSize()));
        ASSERT_NE (result.store, nullptr) << c.name << ": " << result.error;
        EXPECT_EQ (result.store->length, whole.store->length) << c.name;
        EXPECT_TRUE (result.warning.startsWith ("The file is damaged at 0:0") && result.warning.endsWith (" ms there could not be read and are silent."))
            << c.name << ": " << result.warning;

        // Silent for the frame's span, and every sample before as it was;
        // from the third frame after it on, every sample as it was too (the
        // frames between start without the overlap and the filter bank's
        // memory of the silent one).
        const auto got = channel (*result.store, 1);
        size_t silentFrom = 0;
        while (silentFrom < got.size() && ! (got[silentFrom] == 0.0f && std::abs (reference[silentFrom]) > 1.0e-4f))
            ++silentFrom;
        ASSERT_LT (silentFrom + (size_t) c.frameSamples, got.size()) << c.name;
        EXPECT_LT (largestDifference (got, reference, 0, silentFrom), 1.0e-6f) << c.name;
        EXPECT_TRUE (std::all_of (got.begin() + (std::ptrdiff_t) silentFrom, got.begin() + (std::ptrdiff_t) silentFrom + c.frameSamples,
                                  [] (float v) { return v == 0.0f; }))
            << c.name;
        // (A fixed-point decoder carries its rounding on by a least step.)
        EXPECT_LT (largestDifference (got, reference, silentFrom + 4 * (size_t) c.frameSamples, got.size()), 1.0e-4f) << c.name;

        // Nothing louder than the clean file (but for the step where the
        // next frame starts without the silent one's overlap): the changed
        // frame's audio, perhaps far above full scale, reaches no frame.
        auto peak = [] (const std::vector<float>& samples)
        {
            float loudest = 0.0f;
            for (const auto v : samples)
                loudest = std::max (loudest, std::abs (v));
            return loudest;
        };
        EXPECT_LE (peak (got), 1.05f * peak (reference)) << c.name;

        // Layer II frames follow one another from the first sample: the
        // frame's own place is named.
        if (c.layerII)
        {
            EXPECT_EQ (silentFrom, (size_t) frameIndex * 1152) << c.name;
            const auto ms = (int) std::llround (frameIndex * 1152 * 1000.0 / 44100.0);
            EXPECT_TRUE (result.warning.startsWith (juce::String::formatted ("The file is damaged at 0:%02d.%03d; 26 ms", ms / 1000, ms % 1000)))
                << result.warning;
        }
    }
}
