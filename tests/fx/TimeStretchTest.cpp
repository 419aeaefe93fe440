/*
 * These tests drive the stretch, pitch and resample functions with generated sines, whose length,
 * frequency and level are known in advance. One helper makes the tone, and the others measure its
 * frequency from zero crossings or compare two buffers sample by sample. An output is judged by
 * its length first, then by what it holds. A refused call and a cancelled one both give an empty
 * buffer, so the error string tells them apart: a refusal fills it, a cancel leaves it empty.
 */
#include "fx/TimeStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 48000.0;

// Writes the same wave, peak 0.5, to every channel. The phase starts at 0, so the first sample is
// 0 and a one-sample buffer is silent.
juce::AudioBuffer<float> sine (int channels, int length, double frequency, double sampleRate = rate)
{
    juce::AudioBuffer<float> buffer (channels, length);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate)));

    return buffer;
}

/** Frequency from the first and last rising zero crossings of the middle
    80 % of a channel, with the crossings placed by linear interpolation. */
double frequencyOf (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate = rate)
{
    // A non-empty buffer needs at least 10 samples: the loop starts at n / 10 and reads x[i - 1],
    // which must not fall before the first sample.
    const auto n = buffer.getNumSamples();
    const auto* x = buffer.getReadPointer (channel);
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = n / 10; i < n - n / 10; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Samples of -0.01 and 0.03 put the crossing a quarter of the way from i - 1 to i.
            // Whole-sample positions would blur the result, most of all in short outputs.
            const auto at = (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);

            if (first < 0.0)
                first = at;

            last = at;
            ++crossings;
        }

    // N crossings enclose N - 1 periods: 4 crossings spread over 300 samples at 48 kHz give 3 *
    // 48000 / 300 = 480 Hz. With fewer than two there is no period to measure, and 0 fails the
    // callers' frequency checks.
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

// Exact equality, with no tolerance. The shapes are compared first so that the loops never index
// past the end of b.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;

    return true;
}

// An empty std::function, for calls that neither watch progress nor cancel.
const std::function<bool (float)> noProgress;
} // namespace

TEST (TimeStretch, StretchLengthsMatchTheRatioAndThePitchStays)
{
    const auto input = sine (2, 24000, 440.0);

    for (const auto ratio : { 0.5, 0.8, 1.0, 1.25, 2.0, 1.0 / 3.0, 3.7 })
    {
        SCOPED_TRACE (ratio);
        juce::String error;
        const auto output = fx::wsolaStretch (input, rate, ratio, noProgress, error);

        EXPECT_TRUE (error.isEmpty());
        EXPECT_EQ (output.getNumChannels(), 2);
        // Rounded because the product may land just beside a whole number: a third of 24000 must
        // count as 8000, not 7999.
        EXPECT_EQ (output.getNumSamples(), (int) std::round (24000 * ratio));
        // Plain resampling to twice the length would halve this to 220 Hz.
        EXPECT_NEAR (frequencyOf (output, 0), 440.0, 2.0);
        EXPECT_NEAR (output.getMagnitude (0, output.getNumSamples() / 10, output.getNumSamples() * 8 / 10), 0.5f, 0.05f);

        // The start is not faded in.
        EXPECT_EQ (output.getSample (1, 100), input.getSample (1, 100));
    }
}

TEST (TimeStretch, DegenerateStretches)
{
    struct Case { const char* name; int inputLength; double ratio; int expectedLength; };
    const Case cases[] = {
        { "a result shorter than one sample is one silent sample", 1000, 0.0001, 1 },
        { "a one-sample input gives silence of the requested length", 1, 7.0, 7 },
        { "a negative ratio counts as too short", 1000, -2.0, 1 },
        { "a non-finite ratio counts as 0", 1000, std::numeric_limits<double>::quiet_NaN(), 1 },
        { "an infinite ratio (a typed 1e999) counts as 0", 1000, std::numeric_limits<double>::infinity(), 1 },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto output = fx::wsolaStretch (sine (2, c.inputLength, 440.0), rate, c.ratio, noProgress, error);
        EXPECT_TRUE (error.isEmpty()) << c.name;
        EXPECT_EQ (output.getNumChannels(), 2) << c.name;
        // ASSERT, because the magnitude check below reads expectedLength samples and must not run
        // on a shorter buffer.
        ASSERT_EQ (output.getNumSamples(), c.expectedLength) << c.name;
        EXPECT_EQ (output.getMagnitude (0, c.expectedLength), 0.0f) << c.name;
    }
}

