#include "fx/VoiceAnalysis.h"
#include "SineBursts.h"

#include <gtest/gtest.h>

namespace
{
/** Spectrum with the given speech levels, and noise `gap` dB under them. */
fx::VoiceSpectrum spectrumOf (const std::array<float, 10>& speech, float gap)
{
    fx::VoiceSpectrum s;
    s.valid = true;
    s.speechDb = speech;
    for (size_t b = 0; b < 10; ++b)
        s.noiseDb[b] = speech[b] - gap;
    return s;
}

const std::array<float, 10> target { -30, -20, 2, 6, 5, -1, -4, -5, -5, -16 };
} // namespace

TEST (VoiceSpectrum, TooShortOrTooLittleSpeechIsInvalid)
{
    EXPECT_FALSE (fx::analyseVoiceSpectrum (fxtest::noise (0.3, 4095), 48000.0).valid);
    EXPECT_FALSE (fx::analyseVoiceSpectrum (fxtest::noise (0.3, 8191), 96000.0).valid);
    // 4096 samples are long enough to look at but hold only five frames.
    EXPECT_FALSE (fx::analyseVoiceSpectrum (fxtest::noise (0.3, 4096), 48000.0).valid);
    EXPECT_TRUE (fx::analyseVoiceSpectrum (fxtest::noise (0.3, 48000), 48000.0).valid);

    const auto invalid = fx::analyseVoiceSpectrum (fxtest::noise (0.3, 1000), 48000.0);
    for (size_t b = 0; b < 10; ++b)
        EXPECT_EQ (invalid.speechDb[b], 0.0f);
}

TEST (VoiceSpectrum, WhiteNoiseRisesThreeDecibelsAnOctave)
{
    const auto s = fx::analyseVoiceSpectrum (fxtest::noise (0.3, 48000 * 3, 1, 17), 48000.0);
    ASSERT_TRUE (s.valid);
    // Equal power per bin: an octave band holds twice the bins of the one below.
    for (size_t b = 4; b < 9; ++b)
        EXPECT_NEAR (s.speechDb[b + 1] - s.speechDb[b], 3.0, 0.5) << b;
    EXPECT_NEAR ((s.speechDb[4] + s.speechDb[5] + s.speechDb[6]) / 3.0f, 0.0f, 1e-3);
    // Steady noise: the quietest tenth of frames sits a little under the mean (less so in the
    // wide bands, whose many bins vary less from frame to frame).
    for (size_t b = 4; b < 10; ++b)
    {
        EXPECT_LT (s.noiseDb[b], s.speechDb[b]) << b;
        EXPECT_GT (s.noiseDb[b], s.speechDb[b] - 3.0f) << b;
    }
    EXPECT_GT (s.noiseDb[9], s.speechDb[9] - 0.5f);
}

TEST (VoiceSpectrum, BandsAboveHalfTheRateHaveNoBins)
{
    const auto s = fx::analyseVoiceSpectrum (fxtest::noise (0.3, 16000 * 3, 1), 16000.0);
    ASSERT_TRUE (s.valid);
    EXPECT_LT (s.speechDb[9], -250.0f);
    EXPECT_GT (s.speechDb[8], -250.0f); // 8 kHz: its lower half lies below 8 kHz
}

TEST (VoiceSpectrum, ActiveFramesFollowTheLoudLevel)
{
    // A loud 2 kHz tone for 1 s between 4 s of quiet 250 Hz tone 40 dB down: the speech
    // spectrum is the loud tone's, the noise floor the quiet one's.
    auto buffer = fxtest::sineSegments ({ { -200, 0.1 } }, 1000.0, 48000.0, 1);
    buffer.setSize (1, 48000 * 5);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const bool loud = i >= 48000 * 2 && i < 48000 * 3;
        const double t = i / 48000.0;
        buffer.setSample (0, i, (float) (loud ? 0.5 * std::sin (juce::MathConstants<double>::twoPi * 2000.0 * t)
                                              : 0.005 * std::sin (juce::MathConstants<double>::twoPi * 250.0 * t)));
    }
    const auto s = fx::analyseVoiceSpectrum (buffer, 48000.0);
    ASSERT_TRUE (s.valid);
    EXPECT_GT (s.speechDb[6], s.speechDb[3] + 20.0f);
    EXPECT_GT (s.noiseDb[3], s.noiseDb[6] + 20.0f);
}

TEST (ToneEqSolver, LimitsOnBoostAndCut)
{
    // A flat voice with a clean floor: low bands only cut, high bands boosted by the headroom.
    const auto flat = spectrumOf ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 40.0f);
    const auto gains = fx::solveToneEq (flat, {});
    EXPECT_EQ (gains[0], -12.0f);   // wants -30, cut at most 12
    EXPECT_EQ (gains[1], -12.0f);
    EXPECT_EQ (gains[2], 0.0f);     // wants +2, never boosted
    EXPECT_EQ (gains[3], 6.0f);     // headroom (40 - 10) / 2 = 15, held to 8; wants 6
    EXPECT_EQ (gains[5], -1.0f);
    EXPECT_EQ (gains[7], -5.0f);
    EXPECT_EQ (gains[9], -6.0f);    // the top three bands cut at most 6

    // A floor less than 10 dB under the speech allows no boost at all, only cuts.
    const auto noisy = fx::solveToneEq (spectrumOf ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 9.0f), {});
    EXPECT_EQ (noisy[3], 0.0f);
    EXPECT_EQ (noisy[5], -1.0f);

    // The boost fades out as the wanted boost grows from 12 to 24 dB.
    struct Case { float speech; float expected; };
    for (const auto& c : { Case { target[4] - 12.0f, 8.0f },    // wants 12: full 8 dB headroom
                           Case { target[4] - 18.0f, 4.0f },    // wants 18: half of it
                           Case { target[4] - 24.0f, 0.0f },    // wants 24: none
                           Case { target[4] - 30.0f, 0.0f } })
    {
        std::array<float, 10> speech {};
        speech[4] = c.speech;
        auto s = spectrumOf (speech, 0.0f);
        s.noiseDb[4] = c.speech - 40.0f;
        EXPECT_FLOAT_EQ (fx::solveToneEq (s, {})[4], c.expected) << c.speech;
    }
}

TEST (ToneEqSolver, SecondPassAsksOnlyForTheRest)
{
    const auto voice = spectrumOf ({ -10, -10, 0, 2, 0, 0, -8, -9, -2, -30 }, 30.0f);
    const auto first = fx::solveToneEq (voice, {});

    // After applying the first answer, the voice has moved by it; asking again returns what is
    // still wanted, and the total stays within the same limits.
    auto moved = voice;
    for (size_t b = 0; b < 10; ++b)
        moved.speechDb[b] += first[b];
    const auto second = fx::solveToneEq (moved, first);
    for (size_t b = 0; b < 10; ++b)
    {
        EXPECT_NEAR (second[b], 0.0f, 1e-5f) << b;
        EXPECT_LE (first[b] + second[b], b < 3 ? 0.0f : 8.0f);
        EXPECT_GE (first[b] + second[b], b < 7 ? -12.0f : -6.0f);
    }

    // Applied gains beyond the limits are pulled back.
    std::array<float, 10> tooMuch {};
    tooMuch.fill (-20.0f);
    const auto back = fx::solveToneEq (voice, tooMuch);
    for (size_t b = 0; b < 10; ++b)
        EXPECT_GE (tooMuch[b] + back[b], b < 7 ? -12.0f : -6.0f);
}
