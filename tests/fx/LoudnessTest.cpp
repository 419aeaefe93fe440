#include "fx/Loudness.h"
#include "SineBursts.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using fxtest::offPeakSine;
using fxtest::sine;
using fxtest::sineSegments;

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();

/** The crest of the parabola through a, b, c, where |b| is the largest of the three. */
double parabolaCrest (double a, double b, double c)
{
    const double sign = b < 0 ? -1.0 : 1.0;
    a *= sign;
    b *= sign;
    c *= sign;
    const double curve = a - 2.0 * b + c;
    return curve < 0 ? b - (a - c) * (a - c) / (8.0 * curve) : b;
}

/** The true peak as the framework's own 4x oversampler sees it, block by block, each local
    maximum of the up-sampled magnitude raised to the crest of the parabola through it and its
    two neighbours. */
double oversamplerTruePeak (const juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    const int length = buffer.getNumSamples();
    juce::dsp::Oversampling<float> oversampler ((size_t) channels, 2,
                                                juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampler.initProcessing (4096);
    juce::AudioBuffer<float> scratch (channels, 4096);
    std::vector<std::vector<float>> up ((size_t) channels);
    for (int start = 0; start < length + 4096; start += 4096)
    {
        scratch.clear();
        const int count = std::min (4096, length - start);
        for (int c = 0; c < channels && count > 0; ++c)
            scratch.copyFrom (c, 0, buffer, c, start, count);
        const juce::dsp::AudioBlock<const float> in (scratch.getArrayOfReadPointers(), (size_t) channels, 4096);
        const auto block = oversampler.processSamplesUp (in);
        for (size_t c = 0; c < block.getNumChannels(); ++c)
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                up[c].push_back (block.getSample ((int) c, (int) i));
    }

    double peak = 0.0;
    for (const auto& v : up)
        for (size_t i = 0; i < v.size(); ++i)
        {
            const double size = std::abs (v[i]);
            peak = std::max (peak, size);
            if (i > 0 && i + 1 < v.size() && size >= std::abs (v[i - 1]) && size >= std::abs (v[i + 1]))
                peak = std::max (peak, parabolaCrest (v[i - 1], v[i], v[i + 1]));
        }
    return 20.0 * std::log10 (peak);
}

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

/** The reference true peak of a channel in dB: the largest magnitude of the signal interpolated
    at 32 points a sample by a sinc 2 x 48 samples long under a Kaiser window (beta 8), the
    samples outside the channel taken as silence. */
double interpolatedPeakDb (const float* x, int n)
{
    constexpr int factor = 32, half = 48;
    constexpr double beta = 8.0;
    std::vector<double> kernel ((size_t) (factor * 2 * half));
    for (int p = 0; p < factor; ++p)
        for (int j = 0; j < 2 * half; ++j)
        {
            const double d = (double) p / factor + half - 1 - j; // from sample m - half + 1 + j to m + p / factor
            const double r = d / half;
            const double window = std::abs (r) < 1.0 ? besselI0 (beta * std::sqrt (1.0 - r * r)) / besselI0 (beta) : 0.0;
            const double pd = juce::MathConstants<double>::pi * d;
            kernel[(size_t) (p * 2 * half + j)] = window * (d == 0.0 ? 1.0 : std::sin (pd) / pd);
        }

    double peak = 0.0;
    for (int m = -half; m < n + half; ++m)
        for (int p = 0; p < factor; ++p)
        {
            double sum = 0.0;
            const double* k = kernel.data() + p * 2 * half;
            for (int j = std::max (0, half - 1 - m); j < 2 * half && m - half + 1 + j < n; ++j)
                sum += (double) x[m - half + 1 + j] * k[j];
            peak = std::max (peak, std::abs (sum));
        }
    return 20.0 * std::log10 (peak);
}
} // namespace

