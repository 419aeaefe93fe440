#include "fx/DeClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr double rate = 48000.0;
const float ceiling = std::pow (10.0f, -0.015f);

/** A sine (cosine when startAtPeak) of amplitude `amplitude`, hard-clipped at `clip`. */
juce::AudioBuffer<float> clippedSine (int channels, int length, double frequency, float amplitude, float clip,
                                      bool startAtPeak = false)
{
    juce::AudioBuffer<float> buffer (channels, length);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate + (startAtPeak ? juce::MathConstants<double>::halfPi : 0.3 * ch);
            buffer.setSample (ch, i, juce::jlimit (-clip, clip, (float) (amplitude * std::sin (phase))));
        }

    return buffer;
}

double rmsError (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            sum += juce::square ((double) a.getSample (ch, i) - b.getSample (ch, i));

    return std::sqrt (sum / (a.getNumChannels() * a.getNumSamples()));
}
} // namespace

TEST (DeClip, RebuildsAClippedSineCloserToTheOriginal)
{
    for (const auto clip : { 0.8f, 0.7f, 0.6f })
    {
        SCOPED_TRACE (clip);
        const auto original = clippedSine (2, 9600, 440.0, 0.9f, 10.0f);
        auto repaired = clippedSine (2, 9600, 440.0, 0.9f, clip);
        const auto before = rmsError (repaired, original);

        // 176 clipped half-cycles per channel, all rebuilt.
        EXPECT_EQ (fx::deClip (repaired, rate), 2 * 176);
        const auto after = rmsError (repaired, original);
        EXPECT_LT (after, 0.25 * before) << "error before " << before << ", after " << after;
        EXPECT_LE (repaired.getMagnitude (0, repaired.getNumSamples()), ceiling);
    }
}

TEST (DeClip, RebuiltPeaksAreBroughtUnderTheCeiling)
{
    // The cubic rebuilds peaks near 1.2, above full scale.
    auto buffer = clippedSine (1, 9600, 220.0, 1.2f, 0.9f);
    ASSERT_GT (fx::deClip (buffer, rate), 0);
    EXPECT_LE (buffer.getMagnitude (0, buffer.getNumSamples()), ceiling);
    EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.9f);
}

TEST (DeClip, UnclippedAudioIsLeftAlone)
{
    struct Case { const char* name; juce::AudioBuffer<float> buffer; };
    juce::AudioBuffer<float> alternating (1, 64), twoPlateaus (1, 400);

    for (int i = 0; i < 64; ++i)
        alternating.setSample (0, i, i % 2 == 0 ? 1.0f : -1.0f);

    // Two flat tops with steep sides: not enough to call it clipping.
    twoPlateaus.clear();

    for (int i = 0; i < 400; ++i)
        twoPlateaus.setSample (0, i, 0.1f * (float) std::sin (i * 0.05));

    for (int i = 100; i < 110; ++i)
        twoPlateaus.setSample (0, i, 0.9f);

    for (int i = 300; i < 310; ++i)
        twoPlateaus.setSample (0, i, -0.9f);

    Case cases[] = {
        { "a clean sine", clippedSine (2, 4800, 220.0, 0.9f, 10.0f) },
        { "a clipped sine quieter than 0.05", clippedSine (1, 4800, 220.0, 0.045f, 0.03f) },
        { "full-level samples that change sign every sample", alternating },
        { "only two flat runs", twoPlateaus },
    };

    for (auto& c : cases)
    {
        const auto before = c.buffer;
        EXPECT_TRUE (fx::findClips (c.buffer.getReadPointer (0), c.buffer.getNumSamples()).empty()) << c.name;
        EXPECT_EQ (fx::deClip (c.buffer, rate), 0) << c.name;
        EXPECT_EQ (rmsError (c.buffer, before), 0.0) << c.name;
    }
}

TEST (DeClip, CleanTonesAreNeitherCountedNorChanged)
{
    // Smooth crests come within 0.1 dB of the peak for two or three samples
    // at every level; they never sit flat at one level, and are not clipped.
    for (const double sampleRate : { 44100.0, 48000.0 })
        for (const double frequency : { 100.0, 440.0, 1000.0, 3000.0 })
            for (const float levelDb : { 0.0f, -1.0f, -6.0f, -20.0f })
                for (const bool sixteenBit : { false, true })
                {
                    SCOPED_TRACE (juce::String (frequency) + " Hz at " + juce::String (levelDb) + " dBFS, "
                                  + juce::String (sampleRate) + (sixteenBit ? " Hz, 16-bit" : " Hz, float"));
                    juce::AudioBuffer<float> tone (1, (int) sampleRate * 2);
                    const auto gain = juce::Decibels::decibelsToGain (levelDb);
                    for (int i = 0; i < tone.getNumSamples(); ++i)
                    {
                        const auto v = gain * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
                        tone.setSample (0, i, sixteenBit ? std::round (v * 32767.0f) / 32767.0f : v);
                    }

                    const auto before = tone;
                    EXPECT_EQ (fx::deClip (tone, sampleRate), 0);
                    EXPECT_EQ (rmsError (tone, before), 0.0);
                }
}

