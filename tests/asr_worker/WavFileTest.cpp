// The worker's own WAV reader.
#include "asr_worker/WavFile.h"

#include "WorkerTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace asr
{
namespace
{
// Each value is a whole multiple of 1/32768, so it survives both 16-bit and float storage exactly
// and can be compared with ==. The list goes down to -1.0 but not up to 1.0, which would need
// 32768, one more than a 16-bit sample can hold.
const std::vector<float> someSamples { 0.0f, 0.5f, -0.5f, 0.25f, -1.0f };

TEST (AsrWavFile, ReadsMono16BitAndFloatInAnyChunkLayout)
{
    const auto folder = test::makeFolder ("wav");
    struct Case
    {
        const char* what;
        test::WavLayout layout;
    };
    // The layout fields run: sample rate, channels, bits per sample, a JUNK chunk ahead of fmt,
    // the extensible form of fmt. Each case overwrites the same a.wav, so it must be read back
    // before the next one is written.
    const Case cases[] = {
        { "16-bit", { 16000, 1, 16, false, false } },
        { "float", { 16000, 1, 32, false, false } },
        { "JUNK before fmt", { 16000, 1, 16, true, false } },
        { "extensible float", { 16000, 1, 32, false, true } },
        { "extensible 16-bit with JUNK", { 16000, 1, 16, true, true } },
        { "another rate is read; the worker refuses it", { 44100, 1, 16, false, false } },
    };
    for (const auto& c : cases)
    {
        const auto path = test::writeWav (folder + "/a.wav", someSamples, c.layout);
        std::vector<float> samples;
        int rate = 0;
        ASSERT_TRUE (loadAudioFile (path, samples, rate)) << c.what;
        EXPECT_EQ (rate, c.layout.sampleRate) << c.what;
        EXPECT_EQ (samples, someSamples) << c.what;

        // As 16-bit values: the same samples, scaled by 32768.
        std::vector<int16_t> values;
        ASSERT_TRUE (loadAudioFile (path, values, rate)) << c.what;
        EXPECT_EQ (values, (std::vector<int16_t> { 0, 16384, -16384, 8192, -32768 })) << c.what;
    }
}

// A file longer than one read block comes out whole, as floats and as 16-bit
// values alike, and float samples beyond full scale are clamped.
TEST (AsrWavFile, LongFilesReadWholeAsFloatsOrSixteenBitValues)
{
    const auto folder = test::makeFolder ("wav");
    // 150001 samples run through all 65536 sample values twice and then 18929 further, so a block
    // lost, repeated or swapped would show up as a wrong value, not only as a wrong length.
    std::vector<float> ramp (150001);
    // The remainder is cast to int before 32768 is taken off, since an unsigned size_t would wrap
    // round below zero. The values go from -32768 to 32767, and dividing by 32768 is exact in a
    // float.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> (static_cast<int> (i % 65536) - 32768) / 32768.0f;
    for (const int bits : { 16, 32 })
    {
        const auto path = test::writeWav (folder + "/long.wav", ramp, { 16000, 1, bits, false, false });
        std::vector<float> samples;
        std::vector<int16_t> values;
        int rate = 0;
        ASSERT_TRUE (loadAudioFile (path, samples, rate));
        ASSERT_TRUE (loadAudioFile (path, values, rate));
        EXPECT_EQ (samples, ramp) << bits;
        ASSERT_EQ (values.size(), ramp.size());
        // ASSERT rather than EXPECT, so that one shifted sample stops the test at its index and
        // doesn't print a failure for every sample after it.
        for (size_t i = 0; i < ramp.size(); ++i)
            ASSERT_EQ (values[i], static_cast<int16_t> (static_cast<int> (i % 65536) - 32768)) << bits << " at " << i;
    }
    // 1.5 would scale to 49152 and is held at 32767; -2.0 would scale to -65536 and is held at
    // -32768. Less than half a step goes to 0.
    for (const auto& [value, expected] : { std::pair<float, int16_t> { 1.5f, 32767 }, { -2.0f, -32768 }, { 0.49f / 32768.0f, 0 } })
        EXPECT_EQ (toPcm16 (value), expected) << value;
}

TEST (AsrWavFile, ReadsWhatJuceWrites)
{
    const auto folder = test::makeFolder ("wav");
    const juce::File file (folder + "/juce.wav");
    {
        // The inner block destroys the writer before the file is read: JUCE brings the WAV header
        // up to date and closes the stream only then.
        juce::WavAudioFormat format;
        // The writer takes ownership of the stream, hence the release().
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (file.createOutputStream().release(), 16000, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> buffer (1, static_cast<int> (someSamples.size()));
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, someSamples[static_cast<size_t> (i)]);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }
    std::vector<float> samples;
    int rate = 0;
    ASSERT_TRUE (loadAudioFile (file.getFullPathName().toStdString(), samples, rate));
    EXPECT_EQ (rate, 16000);
    ASSERT_EQ (samples.size(), someSamples.size());
    // JUCE does its own conversion from float to 16 bits, so a sample may come back slightly off;
    // one 16-bit step is allowed.
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR (samples[i], someSamples[i], 1.0 / 32768.0);
}

TEST (AsrWavFile, RefusesOtherFormats)
{
    const auto folder = test::makeFolder ("wav");
    struct Case
    {
        const char* what;
        std::string path;
    };
    // The files are written while this array is built, each under its own name, so all exist
    // before the loop starts. The header-only text is given its length, 12, because it contains
    // zero bytes at which a plain literal would end.
    const Case cases[] = {
        { "stereo", test::writeWav (folder + "/stereo.wav", someSamples, { 16000, 2, 16, false, false }) },
        { "8-bit", test::writeWav (folder + "/8bit.wav", someSamples, { 16000, 1, 8, false, false }) },
        { "not RIFF", test::writeTextFile (folder + "/text.wav", "hello, this is no audio at all") },
        { "empty", test::writeTextFile (folder + "/empty.wav", "") },
        { "header only", test::writeTextFile (folder + "/short.wav", std::string ("RIFF\x04\0\0\0WAVE", 12)) },
        { "missing", folder + "/missing.wav" },
        { "a folder", folder },
    };
    for (const auto& c : cases)
    {
        std::vector<float> samples;
        int rate = 0;
        EXPECT_FALSE (loadAudioFile (c.path, samples, rate)) << c.what;
    }
}
} // namespace
} // namespace asr