// EBU Tech 3341 minimum requirements, signals built from their descriptions: stereo 1 kHz
// sines at the stated levels, each reading within +-0.1 LU.
TEST (Loudness, Tech3341LevelCases)
{
    struct Case { const char* name; std::vector<std::pair<double, double>> segments; double integrated; };
    const std::vector<Case> cases {
        { "1: -23 dBFS, 20 s", { { -23, 20 } }, -23 },
        { "2: -33 dBFS, 20 s", { { -33, 20 } }, -33 },
        { "3: -36/-23/-36", { { -36, 10 }, { -23, 60 }, { -36, 10 } }, -23 },
        { "4: -72/-36/-23/-36/-72", { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } }, -23 },
        { "5: -26/-20/-26", { { -26, 20 }, { -20, 20.1 }, { -26, 20 } }, -23 },
    };
    for (const auto& c : cases)
    {
        const auto result = fx::measureLoudness (sineSegments (c.segments), 48000.0);
        EXPECT_NEAR (result.integratedLufs, c.integrated, 0.1) << c.name;
    }

    // Cases 1 and 2 also hold the momentary and short-term readings.
    for (double level : { -23.0, -33.0 })
    {
        const auto result = fx::measureLoudness (sine (level, 20), 48000.0);
        EXPECT_NEAR (result.momentaryMaxLufs, level, 0.1);
        EXPECT_NEAR (result.shortTermMaxLufs, level, 0.1);
        EXPECT_NEAR (result.samplePeakDbfs, level, 0.01);
    }
}

TEST (Loudness, Tech3341ShortTermAndMomentaryCases)
{
    // 9: 1.34 s at -20 and 1.66 s at -30 dBFS repeated: every 3 s window reads -23.
    std::vector<std::pair<double, double>> shortTerm;
    for (int i = 0; i < 5; ++i)
        shortTerm.insert (shortTerm.end(), { { -20, 1.34 }, { -30, 1.66 } });
    EXPECT_NEAR (fx::measureLoudness (sineSegments (shortTerm), 48000.0).shortTermMaxLufs, -23.0, 0.1);

    // 12: 0.18 s at -20 and 0.22 s at -30 dBFS repeated: every 400 ms window reads -23.
    std::vector<std::pair<double, double>> momentary;
    for (int i = 0; i < 25; ++i)
        momentary.insert (momentary.end(), { { -20, 0.18 }, { -30, 0.22 } });
    EXPECT_NEAR (fx::measureLoudness (sineSegments (momentary), 48000.0).momentaryMaxLufs, -23.0, 0.1);

    // 10 and 13: a burst at -23 dBFS amid silence, at offsets off the 100 ms block grid. The
    // bursts run a little longer than the window (3.2 s, 0.5 s), so a window that steps in
    // 100 ms still falls wholly inside one.
    for (double offset : { 0.0, 0.05, 0.11 })
    {
        const auto st = fx::measureLoudness (sineSegments ({ { -200, 1 + offset }, { -23, 3.2 }, { -200, 2 } }), 48000.0);
        EXPECT_NEAR (st.shortTermMaxLufs, -23.0, 0.1) << offset;
        const auto m = fx::measureLoudness (sineSegments ({ { -200, 1 + offset }, { -23, 0.5 }, { -200, 1 } }), 48000.0);
        EXPECT_NEAR (m.momentaryMaxLufs, -23.0, 0.1) << offset;
    }
}

