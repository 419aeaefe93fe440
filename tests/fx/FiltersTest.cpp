/*
 * Checks the high-pass and low-pass filters and the ten-band equalizer by running generated sines
 * and noise through them. Response tests pass a filter call to measuredGainDb as a callable that
 * changes the buffer in place, then compare the settled level with the Butterworth formula or with
 * the gain set on a band. Tests of held cutoffs and of gains that must do nothing compare noise
 * sample for sample, without tolerance.
 */
#include "fx/Filters.h"
#include "fx/GraphicEq.h"
#include "SineBursts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

/** Gain in dB of a steady sine at `frequency` through `process`, read after the filter settles. */
template <typename Process>
double measuredGainDb (double frequency, double sampleRate, Process&& process)
{
    // Low tones get 40 periods, since half a second would hold too few: 25 Hz runs for 1.6 s,
    // while 80 Hz and above run for 0.5 s.
    const double seconds = std::max (0.5, 40.0 / frequency);
    auto buffer = fxtest::sine (0.0, seconds, frequency, sampleRate, 1);
    process (buffer);
    const int length = buffer.getNumSamples();
    // The first half holds the filter's start-up transient and is left out of the reading.
    const int settled = length / 2;
    // Whole periods only, so the RMS is exact for any frequency.
    const int period = (int) std::lround (sampleRate / frequency);
    // Rounds the second half down to full periods, but never below one. At 48 kHz, 1414 Hz has a
    // period of 34 samples, so the last 12000 samples give 352 periods, or 11968 samples.
    const int count = std::max (period, ((length - settled) / period) * period);
    // Subtracting the RMS of a unit sine, about -3.01 dB, makes a unit tone that passes unchanged
    // read 0 dB.
    return fxtest::rmsDb (buffer, 0, length - count, count) - 20.0 * std::log10 (std::sqrt (0.5));
}

/** The bilinear-transform Butterworth of order 2: |H|^2 = 1 / (1 + (w / wc)^4) on the
    pre-warped axis w = tan(pi f / fs). */
double butterworthDb (double f, double fc, double fs, bool highPass, int sections)
{
    const double ratio = std::tan (pi * f / fs) / std::tan (pi * fc / fs);
    // A high-pass mirrors the low-pass around the cutoff, so inverting the ratio lets one formula
    // serve both.
    const double r = highPass ? 1.0 / ratio : ratio;
    // Cascaded sections multiply their gains, which adds their dB. At the cutoff r is 1, giving
    // -3.01 dB for one section and -6.02 dB for two.
    return sections * -10.0 * std::log10 (1.0 + std::pow (r, 4.0));
}
} // namespace

TEST (Filters, MatchTheAnalyticButterworthResponse)
{
    const double fs = 48000.0;
    for (bool highPass : { true, false })
        for (bool steep : { false, true })
            for (double fc : { 100.0, 1000.0, 5000.0 })
                for (double ratio : { 0.25, 0.5, 1.0, 2.0, 4.0 })
                {
                    const double f = fc * ratio;
                    const double measured = measuredGainDb (f, fs, [&] (juce::AudioBuffer<float>& b) {
                        if (highPass)
                            fx::highPass (b, fs, (float) fc, steep);
                        else
                            fx::lowPass (b, fs, (float) fc, steep);
                    });
                    const double expected = butterworthDb (f, fc, fs, highPass, steep ? 2 : 1);
                    // The tolerance grows with the attenuation: a steep low-pass two octaves above
                    // a 100 Hz cutoff expects about -48.2 dB and may miss by about 0.15 dB.
                    EXPECT_NEAR (measured, expected, 0.05 + std::abs (expected) * 0.002)
                        << (highPass ? "high" : "low") << "-pass " << fc << " Hz at " << f << " Hz, steep " << steep;
                }
}

TEST (Filters, CutoffIsHeldBetweenTenHertzAndNearNyquist)
{
    // Filters two copies of the same noise with cutoffs a and b. Identical output means both
    // requests ended up at the same effective cutoff.
    auto same = [] (float a, float b, double fs, bool high) {
        auto x = fxtest::noise (0.5, 4000, 1, 5);
        auto y = x;
        if (high)
        {
            fx::highPass (x, fs, a, true);
            fx::highPass (y, fs, b, true);
        }
        else
        {
            fx::lowPass (x, fs, a, false);
            fx::lowPass (y, fs, b, false);
        }
        for (int i = 0; i < x.getNumSamples(); ++i)
            if (x.getSample (0, i) != y.getSample (0, i))
                return false;
        return true;
    };
    EXPECT_TRUE (same (5.0f, 10.0f, 48000.0, true));
    // 30 kHz lies above Nyquist, so it must be held at 0.45 x the rate, here 21600 Hz.
    EXPECT_TRUE (same (30000.0f, 0.45f * 48000.0f, 48000.0, false));
    EXPECT_TRUE (same (std::nanf (""), 10.0f, 48000.0, true));   // not a number reads as 0, then 10 Hz
    // Two cutoffs inside the allowed range must differ, otherwise a filter that ignored its cutoff
    // would pass the checks above.
    EXPECT_FALSE (same (20.0f, 10.0f, 48000.0, true));
}

