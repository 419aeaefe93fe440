/*
 * Checks the in-place buffer operations against small hand-computed buffers: gain, peak
 * normalizing, peak level, inversion, reversal, DC removal and fades. Each test builds its input,
 * runs the operation and reads samples back. Results that must be exact, such as silence and fade
 * ends, are compared for equality, the others within a tolerance. Much of the weight lies on edge
 * input: infinite or NaN decibels, silence, denormal peaks and buffers of one or two samples.
 */
#include "fx/BufferOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Each inner list is one channel. The first sets the length, so there must be at least one, and
// all must be equally long: the buffer's memory starts uninitialised and a shorter list would
// leave samples unset.
juce::AudioBuffer<float> bufferOf (std::initializer_list<std::initializer_list<float>> channels)
{
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels.begin()->size());
    int ch = 0;

    for (const auto& values : channels)
    {
        int i = 0;

        for (auto v : values)
            buffer.setSample (ch, i++, v);

        ++ch;
    }

    return buffer;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

// Gains at or below -200 dB must give silence, and infinite or NaN gains count as 0 dB, which
// leaves the samples as they were.
TEST (BufferOps, AmplifyScalesByTheClampedGainAndReadsNonFiniteGainsAsZero)
{
    struct Case { float gainDb; double expectedGain; };
    const Case cases[] = {
        { -6.0f, std::pow (10.0, -6.0 / 20.0) },
        { 0.0f, 1.0 },
        { -199.0f, std::pow (10.0, -9.95) },
        { -200.0f, 0.0 },
        { -1000.0f, 0.0 },
        { 100.0f, 1000.0 }, // limited to +60 dB
        { inf, 1.0 },       // a typed "1e999"
        { -inf, 1.0 },
        { notANumber, 1.0 },
    };

    for (const auto& c : cases)
    {
        auto buffer = bufferOf ({ { 0.5f, -0.25f }, { 0.125f, 0.0f } });
        fx::amplify (buffer, c.gainDb);

        SCOPED_TRACE (c.gainDb);
        EXPECT_TRUE (allFinite (buffer));
        // The tolerance grows with gains above one: at the limit of 1000 the sample 0.5 becomes
        // 500, give or take 0.001.
        EXPECT_NEAR (buffer.getSample (0, 0), 0.5 * c.expectedGain, 1e-6 * std::max (1.0, c.expectedGain));
        EXPECT_NEAR (buffer.getSample (0, 1), -0.25 * c.expectedGain, 1e-6 * std::max (1.0, c.expectedGain));
        EXPECT_NEAR (buffer.getSample (1, 0), 0.125 * c.expectedGain, 1e-6 * std::max (1.0, c.expectedGain));
    }
}

// JUCE marks a cleared buffer with a flag that lets it skip work on silence. Gain, inversion and
// reversal must not drop it.
TEST (BufferOps, OperationsThatSkipClearedBuffersLeaveTheFlag)
{
    juce::AudioBuffer<float> buffer (2, 8);
    buffer.clear();

    fx::amplify (buffer, 12.0f);
    fx::invert (buffer);
    fx::reverse (buffer);
    EXPECT_TRUE (buffer.hasBeenCleared());

    fx::removeDcOffset (buffer);
    EXPECT_FALSE (buffer.hasBeenCleared());
    // With the flag gone, the magnitude comes from the samples themselves, so this shows that they
    // are still zero.
    EXPECT_EQ (buffer.getMagnitude (0, 8), 0.0f);
}