// EBU Tech 3342: loudness range of stereo 1 kHz sines in 20 s steps, within +-1 LU.
TEST (Loudness, Tech3342RangeCases)
{
    struct Case { std::vector<std::pair<double, double>> segments; double range; };
    const std::vector<Case> cases {
        { { { -20, 20 }, { -30, 20 } }, 10 },
        { { { -20, 20 }, { -15, 20 } }, 5 },
        { { { -40, 20 }, { -20, 20 } }, 20 },
        { { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }, 15 },
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR (fx::measureLoudness (sineSegments (cases[i].segments), 48000.0).loudnessRangeLu,
                     cases[i].range, 1.0) << "case " << i + 1;
}

// True-peak cases in the manner of EBU Tech 3341: sines near the top of the band sampled off
// their crests, whose true peak the samples understate; tolerance +0.2 / -0.4 dB.
TEST (Loudness, Tech3341TruePeakCases)
{
    struct Case { double truePeak; int divisor; double phase; };
    const std::vector<Case> cases {
        { -6.0, 4, 45.0 },  // fs/4: samples 3 dB under the crest
        { -6.0, 6, 0.0 },   // fs/6: samples 1.2 dB under
        { -6.0, 8, 22.5 },  // fs/8: samples 0.7 dB under
        { 3.0, 4, 45.0 },   // every sample at 0 dBFS, the wave itself at +3 dBTP
        { 0.0, 4, 45.0 },
    };
    for (const auto& c : cases)
    {
        const auto buffer = offPeakSine (c.truePeak, c.divisor, c.phase);
        const auto result = fx::measureLoudness (buffer, 48000.0);
        EXPECT_LE (result.truePeakDbtp, c.truePeak + 0.2) << c.divisor << " " << c.phase;
        EXPECT_GE (result.truePeakDbtp, c.truePeak - 0.4) << c.divisor << " " << c.phase;
        EXPECT_LT (result.samplePeakDbfs, result.truePeakDbtp - 0.5);
    }
}

TEST (Loudness, TruePeakEqualsTheFrameworkOversampler)
{
    juce::Random random (7);
    for (int length : { 1, 1000, 4095, 4096, 4097, 20000 })
    {
        juce::AudioBuffer<float> buffer (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, (i % 5 < 2 ? 1.0f : -1.0f) * random.nextFloat());
        EXPECT_NEAR (fx::measureTruePeak (buffer), oversamplerTruePeak (buffer), 1e-4) << length;
    }

    // A short burst near the top of the band, its crest moved across the end of the first
    // 4096-sample block (the filters delay it by 36 samples) in steps of 1/16 sample, so that
    // it falls at every distance from the 4x points on either side of the block's last one.
    for (int step = 0; step < 16 * 8; ++step)
    {
        const double centre = 4096.0 - 42.0 + step / 16.0;
        juce::AudioBuffer<float> buffer (1, 8192);
        for (int i = 0; i < 8192; ++i)
        {
            const double t = i - centre;
            const double envelope = std::abs (t) < 12.0 ? 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * t / 12.0) : 0.0;
            buffer.setSample (0, i, (float) (0.8 * envelope * std::cos (juce::MathConstants<double>::twoPi * 0.4 * t)));
        }
        EXPECT_NEAR (fx::measureTruePeak (buffer), oversamplerTruePeak (buffer), 1e-4) << centre;
    }
}

// The four true-peak tones of EBU Tech 3341 (tolerance there +0.2 / -0.4 dB) read within
// 0.1 dB of -6.0 dBTP.
TEST (Loudness, Tech3341TruePeakTonesReadTheirLevel)
{
    for (const auto& tone : fxtest::tech3341TruePeakTones())
    {
        const auto result = fx::measureLoudness (offPeakSine (-6.0, tone.divisor, tone.phaseDegrees), 48000.0);
        EXPECT_NEAR (result.truePeakDbtp, -6.0, 0.1) << "fs/" << tone.divisor << " at " << tone.phaseDegrees;
    }
}