TEST (GraphicEq, PresetsAndBands)
{
    const auto& presets = fx::eqPresets();
    ASSERT_EQ (presets.size(), 7u);
    const char* names[] = { "Flat", "Phone call clean-up", "Voice presence", "Reduce boom / rumble",
                            "Soften harsh line", "Telephone effect", "Radio warmth" };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (std::string (presets[i].name), names[i]);
    EXPECT_EQ (presets[1].gains, (std::array<float, 10> { -12, -9, -4, -1, 0, 1, 3, 3, 0, -3 }));
    EXPECT_EQ (presets[5].gains, (std::array<float, 10> { -15, -15, -12, -3, 2, 3, 2, -6, -15, -15 }));
    // Each call must return the same table, not a fresh copy, so a reference to it stays usable.
    EXPECT_EQ (&fx::eqPresets(), &presets);
    EXPECT_EQ (fx::eqBandFrequencies()[0], 31.5f);
    EXPECT_EQ (fx::eqBandFrequencies()[9], 16000.0f);

    // Bands at or above 0.45 x the rate sit out.
    EXPECT_TRUE (fx::eqBandIsActive (22050.0, 8, 3.0f));
    // The limit is 9922.5 Hz at this rate and 7200 Hz at 16 kHz. Band 8 lies between the two, so
    // it is active here and sits out there.
    EXPECT_FALSE (fx::eqBandIsActive (22050.0, 9, 3.0f));
    EXPECT_FALSE (fx::eqBandIsActive (16000.0, 8, 3.0f));
    EXPECT_TRUE (fx::eqBandIsActive (16000.0, 7, 3.0f));
    EXPECT_FALSE (fx::eqBandIsActive (48000.0, 3, 0.04f));
    // The gain's size decides, not its sign: 0.05 dB of cut already counts, 0.04 dB of boost does
    // not.
    EXPECT_TRUE (fx::eqBandIsActive (48000.0, 3, -0.05f));
}

TEST (GraphicEq, EachBandLiftsItsCentreByItsGain)
{
    const double fs = 48000.0;
    for (int band : { 0, 3, 5, 8, 9 })
        for (float gain : { 6.0f, -9.0f })
        {
            std::array<float, 10> gains {};
            // The other nine bands stay at 0 dB and sit out, so the reading belongs to this band
            // alone.
            gains[(size_t) band] = gain;
            const double f = fx::eqBandFrequencies()[(size_t) band];
            const double measured = measuredGainDb (f, fs, [&] (juce::AudioBuffer<float>& b) { fx::graphicEq (b, fs, gains); });
            EXPECT_NEAR (measured, gain, 0.1) << band;
        }

    // Bands cascade: between two bands, their gains in dB add up.
    std::array<float, 10> lower {}, upper {}, both {};
    lower[5] = both[5] = 6.0f;
    upper[6] = both[6] = 6.0f;
    // 1414 Hz is about the geometric mean of 1000 and 2000 Hz, halfway between bands 5 and 6 on a
    // log scale.
    auto at1414 = [&] (const std::array<float, 10>& gains) {
        return measuredGainDb (1414.0, fs, [&] (juce::AudioBuffer<float>& b) { fx::graphicEq (b, fs, gains); });
    };
    EXPECT_NEAR (at1414 (both), at1414 (lower) + at1414 (upper), 0.02);
    // Guards the sum above, which would also hold if neither band reached this frequency.
    EXPECT_GT (at1414 (lower), 2.0);
}

TEST (GraphicEq, FlatAndTinyGainsChangeNothingAndBadGainsStayFinite)
{
    const auto original = fxtest::noise (0.5, 8000, 2, 9);
    const auto unchanged = [&] (const std::array<float, 10>& gains, double fs) {
        auto buffer = original;
        fx::graphicEq (buffer, fs, gains);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (buffer.getSample (c, i) != original.getSample (c, i))
                    return false;
        return true;
    };
    EXPECT_TRUE (unchanged (fx::eqPresets()[0].gains, 48000.0));
    EXPECT_TRUE (unchanged ({ 0.04f, -0.04f, 0.04f, 0, 0, 0, 0, 0, 0, 0.04f }, 48000.0));
    // A gain that is not finite must act as 0 dB rather than spread into the samples.
    EXPECT_TRUE (unchanged ({ std::nanf (""), std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 0, 0, 0, 0 }, 48000.0));
    EXPECT_TRUE (unchanged ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 12.0f }, 22050.0));   // 16 kHz band out at 22.05 kHz
    // The same 12 dB one band lower is still active at this rate, which shows that the line above
    // passes because of the band limit.
    EXPECT_FALSE (unchanged ({ 0, 0, 0, 0, 0, 0, 0, 0, 12.0f, 0 }, 22050.0));

    // The framework's peak formula turns a gain factor of 0 into NaN; extreme gains are held.
    auto buffer = original;
    // JUCE's Decibels::decibelsToGain returns 0 at -100 dB and below by default, which three of
    // these gains reach, while 1e30 dB would overflow a float factor.
    fx::graphicEq (buffer, 48000.0, { -200, -1e30f, 200, 1e30f, -100, 0, 0, 0, 0, 0 });
    EXPECT_TRUE (fxtest::allFinite (buffer));
}
