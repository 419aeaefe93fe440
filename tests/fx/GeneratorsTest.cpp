/*
 * Checks the tone and noise generators for waveform, level, continuity across blocks and finite
 * output on damaged settings. A tone depends only on its arguments, among them the position of the
 * block's first sample, so separate calls must join up exactly. Noise instead keeps its state in a
 * NoiseGen: the first non-empty fill sets the gain, and later fills reuse it and carry the
 * sequence on. Noise tests therefore depend on the order and size of the fill calls.
 */
#include "fx/Generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
double rmsOf (const std::vector<float>& samples, size_t from = 0, size_t to = std::string::npos)
{
    // The default end is the largest size_t, so this turns it into the end of the vector. The
    // range must hold at least one sample, or the division below is 0 / 0.
    to = std::min (to, samples.size());
    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += (double) samples[i] * samples[i];

    return std::sqrt (sum / (double) (to - from));
}

/** Correlation of neighbouring samples: near 0 for white noise, near 1 for brown. */
double lagOneCorrelation (const std::vector<float>& x)
{
    double num = 0.0, den = 0.0;

    // Starts at 1 because each sample is paired with the one before it.
    for (size_t i = 1; i < x.size(); ++i)
    {
        num += (double) x[i] * x[i - 1];
        den += (double) x[i] * x[i];
    }

    return num / den;
}

// Equal seeds and colours give the same raw noise, which the block-splitting test relies on.
fx::NoiseGen makeNoise (int colour, float targetRms, juce::int64 seed)
{
    fx::NoiseGen gen;
    gen.colour = colour;
    gen.targetRms = targetRms;
    gen.random.setSeed (seed);
    return gen;
}
} // namespace

TEST (Generators, ToneWrittenInBlocksEqualsToneWrittenAtOnce)
{
    for (int waveform = 0; waveform <= 3; ++waveform)
    {
        std::vector<float> whole (1000), blocks (1000);
        fx::generateTone (whole.data(), 1000, 0, 44100.0, 1234.5, -3.0f, waveform);

        // The third argument moves on by 100 for each block. Passing 0 each time would restart the
        // phase at every block edge.
        for (int b = 0; b < 10; ++b)
            fx::generateTone (blocks.data() + 100 * b, 100, 100 * b, 44100.0, 1234.5, -3.0f, waveform);

        // Compared without tolerance, so even a rounding difference between split and whole output
        // fails.
        EXPECT_EQ (whole, blocks) << "waveform " << waveform;
    }
}

TEST (Generators, ToneShapesAndLevels)
{
    const auto amplitude = (float) std::pow (10.0, -6.0 / 20.0);

    std::vector<float> square (6);
    // 24 kHz at a 48 kHz rate gives two samples per cycle, at phases 0 and 0.5. The square is
    // positive at the first and already negative at the second.
    fx::generateTone (square.data(), 6, 0, 48000.0, 24000.0, -6.0f, fx::toneSquare);

    for (size_t i = 0; i < square.size(); ++i)
        EXPECT_FLOAT_EQ (square[i], i % 2 == 0 ? amplitude : -amplitude) << i;

    // One cycle of 8 samples: phases 0, 1/8, ..., 7/8.
    std::vector<float> triangle (8), saw (8), sine (8);
    fx::generateTone (triangle.data(), 8, 0, 8000.0, 1000.0, 0.0f, fx::toneTriangle);
    fx::generateTone (saw.data(), 8, 0, 8000.0, 1000.0, 0.0f, fx::toneSawtooth);
    fx::generateTone (sine.data(), 8, 0, 8000.0, 1000.0, 0.0f, fx::toneSine);

    const float expectedTriangle[] = { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f };
    // The sawtooth is 2 x phase - 1: it starts at -1, crosses 0 at half a cycle and wraps before
    // reaching +1.
    const float expectedSaw[] = { -1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f };

    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ (triangle[i], expectedTriangle[i]) << i;
        EXPECT_FLOAT_EQ (saw[i], expectedSaw[i]) << i;
        EXPECT_NEAR (sine[i], std::sin (juce::MathConstants<double>::twoPi * (double) i / 8.0), 1e-6) << i;
    }
}

