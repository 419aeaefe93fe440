#include "fx/Compressor.h"
#include "SineBursts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();

struct Signal
{
    const char* name;
    std::function<float (int channel, int i)> sample;
};

/** Inputs that are hard on a limiter: noise far over the ceiling, full-scale squares, lone
    spikes after silence (no time to see them coming but the look-ahead), alternating signs,
    and steps from silence to full scale. */
std::vector<Signal> worstCaseSignals()
{
    auto random = std::make_shared<juce::Random> (99);
    std::vector<float> loudNoise (48000 * 2);
    for (auto& v : loudNoise)
        v = 8.0f * (2.0f * random->nextFloat() - 1.0f);

    return {
        { "loud noise", [loudNoise] (int c, int i) { return loudNoise[(size_t) ((i + 977 * c) % (int) loudNoise.size())]; } },
        { "square", [] (int, int i) { return (i / 37) % 2 == 0 ? 1.0f : -1.0f; } },
        { "spikes", [] (int c, int i) { return i % 1501 == 700 + c ? 30.0f : 0.0f; } },
        { "alternating", [] (int, int i) { return i % 2 == 0 ? 4.0f : -4.0f; } },
        { "steps", [] (int c, int i) { return (i / 2400) % 2 == 0 ? 0.0f : (c == 0 ? 1.0f : -12.0f); } },
        { "first sample", [] (int, int i) { return i == 0 ? 50.0f : 0.1f; } },
        { "last sample", [] (int, int i) { return i == 48000 * 2 - 1 ? 50.0f : 0.1f; } },
    };
}

juce::AudioBuffer<float> render (const Signal& signal, int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, signal.sample (c, i));
    return buffer;
}
} // namespace

TEST (Limiter, NeverExceedsTheCeiling)
{
    for (const auto& signal : worstCaseSignals())
        for (double rate : { 48000.0, 44100.0, 8000.0, 300.0 })   // 300 Hz: a window of one sample
            for (float ceiling : { 0.0f, -1.0f, -6.5f, -30.0f })
                for (float release : { 0.0f, 80.0f, 1000.0f })
                {
                    auto buffer = render (signal, 2, 48000 * 2);
                    fx::limit (buffer, rate, ceiling, release);
                    const auto limitValue = (float) std::pow (10.0, ceiling / 20.0);
                    ASSERT_LE (fxtest::largestMagnitude (buffer), limitValue)
                        << signal.name << " at " << rate << " Hz, ceiling " << ceiling << ", release " << release;
                }

    // Random signals of random lengths and channel counts.
    juce::Random random (3);
    for (int run = 0; run < 40; ++run)
    {
        const int channels = 1 + random.nextInt (3);
        const int length = 1 + random.nextInt (20000);
        const float gain = std::pow (10.0f, random.nextFloat() * 2.0f);
        auto buffer = fxtest::noise (gain, length, channels, run);
        const float ceiling = -12.0f * random.nextFloat();
        fx::limit (buffer, 44100.0, ceiling, 1.0f + 200.0f * random.nextFloat());
        ASSERT_LE (fxtest::largestMagnitude (buffer), (float) std::pow (10.0, ceiling / 20.0)) << run;
    }
}

TEST (Limiter, LooksAheadAndLeavesQuietSignalsAlone)
{
    // Below the ceiling nothing changes.
    auto quiet = fxtest::sine (-6.0, 0.5);
    const auto original = quiet;
    fx::limit (quiet, 48000.0, -3.0f, 80.0f);
    for (int i = 0; i < quiet.getNumSamples(); i += 97)
        ASSERT_EQ (quiet.getSample (0, i), original.getSample (0, i));

    // A spike is met by a gain that is already down before it arrives, so the ceiling is
    // reached without clamping the spike's neighbours flat; far after it, the gain has recovered.
    juce::AudioBuffer<float> spike (1, 48000);
    for (int i = 0; i < spike.getNumSamples(); ++i)
        spike.setSample (0, i, 0.1f);
    spike.setSample (0, 10000, 1.0f);
    fx::limit (spike, 48000.0, -20.0f, 10.0f);
    EXPECT_NEAR (spike.getSample (0, 10000), 0.1f, 1e-6f);
    EXPECT_LT (spike.getSample (0, 10000 - 100), 0.1f);     // 2 ms ahead: already turned down
    EXPECT_NEAR (spike.getSample (0, 9000), 0.1f, 1e-6f);    // well before: untouched
    EXPECT_NEAR (spike.getSample (0, 30000), 0.1f, 1e-4f);   // 400 ms after: recovered
}