TEST (DeClip, FindsFlatRunsAndSkipsARunWithoutGoodSamplesBefore)
{
    auto buffer = clippedSine (1, 2400, 440.0, 0.9f, 0.6f, true);
    const auto runs = fx::findClips (buffer.getReadPointer (0), buffer.getNumSamples());

    ASSERT_GE (runs.size(), 3u);
    EXPECT_EQ (runs.front().start, 0);

    for (size_t r = 1; r < runs.size(); ++r)
        EXPECT_GT (runs[r].start, runs[r - 1].end);

    const auto firstRun = runs.front();
    const auto before = buffer;
    const auto rebuilt = fx::deClip (buffer, rate);

    // Every run but the one at the very start (and maybe one at the very end) is rebuilt.
    EXPECT_GE (rebuilt, (int) runs.size() - 2);
    EXPECT_LT (rebuilt, (int) runs.size());

    // The first run keeps its flat top (only the final limiter may touch it, and it has no peaks above the ceiling).
    for (int i = firstRun.start; i < firstRun.end; ++i)
        EXPECT_EQ (buffer.getSample (0, i), before.getSample (0, i)) << i;

    // A rebuilt run rises above the clipped level.
    const auto second = runs[1];
    EXPECT_GT (std::abs (buffer.getSample (0, (second.start + second.end) / 2)), 0.8f);
}

TEST (DeClip, TheCeilingMovesNoMoreThanAFewTimesTheSamplesTheRunsHold)
{
    // A 150 Hz tone at 0.5 whose level bursts four times a second: only the
    // crests of each burst are clipped, and rebuilt they come out over the
    // ceiling. Bringing them under it may reshape the crests, not turn down
    // the tone around them.
    struct Case
    {
        const char* name;
        float peak, clip;
    };
    const Case cases[] = {
        { "clipped at full scale", 1.3f, 1.0f },
        { "clipped at -1 dBFS", 1.15f, juce::Decibels::decibelsToGain (-1.0f) },
        { "clipped at -3 dBFS", 1.0f, juce::Decibels::decibelsToGain (-3.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> buffer (1, 48000);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = i / rate;
            const auto fromBurst = std::fmod (t, 0.25) - 0.125;
            const auto level = 0.5 + (c.peak - 0.5) * std::exp (-juce::square (fromBurst / 0.006) / 2.0);
            buffer.setSample (0, i, juce::jlimit (-c.clip, c.clip, (float) (level * std::sin (juce::MathConstants<double>::twoPi * 150.0 * t))));
        }

        juce::int64 inRuns = 0;
        for (const auto& run : fx::findClips (buffer.getReadPointer (0), buffer.getNumSamples()))
            inRuns += run.end - run.start;

        const auto before = buffer;
        ASSERT_GT (fx::deClip (buffer, rate), 0);
        EXPECT_LE (buffer.getMagnitude (0, 0, buffer.getNumSamples()), ceiling);

        juce::int64 changed = 0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            changed += buffer.getSample (0, i) != before.getSample (0, i) ? 1 : 0;
        EXPECT_LE (changed, 3 * inRuns) << inRuns << " samples in the runs";
    }
}

TEST (DeClip, OneClickAboveTheClippedTopsDoesNotHideThem)
{
    struct Click
    {
        const char* name;
        std::vector<std::pair<int, float>> samples;
    };
    const Click clicks[] = {
        { "one sample at full scale", { { 3001, 1.0f } } },
        { "one sample just above the tops", { { 3001, -0.62f } } },
        { "two samples at full scale", { { 3001, 1.0f }, { 3002, 0.97f } } },
        { "two clicks far apart", { { 3001, 1.0f }, { 7001, -0.9f } } },
    };

    // The tops clipped exactly, and given noise at -70 dBFS and kept in 16
    // bits with TPDF dither, which scatters them by some steps: how far they
    // may scatter is measured at the tops, not at the click above them.
    for (const bool noisy : { false, true })
    {
        SCOPED_TRACE (noisy ? "noise at -70 dBFS, dithered" : "exact");
        auto clipped = clippedSine (1, 9600, 440.0, 0.9f, 0.6f);
        if (noisy)
        {
            std::mt19937 random (3);
            std::uniform_real_distribution<float> half (-0.5f, 0.5f);
            std::normal_distribution<float> noise (0.0f, juce::Decibels::decibelsToGain (-70.0f) * 32768.0f);
            for (int i = 0; i < clipped.getNumSamples(); ++i)
                clipped.setSample (0, i, std::round (clipped.getSample (0, i) * 32768.0f + noise (random) + half (random) + half (random)) / 32768.0f);
        }

        const auto runsWithout = fx::findClips (clipped.getReadPointer (0), clipped.getNumSamples()).size();
        auto repairedWithout = clipped;
        const auto rebuiltWithout = fx::deClip (repairedWithout, rate);
        ASSERT_GT (rebuiltWithout, 0);

        for (const auto& click : clicks)
        {
            SCOPED_TRACE (click.name);
            auto buffer = clipped;
            for (const auto& [at, value] : click.samples)
                buffer.setSample (0, at, value);

            // A clipped run a click lands on is no longer flat; every other one is still found and rebuilt.
            EXPECT_GE (fx::findClips (buffer.getReadPointer (0), buffer.getNumSamples()).size() + click.samples.size(), runsWithout);
            EXPECT_GE (fx::deClip (buffer, rate) + (int) click.samples.size(), rebuiltWithout);
            EXPECT_LE (buffer.getMagnitude (0, 0, buffer.getNumSamples()), ceiling);
        }
    }
}