// Against the peak of a long interpolator, across the band and the phase, at 44.1 and 48 kHz:
// tones that fade in and out, whose crests fall anywhere between the 4x points, and tones
// switched on and off at full level, whose steps overshoot between the samples (by up to
// 0.9 dB here) on both measures alike. The meter's band ends at 0.45 of the rate, so the
// steps, which spread up to the rate's half, are tried up to 0.42.
TEST (Loudness, TruePeakFollowsALongInterpolatorAcrossTheBand)
{
    constexpr int length = 1024, fade = 256;
    for (double rate : { 44100.0, 48000.0 })
        for (double frequency : { 1000.0, 3000.0, 5000.0, 8000.0, 10000.0, 12000.0, 14000.0, 16000.0, 18000.0, 20000.0 })
            for (double phase : { 0.0, 20.0, 45.0, 70.0 })
                for (bool faded : { true, false })
                {
                    if (! faded && frequency > 0.42 * rate)
                        continue;
                    juce::AudioBuffer<float> buffer (1, length);
                    for (int i = 0; i < length; ++i)
                    {
                        const int edge = std::min (i, length - 1 - i);
                        const double ramp = ! faded || edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * edge / fade);
                        const double angle = juce::MathConstants<double>::twoPi * frequency * i / rate + juce::degreesToRadians (phase);
                        buffer.setSample (0, i, (float) (0.5 * ramp * std::sin (angle)));
                    }
                    EXPECT_NEAR (fx::measureTruePeak (buffer), interpolatedPeakDb (buffer.getReadPointer (0), length), 0.15)
                        << rate << " Hz: " << frequency << " Hz at " << phase << (faded ? ", faded" : ", switched");
                }
}

TEST (Loudness, EmptyShortAndSilentBuffers)
{
    const auto expectEmpty = [] (const fx::Loudness& l) {
        EXPECT_EQ (l.integratedLufs, -inf);
        EXPECT_EQ (l.momentaryMaxLufs, -inf);
        EXPECT_EQ (l.shortTermMaxLufs, -inf);
        EXPECT_EQ (l.loudnessRangeLu, 0.0);
        EXPECT_EQ (l.truePeakDbtp, -200.0);
        EXPECT_EQ (l.samplePeakDbfs, -200.0);
    };
    expectEmpty (fx::measureLoudness (juce::AudioBuffer<float> (0, 0), 48000.0));
    expectEmpty (fx::measureLoudness (juce::AudioBuffer<float> (2, 0), 48000.0));

    // 300 ms: no 400 ms window, but both peaks are measured.
    const auto shortOne = fx::measureLoudness (sine (-10, 0.3), 48000.0);
    EXPECT_EQ (shortOne.integratedLufs, -inf);
    EXPECT_EQ (shortOne.momentaryMaxLufs, -inf);
    EXPECT_NEAR (shortOne.samplePeakDbfs, -10.0, 0.01);
    EXPECT_NEAR (shortOne.truePeakDbtp, -10.0, 0.1);

    // 2 s: no 3 s window.
    const auto twoSeconds = fx::measureLoudness (sine (-10, 2), 48000.0);
    EXPECT_NEAR (twoSeconds.integratedLufs, -10.0, 0.1);
    EXPECT_EQ (twoSeconds.shortTermMaxLufs, -inf);
    EXPECT_EQ (twoSeconds.loudnessRangeLu, 0.0);

    // Digital silence, and a buffer flagged clear.
    juce::AudioBuffer<float> silence (2, 48000 * 4);
    silence.clear();
    const auto quiet = fx::measureLoudness (silence, 48000.0);
    EXPECT_EQ (quiet.integratedLufs, -inf);
    EXPECT_EQ (quiet.samplePeakDbfs, -200.0);
    EXPECT_EQ (quiet.truePeakDbtp, -200.0);
    const auto untouched = fx::normalizeLoudness (silence, 48000.0, -16.0, -1.0);
    EXPECT_EQ (untouched.integratedLufs, -inf);
    EXPECT_TRUE (silence.hasBeenCleared());
}