TEST (TimeStretch, RefusesResultsThatDoNotFitInsteadOfOverflowing)
{
    juce::String error;

    // 3000 x 1e6 samples is past the 32-bit limit.
    auto output = fx::wsolaStretch (sine (1, 3000, 440.0), rate, 1.0e6, noProgress, error);
    EXPECT_EQ (output.getNumChannels(), 0);
    EXPECT_EQ (output.getNumSamples(), 0);
    EXPECT_TRUE (error.contains ("2,147,483,647")) << error;

    // 64 channels of 1e9 samples each fit the length but not the memory.
    output = fx::wsolaStretch (sine (64, 1000, 440.0), rate, 1.0e6, noProgress, error);
    // 64 x 1e9 floats of 4 bytes come to 256 GB, while 1e9 samples per channel stay below the
    // length limit, so the message has to be the one about memory.
    EXPECT_EQ (output.getNumSamples(), 0);
    EXPECT_TRUE (error.contains ("memory")) << error;

    // 100000 samples taken from 1 Hz to 48 kHz would become 4.8e9, past the same limit as the
    // first stretch.
    output = fx::resample (sine (1, 100000, 440.0), 1.0, 48000.0, error);
    EXPECT_EQ (output.getNumSamples(), 0);
    EXPECT_TRUE (error.contains ("2,147,483,647")) << error;
}

TEST (TimeStretch, CancelGivesAnEmptyBufferWithoutAMessage)
{
    int calls = 0;
    juce::String error;
    const auto output = fx::wsolaStretch (sine (2, 200000, 440.0), rate, 1.5, [&] (float fraction)
    {
        EXPECT_GE (fraction, 0.0f);
        EXPECT_LT (fraction, 1.0f);
        // The first call returns true and the second false. The count of exactly 2 below shows
        // that the callback is not called again once it has refused.
        return ++calls < 2;
    }, error);

    EXPECT_EQ (calls, 2);
    EXPECT_EQ (output.getNumChannels(), 0);
    EXPECT_EQ (output.getNumSamples(), 0);
    EXPECT_TRUE (error.isEmpty());

    // This callback refuses at its first call, and the pitch path must end in the same way, with
    // no samples and no message.
    const auto pitched = fx::stretchAndPitch (sine (1, 200000, 440.0), rate, 1.0, 5.0, [] (float) { return false; }, error);
    EXPECT_EQ (pitched.getNumSamples(), 0);
    EXPECT_TRUE (error.isEmpty());
}

TEST (TimeStretch, TwelveSemitonesUpDoublesTheFrequencyAtTheSameLength)
{
    const auto input = sine (2, 48000, 440.0);
    juce::String error;

    const auto up = fx::stretchAndPitch (input, rate, 1.0, 12.0, noProgress, error);
    ASSERT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (up.getNumChannels(), 2);
    EXPECT_EQ (up.getNumSamples(), 48000);
    EXPECT_NEAR (frequencyOf (up, 0), 880.0, 2.0);
    EXPECT_NEAR (frequencyOf (up, 1), 880.0, 2.0);

    const auto down = fx::stretchAndPitch (input, rate, 1.0, -12.0, noProgress, error);
    EXPECT_EQ (down.getNumSamples(), 48000);
    EXPECT_NEAR (frequencyOf (down, 0), 220.0, 1.0);
}

TEST (TimeStretch, LengthAndPitchAreIndependentAndLimited)
{
    const auto input = sine (1, 24000, 300.0);
    juce::String error;

    // Expected lengths are 24000 times the limited factor, and frequencies 300 Hz times
    // 2^(semitones / 12): 5 semitones give about 400.5 Hz, and -24 give 75 Hz. In the last row the
    // NaN factor ends at the lower limit of 0.25, and the infinite pitch shift leaves the tone
    // where it was.
    struct Case { double factor; double semitones; int expectedLength; double expectedFrequency; };
    const Case cases[] = {
        { 2.0, 5.0, 48000, 300.0 * std::pow (2.0, 5.0 / 12.0) },
        { 0.5, 12.0, 12000, 600.0 }, // pitch x factor is 1: resampling alone
        { 0.7, 0.0, 16800, 300.0 },
        { 10.0, 0.0, 96000, 300.0 },   // limited to 4
        { 0.01, 0.0, 6000, 300.0 },    // limited to 0.25
        { 1.0, -50.0, 24000, 75.0 },   // limited to -24 semitones
        { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 6000, 300.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.factor) + " x, " + juce::String (c.semitones) + " semitones");
        const auto output = fx::stretchAndPitch (input, rate, c.factor, c.semitones, noProgress, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        EXPECT_EQ (output.getNumSamples(), c.expectedLength);
        EXPECT_NEAR (frequencyOf (output, 0), c.expectedFrequency, c.expectedFrequency * 0.01);
    }

    // With nothing to change the samples must come back bit for bit, not merely close.
    const auto same = fx::stretchAndPitch (input, rate, 1.0, 0.0, noProgress, error);
    EXPECT_TRUE (sameSamples (same, input));
}

