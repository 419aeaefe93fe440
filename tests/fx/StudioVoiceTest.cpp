#include "fx/Filters.h"
#include "fx/Loudness.h"
#include "fx/StudioVoice.h"
#include "SineBursts.h"
#include "bench/SpeechLikeSignal.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
juce::AudioBuffer<float> speechAt (double lufs, double seconds, double rate = 48000.0)
{
    auto buffer = makeSpeechLikeSignal (2, rate, seconds);
    const double now = fx::measureLoudness (buffer, rate).integratedLufs;
    buffer.applyGain ((float) std::pow (10.0, (lufs - now) / 20.0));
    return buffer;
}

/** Sum of squares above 5 kHz over [start, start + count) of channel 0, in dB. */
double highBandDb (const juce::AudioBuffer<float>& buffer, double rate, int start, int count)
{
    juce::AudioBuffer<float> high (1, count);
    high.copyFrom (0, 0, buffer, 0, start, count);
    fx::highPass (high, rate, 6000.0f, true);
    return fxtest::rmsDb (high, 0, count / 4, count - count / 4);
}
} // namespace

TEST (StudioVoice, EmptyBufferGivesAnEmptyReportWithoutProgress)
{
    juce::AudioBuffer<float> empty (2, 0);
    bool called = false;
    const auto report = fx::studioVoice (empty, 48000.0, -16.0, [&] (float) { called = true; return true; });
    EXPECT_FALSE (called);
    EXPECT_FALSE (report.spectrumValid);
    EXPECT_EQ (report.finalLufs, 0.0f);
    EXPECT_EQ (report.eqGains, (std::array<float, 10> {}));
}

TEST (StudioVoice, TreatsAVoiceToTheTargetUnderMinusOneDbtp)
{
    auto buffer = speechAt (-30.0, 12.0);
    std::vector<float> progress;
    const auto report = fx::studioVoice (buffer, 48000.0, -16.0, [&] (float f) { progress.push_back (f); return true; });

    EXPECT_TRUE (report.spectrumValid);
    EXPECT_NEAR (report.finalLufs, -16.0, 0.5);
    const auto after = fx::measureLoudness (buffer, 48000.0);
    EXPECT_NEAR (after.integratedLufs, -16.0, 0.5);
    EXPECT_LE (after.truePeakDbtp, -0.9);
    EXPECT_TRUE (fxtest::allFinite (buffer));

    for (size_t b = 0; b < 10; ++b)
    {
        EXPECT_LE (report.eqGains[b], b < 3 ? 0.0f : 8.0f) << b;
        EXPECT_GE (report.eqGains[b], b < 7 ? -12.0f : -6.0f) << b;
    }
    EXPECT_NE (report.spectrumBefore, report.spectrumAfter);
    EXPECT_LT (report.compressorThresholdDb, 0.0f);

    // The fixed points in order, then the two normalisations' own progress above 0.75.
    ASSERT_GE (progress.size(), 6u);
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    const std::vector<float> fixedPoints { 0.1f, 0.3f, 0.5f, 0.65f, 0.75f };
    EXPECT_EQ (std::vector<float> (progress.begin(), progress.begin() + 5), fixedPoints);
    EXPECT_LE (progress.back(), 1.0f);
}

TEST (StudioVoice, TargetZeroKeepsTheProgrammeLoudnessWithinLimits)
{
    // A steady tone has no peaks for the limiter to fight, so the final level shows the target.
    struct Case { double programme; double expected; double target; };
    for (const auto& c : { Case { -50.0, -40.0, 0.0 },
                           Case { -5.0, -9.0, 0.0 },
                           Case { -20.0, -20.0, 0.0 },
                           Case { -20.0, -20.0, std::nan ("") } })   // not a number reads as 0
    {
        auto buffer = fxtest::sine (c.programme, 6.0);
        const auto report = fx::studioVoice (buffer, 48000.0, c.target);
        EXPECT_NEAR (report.finalLufs, c.expected, 0.1) << c.programme;
        EXPECT_TRUE (fxtest::allFinite (buffer));
    }

    // Silence stays silent (its target would be -23 LUFS, but there is nothing to measure).
    juce::AudioBuffer<float> silence (1, 48000);
    silence.clear();
    fx::studioVoice (silence, 48000.0, 0.0);
    EXPECT_EQ (fxtest::largestMagnitude (silence), 0.0f);
}

TEST (StudioVoice, TooShortForVoiceAnalysisIsStillLevelled)
{
    // Half a second at 8 kHz: 4000 samples, under the 4096 the voice analysis needs.
    auto buffer = speechAt (-35.0, 0.5, 8000.0);
    const auto report = fx::studioVoice (buffer, 8000.0, -18.0);
    EXPECT_FALSE (report.spectrumValid);
    EXPECT_EQ (report.eqGains, (std::array<float, 10> {}));
    EXPECT_NEAR (report.finalLufs, -18.0, 0.5);
}

TEST (StudioVoice, CancelStopsWhereItIs)
{
    auto buffer = speechAt (-30.0, 6.0);
    const auto report = fx::studioVoice (buffer, 48000.0, -16.0, [] (float f) { return f < 0.3f; });
    EXPECT_TRUE (report.spectrumValid);          // the first look was taken
    EXPECT_EQ (report.eqGains, (std::array<float, 10> {}));   // the second pass never ran
    EXPECT_EQ (report.compressorThresholdDb, 0.0f);
    EXPECT_EQ (report.finalLufs, 0.0f);
}

TEST (DeEsser, TurnsDownLoudSibilanceOnly)
{
    const double rate = 48000.0;
    const int length = (int) rate * 3;

    // A voiced 200 Hz tone with bursts of hiss above 6 kHz, louder than the voice, every
    // half second for 100 ms.
    auto hiss = fxtest::noise (0.9, length, 1, 21);
    fx::highPass (hiss, rate, 6000.0f, true);
    juce::AudioBuffer<float> buffer (1, length);
    for (int i = 0; i < length; ++i)
    {
        const bool burst = i % 24000 < 4800;
        buffer.setSample (0, i, (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 200.0 * i / rate))
                                    + (burst ? hiss.getSample (0, i) : 0.0f));
    }
    const auto original = buffer;

    fx::StudioVoiceReport report;
    fx::deEss (buffer, rate, report);
    EXPECT_GT (report.deEssMaxDb, 3.0f);
    EXPECT_GT (report.deEssSeconds, 0.1f);
    EXPECT_LT (report.deEssSeconds, 1.0f); // six bursts of 0.1 s, each with its release tail
    const int burstStart = 24000 * 2;
    EXPECT_LT (highBandDb (buffer, rate, burstStart, 4800), highBandDb (original, rate, burstStart, 4800) - 3.0);

    // Between the bursts the voice is left alone.
    const int gap = 24000 * 2 + 12000;
    EXPECT_NEAR (fxtest::rmsDb (buffer, 0, gap, 4800), fxtest::rmsDb (original, 0, gap, 4800), 0.1);

    // A second pass adds to the report.
    const float seconds = report.deEssSeconds;
    fx::deEss (buffer, rate, report);
    EXPECT_GE (report.deEssSeconds, seconds);
}

TEST (DeEsser, LeavesQuietTrebleUntouched)
{
    auto buffer = fxtest::sine (-10.0, 2.0, 300.0, 48000.0, 2);
    const auto original = buffer;
    fx::StudioVoiceReport report;
    fx::deEss (buffer, 48000.0, report);
    EXPECT_EQ (report.deEssMaxDb, 0.0f);
    EXPECT_EQ (report.deEssSeconds, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); i += 7)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));
}