TEST (Loudness, TailAfterTheLastBlockCountsOnlyForPeaks)
{
    // 1 s of -30 dBFS, then a 50 ms burst at -3 dBFS after the last whole 100 ms block.
    auto buffer = sineSegments ({ { -30, 1.0 }, { -3, 0.05 } });
    const auto result = fx::measureLoudness (buffer, 48000.0);
    EXPECT_NEAR (result.integratedLufs, -30.0, 0.1);
    EXPECT_NEAR (result.momentaryMaxLufs, -30.0, 0.1);
    EXPECT_NEAR (result.samplePeakDbfs, -3.0, 0.05);
    EXPECT_GT (result.truePeakDbtp, -3.1);
}

TEST (Loudness, GatesAreStrict)
{
    // One 3 s window above the gates gives no range.
    EXPECT_EQ (fx::measureLoudness (sine (-20, 3.0), 48000.0).loudnessRangeLu, 0.0);

    // Programme at -75 LUFS lies wholly under the absolute gate.
    EXPECT_EQ (fx::measureLoudness (sine (-75, 5.0), 48000.0).integratedLufs, -inf);

    // A quiet passage more than 10 LU under the rest is left out of the integrated value.
    const auto gated = fx::measureLoudness (sineSegments ({ { -20, 10 }, { -40, 10 } }), 48000.0);
    EXPECT_NEAR (gated.integratedLufs, -20.0, 0.1);
}

TEST (Loudness, ProgressRunsToTheEndAndCancelGivesTheEmptyMeasurement)
{
    const auto buffer = sine (-20, 60.0); // 600 blocks: progress at blocks 0, 256, 512 per channel
    std::vector<float> seen;
    const auto full = fx::measureLoudness (buffer, 48000.0, [&] (float f) { seen.push_back (f); return true; });
    ASSERT_FALSE (seen.empty());
    EXPECT_EQ (seen.front(), 0.0f);
    EXPECT_EQ (seen.back(), 1.0f);
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    EXPECT_NEAR (seen[seen.size() - 2], 0.6f, 1e-6);
    EXPECT_NEAR (full.integratedLufs, -20.0, 0.1);

    const auto cancelled = fx::measureLoudness (buffer, 48000.0, [] (float f) { return f < 0.3f; });
    EXPECT_EQ (cancelled.integratedLufs, -inf);
    EXPECT_EQ (cancelled.samplePeakDbfs, -200.0);

    const auto noTruePeak = fx::measureLoudness (buffer, 48000.0, [] (float f) { return f < 0.55f; });
    EXPECT_NEAR (noTruePeak.integratedLufs, -20.0, 0.1);
    EXPECT_EQ (noTruePeak.truePeakDbtp, -200.0);

    auto copy = buffer;
    const auto notNormalised = fx::normalizeLoudness (copy, 48000.0, -16.0, -1.0, [] (float) { return false; });
    EXPECT_EQ (notNormalised.integratedLufs, -inf);
    EXPECT_EQ (copy.getSample (0, 1000), buffer.getSample (0, 1000));
}

TEST (Loudness, NormaliseReachesTheTargetUnderTheCeiling)
{
    juce::AudioBuffer<float> buffer = fxtest::noise (0.05, 48000 * 8);
    const auto result = fx::normalizeLoudness (buffer, 48000.0, -16.0, -1.0);
    EXPECT_NEAR (result.integratedLufs, -16.0, 0.2);
    EXPECT_LE (fx::measureTruePeak (buffer), -1.0 + 0.05);

    // A quiet sine only needs gain: exact, and the peak stays far under the ceiling.
    auto quiet = sine (-40, 5.0);
    const auto quietResult = fx::normalizeLoudness (quiet, 48000.0, -23.0, -1.0);
    EXPECT_NEAR (quietResult.integratedLufs, -23.0, 0.01);
    EXPECT_NEAR (quietResult.samplePeakDbfs, -23.0, 0.02);
}