TEST (BufferOps, NormalizeLinkedAndPerChannel)
{
    auto linked = bufferOf ({ { 0.5f, -0.25f }, { 0.125f, 0.0f } });
    // Linked channels share one gain taken from the loudest: the peak 0.5 gives a gain of 2, so
    // 0.125 in the other channel becomes 0.25 and the balance is kept.
    fx::normalizePeak (linked, 0.0f, true);
    EXPECT_FLOAT_EQ (linked.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (linked.getSample (0, 1), -0.5f);
    EXPECT_FLOAT_EQ (linked.getSample (1, 0), 0.25f);

    auto apart = bufferOf ({ { 0.5f, -0.25f }, { 0.125f, 0.0f }, { 0.0f, 0.0f } });
    // Unlinked, each channel with signal reaches the target by its own gain, about 1.002 for the
    // peak 0.5 and 4.01 for 0.125.
    fx::normalizePeak (apart, -6.0f, false);
    const auto target = (float) std::pow (10.0, -6.0 / 20.0);
    EXPECT_FLOAT_EQ (apart.getSample (0, 0), target);
    EXPECT_FLOAT_EQ (apart.getSample (1, 0), target);
    EXPECT_EQ (apart.getSample (2, 0), 0.0f); // a silent channel stays silent, no division by zero
    EXPECT_TRUE (allFinite (apart));
}

TEST (BufferOps, NormalizeEdgeCasesStayFinite)
{
    auto silent = bufferOf ({ { 0.0f, 0.0f } });
    fx::normalizePeak (silent, 0.0f, true);
    EXPECT_EQ (silent.getSample (0, 0), 0.0f);

    auto quiet = bufferOf ({ { 0.5f, -0.25f } });
    // A target of -100 dB must give exact silence, not samples scaled down to 0.00001.
    fx::normalizePeak (quiet, -100.0f, true);
    EXPECT_EQ (quiet.getMagnitude (0, 2), 0.0f);

    // A denormal peak needs a gain beyond the float range; the result is still 0 dBFS.
    auto denormal = bufferOf ({ { 1.0e-44f, -0.5e-44f } });
    fx::normalizePeak (denormal, 0.0f, false);
    EXPECT_TRUE (allFinite (denormal));
    EXPECT_NEAR (denormal.getSample (0, 0), 1.0f, 1e-6f);

    for (auto target : { inf, notANumber, 1.0e30f })
    {
        auto buffer = bufferOf ({ { 0.5f, -0.25f } });
        fx::normalizePeak (buffer, target, true);
        EXPECT_TRUE (allFinite (buffer)) << target;
        // The bound is +60 dB as a factor, 10^(60/20) = 1000, so a huge target must be limited and
        // not merely stay finite.
        EXPECT_LE (buffer.getMagnitude (0, 2), 1000.0f) << target;
    }
}

// Silence, an empty buffer and anything quieter all read as the floor of -200 dB: 1e-30 would be
// -600 dB. Otherwise the largest absolute sample of all channels counts, here -0.5, which is 20 *
// log10 (0.5) = -6.02 dB.
TEST (BufferOps, PeakDb)
{
    EXPECT_EQ (fx::peakDb (juce::AudioBuffer<float>()), -200.0f);
    EXPECT_EQ (fx::peakDb (bufferOf ({ { 0.0f, 0.0f } })), -200.0f);
    EXPECT_NEAR (fx::peakDb (bufferOf ({ { 0.25f, 0.0f }, { 0.0f, -0.5f } })), -6.0206f, 1e-3f);
    EXPECT_EQ (fx::peakDb (bufferOf ({ { 1.0e-30f } })), -200.0f);
}

TEST (BufferOps, InvertReverseAndDcOffset)
{
    auto buffer = bufferOf ({ { 1.0f, 2.0f, 3.0f }, { -1.0f, 0.5f, 0.0f } });
    // A deep copy, so the operations below leave it unchanged.
    const auto original = buffer;

    fx::invert (buffer);
    EXPECT_EQ (buffer.getSample (0, 1), -2.0f);
    EXPECT_EQ (buffer.getSample (1, 0), 1.0f);

    fx::reverse (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), -3.0f);
    EXPECT_EQ (buffer.getSample (1, 2), 1.0f);

    // Both operations undo themselves, so running each a second time must bring back the exact
    // samples.
    fx::reverse (buffer);
    fx::invert (buffer);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (buffer.getSample (0, i), original.getSample (0, i));

    auto constant = bufferOf ({ { 0.3f, 0.3f, 0.3f, 0.3f } });
    fx::removeDcOffset (constant);
    // 0.3 has no exact float form, yet the mean must come out as the very same float for the
    // difference to be zero.
    EXPECT_EQ (constant.getMagnitude (0, 4), 0.0f);

    // The mean is (1.25 + 0.25 + 0.75 - 0.25) / 4 = 0.5, so the ends become 0.75 and -0.75.
    auto offset = bufferOf ({ { 1.25f, 0.25f, 0.75f, -0.25f } });
    fx::removeDcOffset (offset);
    EXPECT_FLOAT_EQ (offset.getSample (0, 0), 0.75f);
    EXPECT_FLOAT_EQ (offset.getSample (0, 3), -0.75f);
}

TEST (BufferOps, FadeCurvesRunFromExactlyZeroToExactlyOne)
{
    struct Case { int curve; float middle; };
    // The middle of three samples lies halfway through the fade, where the sine curve gives sin
    // (pi / 4) = 0.707 and the squared one 0.5 * 0.5 = 0.25.
    const Case cases[] = {
        { fx::fadeLinear, 0.5f },
        { fx::fadeSine, std::sqrt (0.5f) },
        { fx::fadeSquared, 0.25f },
        { fx::fadeCosine, 0.5f },
        { 17, 0.5f }, // unknown curves fade linearly
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.curve);

        juce::AudioBuffer<float> in (2, 3), out (2, 3);
        in.clear(); out.clear();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 3; ++i)
            {
                in.setSample (ch, i, 2.0f);
                out.setSample (ch, i, 2.0f);
            }

        fx::fade (in, true, c.curve);
        fx::fade (out, false, c.curve);

        for (int ch = 0; ch < 2; ++ch)
        {
            // The ends are compared exactly: a fade must touch true silence at one end and leave
            // the sample at the other unchanged.
            EXPECT_EQ (in.getSample (ch, 0), 0.0f);
            EXPECT_NEAR (in.getSample (ch, 1), 2.0f * c.middle, 1e-6f);
            EXPECT_EQ (in.getSample (ch, 2), 2.0f);
            EXPECT_EQ (out.getSample (ch, 0), 2.0f);
            EXPECT_EQ (out.getSample (ch, 2), 0.0f);
        }
    }

    // A single sample is first and last at once, with no distance to divide the position by; a
    // fade-in must leave it as it is.
    auto one = bufferOf ({ { 0.7f } });
    fx::fade (one, true, fx::fadeLinear);
    EXPECT_EQ (one.getSample (0, 0), 0.7f);

    // Two samples are the shortest full fade: only the ends exist, and the sine curve must still
    // reach exactly 0 and 1.
    auto two = bufferOf ({ { 0.7f, 0.7f } });
    fx::fade (two, true, fx::fadeSine);
    EXPECT_EQ (two.getSample (0, 0), 0.0f);
    EXPECT_EQ (two.getSample (0, 1), 0.7f);
}