TEST (Limiter, SilencingCeilingEmptyBufferAndValuesThatAreNotNumbers)
{
    auto buffer = fxtest::noise (0.5, 1000);
    fx::limit (buffer, 48000.0, -100.0f, 80.0f);
    EXPECT_EQ (fxtest::largestMagnitude (buffer), 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    fx::limit (empty, 48000.0, -1.0f, 80.0f);

    // A ceiling or release that is not a number reads as 0, and a NaN sample leaves as silence.
    for (float bad : { std::nanf (""), inf, -inf })
    {
        auto loud = fxtest::noise (4.0, 5000);
        loud.setSample (0, 100, std::nanf (""));
        fx::limit (loud, 48000.0, bad, bad);
        EXPECT_TRUE (fxtest::allFinite (loud));
        EXPECT_LE (fxtest::largestMagnitude (loud), 1.0f);
        EXPECT_EQ (loud.getSample (0, 100), 0.0f);
    }
}

TEST (Compressor, SteadyToneSettlesAtTheRatio)
{
    // A -6 dBFS tone against a -20 dB threshold at 4:1: 14 dB over becomes 3.5 dB over. A fast
    // attack and slow release keep the envelope on the crests.
    struct Case { float ratio; float makeUp; double expectedPeak; };
    for (const auto& c : { Case { 4.0f, 0.0f, -20.0 + 14.0 / 4.0 },
                           Case { 2.0f, 3.0f, -20.0 + 7.0 + 3.0 },
                           Case { 1.0f, 0.0f, -6.0 },          // 1:1 is no compression
                           Case { 0.5f, -2.0f, -8.0 } })       // below 1 counts as 1
    {
        auto buffer = fxtest::sine (-6.0, 1.0);
        fx::compress (buffer, 48000.0, -20.0f, c.ratio, 0.05f, 1000.0f, c.makeUp);
        const float tailPeak = buffer.getMagnitude (0, 36000, 12000);
        EXPECT_NEAR (20.0 * std::log10 (tailPeak), c.expectedPeak, 0.1) << c.ratio;
    }

    // Linked channels: a loud left turns the quiet right down by the same amount.
    juce::AudioBuffer<float> stereo (2, 48000);
    for (int i = 0; i < stereo.getNumSamples(); ++i)
    {
        stereo.setSample (0, i, 0.9f);
        stereo.setSample (1, i, 0.01f);
    }
    fx::compress (stereo, 48000.0, -30.0f, 10.0f, 1.0f, 100.0f, 0.0f);
    EXPECT_NEAR (stereo.getSample (0, 40000) / 0.9f, stereo.getSample (1, 40000) / 0.01f, 1e-4f);
}

TEST (Compressor, ThresholdAboveEveryLevelAppliesOnlyTheMakeUp)
{
    auto buffer = fxtest::noise (0.5, 4800);
    const auto original = buffer;
    fx::compress (buffer, 48000.0, 0.0f, 8.0f, 0.0f, 0.0f, 6.0f); // attack and release at their floors
    const float gain = std::pow (10.0f, 6.0f / 20.0f);
    for (int i = 0; i < buffer.getNumSamples(); i += 31)
        ASSERT_NEAR (buffer.getSample (1, i), original.getSample (1, i) * gain, 1e-6f);
}

// Values that are not finite read as 0, and the make-up gain is held to +-60 dB.
TEST (Compressor, NonFiniteValuesReadAsZeroAndMakeUpIsClamped)
{
    for (float bad : { std::nanf (""), inf, -inf })
    {
        auto buffer = fxtest::noise (0.5, 4800);
        fx::compress (buffer, 48000.0, bad, bad, bad, bad, bad);
        EXPECT_TRUE (fxtest::allFinite (buffer)) << bad;
    }

    auto quiet = fxtest::sine (-120.0, 0.1);
    auto reference = quiet;
    fx::compress (quiet, 48000.0, 0.0f, 1.0f, 5.0f, 50.0f, 1000.0f);
    fx::compress (reference, 48000.0, 0.0f, 1.0f, 5.0f, 50.0f, 60.0f);
    EXPECT_TRUE (fxtest::allFinite (quiet));
    for (int i = 0; i < quiet.getNumSamples(); i += 53)
        ASSERT_EQ (quiet.getSample (0, i), reference.getSample (0, i));

    auto loud = fxtest::noise (0.5, 4800);
    fx::compress (loud, 48000.0, 0.0f, 1.0f, 5.0f, 50.0f, -1000.0f);
    EXPECT_LE (fxtest::largestMagnitude (loud), 0.5f * 0.001f + 1e-9f);
}

// The limiter runs as one streaming pass; it must give what the plain two-pass description
// gives: the needed gain per sample, its minimum over the next 2W samples, the mean of that
// over the last W, an instant drop and a smooth release, then the clamp.
TEST (Limiter, MatchesTheTwoPassDefinition)
{
    for (double rate : { 48000.0, 2000.0, 300.0 })
    {
        auto buffer = fxtest::noise (3.0, 6000, 2, 11);
        for (int i = 0; i < 6000; ++i)
            if ((i / 700) % 2 == 0)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, buffer.getSample (c, i) * 0.1f);

        const float ceilingDb = -3.0f, releaseMs = 20.0f;
        const int n = buffer.getNumSamples();
        const auto ceiling = (float) std::pow (10.0, ceilingDb / 20.0);
        const int W = std::max (1, (int) (0.005 * rate));
        const double rc = std::exp (-1.0 / (releaseMs * 0.001 * rate));

        std::vector<double> g ((size_t) n), h ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const float p = std::max (std::abs (buffer.getSample (0, i)), std::abs (buffer.getSample (1, i)));
            g[(size_t) i] = p > ceiling ? (double) ceiling / p : 1.0;
        }
        for (int i = 0; i < n; ++i)
            h[(size_t) i] = *std::min_element (g.begin() + i, g.begin() + std::min (n, i + 2 * W + 1));

        auto expected = buffer;
        double previous = 1.0;
        for (int i = 0; i < n; ++i)
        {
            const int first = std::max (0, i - W + 1);
            double sum = 0.0;
            for (int k = first; k <= i; ++k)
                sum += h[(size_t) k];
            const double target = sum / (i + 1 - first);
            const double gain = previous > target ? target : target + rc * (previous - target);
            previous = gain;
            for (int c = 0; c < 2; ++c)
                expected.setSample (c, i, juce::jlimit (-ceiling, ceiling, expected.getSample (c, i) * (float) gain));
        }

        fx::limit (buffer, rate, ceilingDb, releaseMs);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (buffer.getSample (c, i), expected.getSample (c, i), 1e-6f) << rate << " " << i;
    }
}