TEST (Loudness, FullScaleSquareRingsAboveZeroAndNormalisingStopsAfterFourPasses)
{
    juce::AudioBuffer<float> square (2, 48000 * 3);
    for (int i = 0; i < square.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            square.setSample (c, i, (i / 40) % 2 == 0 ? 1.0f : -1.0f);
    const auto before = fx::measureLoudness (square, 48000.0);
    EXPECT_EQ (before.samplePeakDbfs, 0.0);
    EXPECT_GT (before.truePeakDbtp, 0.0);

    // 6 dB louder than it is, under -1 dBTP: only the limiter passes can get there.
    int limiterPasses = 0;
    const auto after = fx::normalizeLoudness (square, 48000.0, before.integratedLufs + 6.0, -1.0, [&] (float f) {
        if (f > 0.45f && f < 0.85f)
            ++limiterPasses;
        return true;
    });
    EXPECT_GE (limiterPasses, 1);
    EXPECT_LE (limiterPasses, 4);
    EXPECT_LE (after.truePeakDbtp, -1.0 + 0.5);
    EXPECT_TRUE (fxtest::allFinite (square));
}

// Values that are not finite read as 0, so no measurement or target puts inf or NaN into audio.
TEST (Loudness, NonFiniteTargetAndCeilingReadAsZero)
{
    for (double bad : { std::nan (""), inf, -inf, juce::String ("1e999").getDoubleValue() })
    {
        auto buffer = sine (-30, 3.0);
        const auto result = fx::normalizeLoudness (buffer, 48000.0, bad, bad);
        EXPECT_TRUE (fxtest::allFinite (buffer)) << bad;
        EXPECT_LE (result.truePeakDbtp, 0.05) << bad;        // ceiling read as 0 dBTP
        EXPECT_GT (result.integratedLufs, -4.0) << bad;       // target read as 0 LUFS
    }

    // An absurd but finite target cannot scale the audio to infinity either.
    auto buffer = sine (-30, 3.0);
    fx::normalizeLoudness (buffer, 48000.0, 1e30, 0.0);
    EXPECT_TRUE (fxtest::allFinite (buffer));
    EXPECT_LE (fxtest::largestMagnitude (buffer), 1.0f);
}

TEST (Loudness, SamplesThatAreNotNumbersCountAsSilence)
{
    // A float file can carry such samples; every writer saves them as 0, and
    // the measurement reads them the same way instead of giving -inf or +inf.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case { const char* name; std::vector<float> values; };
    const Case cases[] = {
        { "NaN", { nan } }, { "+Inf", { infinity } }, { "-Inf", { -infinity } },
        { "all three, both channels", { nan, infinity, -infinity, -nan } },
    };

    for (const auto& c : cases)
    {
        auto bad = sine (-20, 3.0);
        auto zeroed = bad;
        for (size_t k = 0; k < c.values.size(); ++k)
        {
            const int channel = (int) (k % 2), index = 30000 + 7919 * (int) k;
            bad.setSample (channel, index, c.values[k]);
            zeroed.setSample (channel, index, 0.0f);
        }

        const auto measured = fx::measureLoudness (bad, 48000.0);
        const auto expected = fx::measureLoudness (zeroed, 48000.0);
        EXPECT_TRUE (std::isfinite (measured.integratedLufs)) << c.name;
        EXPECT_DOUBLE_EQ (measured.integratedLufs, expected.integratedLufs) << c.name;
        EXPECT_DOUBLE_EQ (measured.momentaryMaxLufs, expected.momentaryMaxLufs) << c.name;
        EXPECT_DOUBLE_EQ (measured.shortTermMaxLufs, expected.shortTermMaxLufs) << c.name;
        EXPECT_DOUBLE_EQ (measured.loudnessRangeLu, expected.loudnessRangeLu) << c.name;
        EXPECT_DOUBLE_EQ (measured.truePeakDbtp, expected.truePeakDbtp) << c.name;
        EXPECT_DOUBLE_EQ (measured.samplePeakDbfs, expected.samplePeakDbfs) << c.name;
        EXPECT_NEAR (measured.samplePeakDbfs, -20.0, 0.01) << c.name;
    }
}
