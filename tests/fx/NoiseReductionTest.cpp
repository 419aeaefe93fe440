/*
 * Checks noise capture and reduction on seeded synthetic audio, so the samples repeat from run to
 * run. The helpers lay harmonic bursts over white noise and measure gaps and bursts separately,
 * which lets one test demand that the noise falls while the speech-like part holds its level.
 * Other tests compare against a copy taken beforehand, because reduceNoise works in place.
 */
#include "fx/NoiseReduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The burst helpers use sample counts fixed for this rate (19200 and 2400), so changing it alone
// would alter their timing.
constexpr double rate = 48000.0;

// Spreads values evenly between -amplitude and +amplitude. One generator runs on through the
// channels, so they carry different noise.
juce::AudioBuffer<float> whiteNoise (int channels, int length, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

/** Tone bursts with speech-like harmonics: 0.4 s on, 0.4 s off, starting with a gap. */
bool inBurst (int i) { return (i / 19200) % 2 == 1; }

// Adds to what is there, so the noise stays present under the bursts. Phase follows the absolute
// sample index and does not restart with a burst.
void addBursts (juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (inBurst (i))
            {
                double v = 0.0;

                for (int h = 1; h <= 6; ++h)
                    v += 0.25 / h * std::sin (juce::MathConstants<double>::twoPi * 180.0 * h * i / rate);

                buffer.addSample (ch, i, (float) v);
            }
}

/** RMS in dB over the gaps or over the bursts, keeping 50 ms away from each edge. */
double levelDb (const juce::AudioBuffer<float>& buffer, bool bursts)
{
    double sum = 0.0;
    juce::int64 count = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto within = i % 19200;

            // Of each whole 19200-sample stretch the middle 14400 count, positions 2400 to 16799,
            // so smearing across an edge colours neither level.
            if (inBurst (i) == bursts && within >= 2400 && within < 19200 - 2400)
            {
                sum += juce::square ((double) buffer.getSample (ch, i));
                ++count;
            }
        }

    // The buffer must reach the counted part of the wanted stretch: bursts need more than 21600
    // samples, or count stays 0 and the result is not a number.
    return 10.0 * std::log10 (sum / (double) count);
}

double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double worst = 0.0;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, (double) std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return worst;
}
} // namespace

TEST (NoiseReduction, ProfileAveragesFramesOfAllChannels)
{
    EXPECT_TRUE (fx::captureNoiseProfile (juce::AudioBuffer<float> (2, 0), rate).isEmpty());

    // One sample of value 1: four frames, of which only those with a non-zero
    // window value at that sample see it (w[1536], w[1024], w[512]).
    juce::AudioBuffer<float> one (1, 1);
    one.setSample (0, 0, 1.0f);
    const auto profile = fx::captureNoiseProfile (one, 44100.0);
    // 2048 / 2 + 1, the bins of a real spectrum over a 2048-sample frame.
    ASSERT_EQ (profile.magnitudes.size(), 1025u);
    EXPECT_EQ (profile.sampleRate, 44100.0);
    // Each frame's spectrum of a single impulse is flat at its window value.
    EXPECT_NEAR (profile.magnitudes[0], (0.5f + 1.0f + 0.5f + 0.0f) / 4.0f, 1e-5f);
    EXPECT_NEAR (profile.magnitudes[700], 0.5f, 1e-5f);

    // White noise has a flat profile at about the same level in every band.
    const auto noise = fx::captureNoiseProfile (whiteNoise (2, 48000, 0.1f, 5), rate);
    EXPECT_NEAR (noise.magnitudes[100] / noise.magnitudes[900], 1.0f, 0.1f);
}