TEST (Generators, SilentAndDamagedTonesWriteFiniteSamples)
{
    struct Case { double rate; double frequency; float levelDb; int waveform; float expectedPeak; };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { 48000.0, 440.0, -100.0f, fx::toneSine, 0.0f },
        { 48000.0, 440.0, -120.0f, fx::toneSquare, 0.0f },
        { 48000.0, 440.0, 0.0f, 9, 0.0f },                    // unknown waveform writes zeros
        { 0.0, 440.0, 0.0f, fx::toneSquare, 0.0f },            // no rate
        { nan, 440.0, 0.0f, fx::toneSquare, 0.0f },
        { 48000.0, nan, 0.0f, fx::toneSquare, 1.0f },          // 0 Hz: phase 0, square +1
        { 48000.0, inf, 0.0f, fx::toneSine, 0.0f },            // 0 Hz: sine of phase 0
        { 48000.0, 1.0e300, 0.0f, fx::toneSawtooth, 1.0f },
        { 48000.0, 440.0, (float) inf, fx::toneSquare, 1.0f }, // level read as 0 dB
        { 48000.0, 440.0, (float) nan, fx::toneSquare, 1.0f },
        { 48000.0, 440.0, 200.0f, fx::toneSquare, 1000.0f },   // level limited to +60 dB
    };

    for (const auto& c : cases)
    {
        // Prefilled with 7 so that a sample left unwritten shows up as a wrong peak, even where
        // silence is expected.
        std::vector<float> samples (512, 7.0f);
        // Starting at sample 10^12, beyond the 32-bit range, also checks that positions far into a
        // file work.
        fx::generateTone (samples.data(), (int) samples.size(), 1000000000000LL, c.rate, c.frequency, c.levelDb,
                          c.waveform);
        float peak = 0.0f;

        for (auto s : samples)
        {
            // Must come before the peak update: std::max (peak, NaN) returns peak, so a NaN would
            // go unnoticed there.
            ASSERT_TRUE (std::isfinite (s));
            peak = std::max (peak, std::abs (s));
        }

        // The tolerance is 0.001 up to a peak of 1 and relative above it: +60 dB is a factor of
        // 1000 and may miss by 1.
        EXPECT_NEAR (peak, c.expectedPeak, 1e-3f * std::max (1.0f, c.expectedPeak))
            << c.rate << " Hz rate, " << c.frequency << " Hz, " << c.levelDb << " dB";
    }
}

TEST (Generators, NoiseLevelIsSetByTheFirstBlockAndStateCarriesAcrossBlocks)
{
    for (int colour = 0; colour <= 2; ++colour)
    {
        SCOPED_TRACE (colour);

        auto whole = makeNoise (colour, 0.1f, 1234);
        auto split = makeNoise (colour, 0.1f, 1234);
        std::vector<float> a (48000), b (48000);

        whole.fill (a.data(), 48000);
        // The first block is a tenth of the other generator's, so the two measure their level over
        // different samples and may settle on different gains.
        split.fill (b.data(), 4800);

        // An uneven block size moves the seams around: nine blocks of 4321 samples, then a last
        // one of 4311.
        for (int offset = 4800; offset < 48000; offset += 4321)
            split.fill (b.data() + offset, std::min (4321, 48000 - offset));

        EXPECT_NEAR (rmsOf (a), 0.1, 1e-5);
        // Only the first block is sure to hit the target, because the gain is measured there and
        // then kept.
        EXPECT_NEAR (rmsOf (b, 0, 4800), 0.1, 1e-5);

        // The same raw noise, scaled by each generator's own first-block gain.
        for (size_t i = 0; i < a.size(); i += 997)
            EXPECT_NEAR (a[i] / whole.gain, b[i] / split.gain, 1e-4f) << i;
    }
}

TEST (Generators, NoiseColours)
{
    // Indexed by colour, from unrelated neighbours at 0 to nearly equal ones at 2. The target
    // level cancels out of the correlation.
    const double expectedMinimum[] = { -0.05, 0.5, 0.99 };
    const double expectedMaximum[] = { 0.05, 0.95, 1.0 };

    for (int colour = 0; colour <= 2; ++colour)
    {
        auto gen = makeNoise (colour, 0.2f, 42);
        std::vector<float> samples (96000);
        gen.fill (samples.data(), (int) samples.size());

        const auto correlation = lagOneCorrelation (samples);
        EXPECT_GT (correlation, expectedMinimum[colour]) << colour;
        EXPECT_LT (correlation, expectedMaximum[colour]) << colour;
    }
}

TEST (Generators, NoiseGainEdgeCases)
{
    auto empty = makeNoise (fx::noiseWhite, 0.5f, 1);
    // An empty fill must not touch the null pointer or measure a level, so the gain keeps its
    // initial 1.
    empty.fill (nullptr, 0);
    EXPECT_EQ (empty.gain, 1.0f);

    // A short first block fixes the level of everything after it.
    auto shortFirst = makeNoise (fx::noiseWhite, 0.5f, 7);
    std::vector<float> one (1);
    shortFirst.fill (one.data(), 1);
    // The RMS of a single sample is its own size, so it is scaled to 0.5 whatever its raw value,
    // with either sign.
    EXPECT_NEAR (std::abs (one[0]), 0.5f, 1e-6f);
    const auto fixedGain = shortFirst.gain;
    std::vector<float> rest (1000);
    shortFirst.fill (rest.data(), 1000);
    // The gain is not measured again, even though the longer block may then have an RMS other than
    // 0.5.
    EXPECT_EQ (shortFirst.gain, fixedGain);

    // For targets that are not finite, only finite output is required; the resulting level is left
    // open.
    for (auto target : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        auto damaged = makeNoise (fx::noisePink, target, 3);
        std::vector<float> samples (1000);
        damaged.fill (samples.data(), 1000);

        for (auto s : samples)
            ASSERT_TRUE (std::isfinite (s));
    }
}