TEST (TimeStretch, ResampleKeepsTheToneAndGivesTheCeilingLength)
{
    juce::String error;
    const auto input = sine (2, 44100, 1000.0, 44100.0);

    const auto up = fx::resample (input, 44100.0, 48000.0, error);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (up.getNumChannels(), 2);
    EXPECT_EQ (up.getNumSamples(), 48000);
    EXPECT_NEAR (frequencyOf (up, 1, 48000.0), 1000.0, 0.5);

    const auto down = fx::resample (input, 44100.0, 16000.0, error);
    EXPECT_EQ (down.getNumSamples(), 16000);
    // The output's own rate has to be passed: at the default 48 kHz this tone would read as 3000
    // Hz.
    EXPECT_NEAR (frequencyOf (down, 0, 16000.0), 1000.0, 0.5);

    EXPECT_EQ (fx::resample (sine (1, 1000, 440.0), 48000.0, 44100.0, error).getNumSamples(), 919); // ceil (918.75)

    // Rates this close count as equal. Real resampling would give ceil (44100.4) = 44101 samples,
    // and the comparison would fail on length alone.
    EXPECT_TRUE (sameSamples (fx::resample (input, 44100.0, 44100.4, error), input));
    EXPECT_TRUE (error.isEmpty());

    const auto refused = fx::resample (input, 0.0, 48000.0, error);
    EXPECT_EQ (refused.getNumSamples(), 0);
    EXPECT_FALSE (error.isEmpty());
}

// A tone whose period is a whole number of samples, odd or even, carries on across every join
// without a seam: each frame is found at the offset that continues the cycle of the frame
// before it exactly, so what comes out is one unbroken sine.
TEST (TimeStretch, WholeCyclesJoinWithoutASeam)
{
    for (int period : { 37, 50 })
        for (double ratio : { 0.7, 0.8, 1.25, 1.3 })
        {
            juce::String error;
            const auto output = fx::wsolaStretch (sine (1, 96000, rate / period), rate, ratio, noProgress, error);
            const auto* y = output.getReadPointer (0);

            // The sine that fits best from the start to 100 ms before the end (where the last
            // frames run out of input), and what is left over.
            const int end = output.getNumSamples() - 4800;
            const double w = juce::MathConstants<double>::twoPi / period;
            // Sums for a least-squares fit of a * sin + b * cos. Fitting both terms leaves the
            // phase free, so only a break within the output counts as error, not a constant shift.
            double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
            for (int i = 0; i < end; ++i)
            {
                const double s = std::sin (w * i), c = std::cos (w * i);
                ss += s * s;
                sc += s * c;
                cc += c * c;
                ys += y[i] * s;
                yc += y[i] * c;
            }
            // Solves the two equations a * ss + b * sc = ys and a * sc + b * cc = yc by Cramer's
            // rule.
            const double det = ss * cc - sc * sc;
            const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
            double residual = 0;
            for (int i = 0; i < end; ++i)
            {
                const double e = y[i] - a * std::sin (w * i) - b * std::cos (w * i);
                residual += e * e;
            }
            EXPECT_NEAR (std::hypot (a, b), 0.5, 1e-4) << period << " at " << ratio;
            // 0.125 is the mean power of a sine of peak 0.5 (0.5 squared, halved), so the limit is
            // relative to the tone. A slip of one sample halfway through, at period 37, would
            // already leave about -21 dB.
            EXPECT_LT (10.0 * std::log10 (residual / end / 0.125), -80.0) << period << " at " << ratio;
        }
}