TEST (NoiseReduction, LowersTheGapsByMoreThan10DbAndKeepsTheSpeech)
{
    const auto profile = fx::captureNoiseProfile (whiteNoise (1, 48000, 0.02f, 1), rate);

    // Five stretches: three gaps and two bursts. The seed differs from the profile's, so the
    // reduction cannot rely on identical samples.
    auto buffer = whiteNoise (2, 5 * 19200, 0.02f, 2);
    addBursts (buffer);
    const auto gapsBefore = levelDb (buffer, false);
    const auto speechBefore = levelDb (buffer, true);

    ASSERT_TRUE (fx::reduceNoise (buffer, profile, 20.0f, 1.5f, nullptr));

    EXPECT_LT (levelDb (buffer, false), gapsBefore - 10.0);
    // The bursts sit about 25 dB above the noise (RMS near 0.216 against 0.0115), so removing
    // noise hardly moves this level.
    EXPECT_NEAR (levelDb (buffer, true), speechBefore, 1.0);
}

TEST (NoiseReduction, ZeroReductionReturnsTheInput)
{
    const auto profile = fx::captureNoiseProfile (whiteNoise (1, 8192, 0.1f, 1), rate);
    auto buffer = whiteNoise (2, 10000, 0.1f, 3);
    addBursts (buffer);
    const auto original = buffer;

    // Negative and NaN amounts must act like 0. The buffer is not restored between passes, so the
    // last comparison covers the error of all three.
    for (auto reduction : { 0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        ASSERT_TRUE (fx::reduceNoise (buffer, profile, reduction, 1.5f, nullptr));
        EXPECT_LT (maxDifference (buffer, original), 1e-5) << reduction;
    }
}

TEST (NoiseReduction, NothingToDoAndDamagedValues)
{
    auto buffer = whiteNoise (1, 4096, 0.1f, 4);
    const auto original = buffer;

    EXPECT_TRUE (fx::reduceNoise (buffer, fx::NoiseProfile(), 20.0f, 1.5f, nullptr));
    EXPECT_EQ (maxDifference (buffer, original), 0.0);

    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_TRUE (fx::reduceNoise (empty, fx::captureNoiseProfile (original, rate), 20.0f, 1.5f, nullptr));

    auto damaged = fx::captureNoiseProfile (original, rate);
    damaged.magnitudes[10] = std::numeric_limits<float>::quiet_NaN();
    damaged.magnitudes[11] = std::numeric_limits<float>::infinity();

    for (auto sensitivity : { 1.5f, std::numeric_limits<float>::infinity(), -3.0f })
    {
        auto copy = original;
        ASSERT_TRUE (fx::reduceNoise (copy, damaged, std::numeric_limits<float>::infinity(), sensitivity, nullptr));

        for (int i = 0; i < copy.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (copy.getSample (0, i))) << sensitivity;
    }
}

TEST (NoiseReduction, ProgressEvery64FramesAndCancelKeepsFinishedChannels)
{
    const auto profile = fx::captureNoiseProfile (whiteNoise (1, 8192, 0.1f, 1), rate);
    auto buffer = whiteNoise (2, 40000, 0.1f, 6);
    const auto original = buffer;
    int calls = 0;

    // 82 frames per channel: the 64th frame of the run (start 30720) and the 128th report.
    const auto finished = fx::reduceNoise (buffer, profile, 20.0f, 1.5f, [&] (float fraction)
    {
        ++calls;

        if (calls == 1)
        {
            // The run covers 2 x 40000 samples, so this is 30720 / 80000 = 0.384.
            EXPECT_NEAR (fraction, (63 * 512 - 1536) / 80000.0f, 1e-6f);
        }

        // Cancels at the 128th frame, which is frame 46 of the second channel, since the first
        // took 82.
        return calls < 2;
    });

    EXPECT_FALSE (finished);
    EXPECT_EQ (calls, 2);
    EXPECT_GT (maxDifference (buffer, original), 0.01); // the first channel was written

    // Exact equality shows that a channel cancelled partway keeps its input, with no
    // half-processed audio written.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (1, i), original.getSample (1, i));
}
