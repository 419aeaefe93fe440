/*
 * Checks reads through a callable that fills a buffer for a given channel, start and count, first
 * with channels mapped, then with the rate converted on the way. Repeatable noise goes in through
 * bufferSource, and readChannel pulls the results out for comparison. The streamed conversion must
 * match, sample for sample, a SincResampler given the whole input at once. A counter around the
 * source shows when a read is answered without it.
 */
#include "dsp/SampleSource.h"
#include "dsp/StreamResampler.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
juce::AudioBuffer<float> noise (int channels, int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.9f, 0.9f);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, dist (rng));
    return buffer;
}

// Counts the source calls and the samples pulled through them.
struct CountingSource
{
    SampleSource inner;
    // Shared so that copies count in one place: the resampler gets a copy of this struct, and the
    // test still reads the total from its own.
    std::shared_ptr<int> calls = std::make_shared<int> (0);

    void operator() (int channel, juce::int64 start, int count, float* dest) const
    {
        ++*calls;
        inner (channel, start, count, dest);
    }
};

std::vector<float> readChannel (const SampleSource& source, int channel, juce::int64 start, int count)
{
    // The noise stays within 0.9 either way, so a sample the source fails to write keeps -99 and
    // shows up in the comparison.
    std::vector<float> out ((size_t) count, -99.0f);
    source (channel, start, count, out.data());
    return out;
}
} // namespace

TEST (ChannelMapSource, StereoToMonoAveragesAndMonoToStereoRepeats)
{
    const auto stereo = noise (2, 1000, 1);
    const SampleSource toMono = ChannelMapSource (bufferSource (stereo), 2, 1);
    const auto mono = readChannel (toMono, 0, 100, 500);
    for (int i = 0; i < 500; ++i)
        ASSERT_FLOAT_EQ (mono[(size_t) i], (stereo.getSample (0, 100 + i) + stereo.getSample (1, 100 + i)) * 0.5f) << i;

    const auto single = noise (1, 1000, 2);
    const SampleSource toStereo = ChannelMapSource (bufferSource (single), 1, 2);
    EXPECT_EQ (readChannel (toStereo, 0, 10, 300), readChannel (toStereo, 1, 10, 300));
    // Two equal channels could both be wrong, so one sample is also tied to the input.
    EXPECT_EQ (readChannel (toStereo, 1, 10, 1)[0], single.getSample (0, 10));

    // A buffer source clamps the channel index to the buffer's channels.
    const auto source = bufferSource (stereo);
    EXPECT_EQ (readChannel (source, 5, 0, 3)[2], stereo.getSample (1, 2));
}

TEST (StreamResampler, OutputLengthsFollowTheExportRounding)
{
    const auto silent = [] (int, juce::int64, int count, float* dest) { std::fill (dest, dest + count, 0.0f); };
    EXPECT_EQ (StreamResampler (silent, 1, 44100, 44100, 16000).getOutputLength(), 16000);
    // 1 x 44100 / 48000 is about 0.92, so cutting off the fraction would leave no output at all.
    EXPECT_EQ (StreamResampler (silent, 2, 1, 48000, 44100).getOutputLength(), 1);
    EXPECT_EQ (StreamResampler (silent, 2, 1000, 44100, 22050).getOutputLength(), 500);
}

TEST (StreamResampler, BlockReadsGiveTheOneShotConversion)
{
    const int length = 100000;
    const auto input = noise (2, length, 3);
    const double from = 48000, to = 44100;

    // One-shot reference.
    SincResampler reference (from, to, 2);
    std::vector<std::vector<float>> expected;
    reference.append (input.getArrayOfReadPointers(), length);
    reference.process (false, 0, expected);
    reference.process (true, SincResampler::exportLength (length, from, to), expected);

    CountingSource counting { bufferSource (input) };
    auto resampler = std::make_shared<StreamResampler> (counting, 2, length, from, to);
    const auto source = StreamResampler::asSource (resampler);
    const auto total = resampler->getOutputLength();
    ASSERT_EQ (total, (juce::int64) expected[0].size());

    // The writer's pattern: each block read channel by channel.
    for (juce::int64 start = 0; start < total; start += 30000)
    {
        // 100000 samples at 48000 Hz become 91875 at 44100 Hz: three blocks of 30000 and a last
        // one of 1875.
        const int n = (int) std::min<juce::int64> (30000, total - start);
        for (int c = 0; c < 2; ++c)
        {
            const auto got = readChannel (source, c, start, n);
            ASSERT_TRUE (std::equal (got.begin(), got.end(), expected[(size_t) c].begin() + start)) << "block at " << start << " channel " << c;
        }
    }

    // The same block again comes from the cache, without touching the source.
    const int callsBefore = *counting.calls;
    // Start of the last block read above: 91874 / 30000 is 3 in whole numbers, giving 90000. The -
    // 1 keeps the start inside the output when the total is an exact multiple of 30000.
    const auto lastStart = (total - 1) / 30000 * 30000;
    const auto again = readChannel (source, 1, lastStart, (int) (total - lastStart));
    EXPECT_EQ (*counting.calls, callsBefore);
    EXPECT_TRUE (std::equal (again.begin(), again.end(), expected[1].begin() + lastStart));

    // Past the output's end: zeros.
    const auto beyond = readChannel (source, 0, total, 100);
    EXPECT_TRUE (std::all_of (beyond.begin(), beyond.end(), [] (float v) { return v == 0.0f; }));
    const auto straddling = readChannel (source, 0, total - 10, 20);
    EXPECT_TRUE (std::equal (straddling.begin(), straddling.begin() + 10, expected[0].end() - 10));
    EXPECT_TRUE (std::all_of (straddling.begin() + 10, straddling.end(), [] (float v) { return v == 0.0f; }));
}

TEST (StreamResampler, ABackwardReadRestartsAndGivesTheSameSamples)
{
    const auto input = noise (1, 80000, 4);
    auto resampler = std::make_shared<StreamResampler> (bufferSource (input), 1, 80000, 44100, 16000);
    const auto source = StreamResampler::asSource (resampler);

    const auto first = readChannel (source, 0, 1000, 5000);
    const auto later = readChannel (source, 0, 20000, 5000); // a forward skip
    // Output sample 20000 lies at input sample 55125, so the source must have been read beyond
    // that.
    EXPECT_GT (resampler->getSourcePosition(), 20000 * 44100 / 16000);

    const auto repeated = readChannel (source, 0, 1000, 5000);
    EXPECT_EQ (repeated, first);
    // Output up to sample 6000 needs input only to about 16538, so a position below 55125 shows
    // that reading started over.
    EXPECT_LT (resampler->getSourcePosition(), 20000 * 44100 / 16000);
    EXPECT_EQ (readChannel (source, 0, 20000, 5000), later);
}
