/*
 * Checks the conversion of a layout, whose audio may lie in several stores, into one new store
 * with a chosen channel count and sample rate. The tests build a layout from generated audio, run
 * convertLayoutToStore and inspect the returned flag, the store and the error text. Equal rates
 * are compared sample by sample with the layout's own reads, while changed rates are judged by
 * length, measured pitch and level. The cancel and disk tests also compare raw file counts, so the
 * source stores must exist before the first count.
 */
#include "DocumentFixtures.h"

#include "document/LayoutConverter.h"
#include "dsp/SincResampler.h"

#include <algorithm>

#include <cmath>

using namespace wavelot::test;

namespace
{
/** A layout of two tagged stores joined, so every conversion crosses a piece
    boundary and the 65536-sample blocks. */
LayoutPtr twoPieceLayout (int channels, int firstLength, int secondLength)
{
    auto a = makeTaggedStore (1, channels, firstLength);
    auto b = makeTaggedStore (20, channels, secondLength);
    return makeLayout ({ { a, 0, firstLength }, { b, 0, secondLength } });
}

std::vector<float> storeChannel (const SampleStore& store, int channel)
{
    std::vector<float> samples ((size_t) store.length);
    store.read (channel, 0, (int) samples.size(), samples.data());
    return samples;
}

std::vector<float> layoutChannel (const Layout& layout, int channel)
{
    std::vector<float> samples ((size_t) layout.totalLength);
    layout.read (channel, 0, (int) samples.size(), samples.data());
    return samples;
}

/** A layout of one store holding a sine of the given frequency. */
LayoutPtr sineLayout (double frequency, double rate, int length)
{
    juce::AudioBuffer<float> buffer (1, length);

    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    auto store = storeFromBuffer (buffer);
    return makeLayout ({ { store, 0, store->length } });
}

/** The frequency of a sine, from its upward zero crossings away from the ends. */
double measuredFrequency (const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (size_t i = x.size() / 10; i + 1 < x.size() * 9 / 10; ++i)
    {
        if (x[i] < 0.0f && x[i + 1] >= 0.0f)
        {
            // Places the crossing on a straight line between the two samples: -0.1 followed by 0.3
            // gives -0.1 / -0.4, a quarter of a sample after i. The divisor can't be zero, since
            // x[i] is below zero and x[i + 1] is not.
            const double at = (double) i + x[i] / (x[i] - x[i + 1]);

            if (first < 0.0)
                first = at;
            else
                ++crossings;

            last = at;
        }
    }

    // The first crossing only starts the span, so crossings counts whole periods: two periods over
    // 88.2 samples at 44100 give 1000 Hz. Fewer than two crossings give 0.
    return crossings > 0 ? rate * crossings / (last - first) : 0.0;
}
} // namespace

TEST (LayoutConverterTest, SameRateCopiesTheSamplesMappedToTheChannelCount)
{
    struct Case { const char* name; int layoutChannels, storeChannels; };
    const Case cases[] = {
        { "stereo kept stereo", 2, 2 },
        { "mono doubled to stereo", 1, 2 },
        { "stereo to mono keeps the left channel", 2, 1 },
        { "mono kept mono", 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = twoPieceLayout (c.layoutChannels, 70000, 3000);
        SampleStorePtr store;
        juce::String error;

        // Rates 0.3 Hz apart must count as equal, which is why length and samples can be compared
        // exactly below.
        ASSERT_TRUE (convertLayoutToStore (*layout, { c.storeChannels, 44100.0, 44100.3 }, store, error)) << error;
        ASSERT_NE (store, nullptr);
        EXPECT_TRUE (error.isEmpty());
        EXPECT_EQ (store->numChannels, c.storeChannels);
        EXPECT_EQ (store->length, layout->totalLength);

        // The expected layout channel is capped at its last one, so both channels of a stereo
        // store made from mono are compared with channel 0.
        for (int ch = 0; ch < c.storeChannels; ++ch)
            EXPECT_EQ (storeChannel (*store, ch), layoutChannel (*layout, std::min (ch, c.layoutChannels - 1)))
                << "channel " << ch;
    }
}

TEST (LayoutConverterTest, ARateChangeKeepsPitchAndGivesTheConvertedLength)
{
    struct Case { double from, to; };
    const Case cases[] = { { 48000.0, 44100.0 }, { 22050.0, 44100.0 }, { 44100.0, 8000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        const int length = (int) c.from * 2; // two seconds, several blocks
        // 1000 Hz stays under half of the lowest target rate, 8000, so the tone can be represented
        // in each case.
        const auto layout = sineLayout (1000.0, c.from, length);
        SampleStorePtr store;
        juce::String error;

        ASSERT_TRUE (convertLayoutToStore (*layout, { 1, c.from, c.to }, store, error)) << error;
        EXPECT_EQ (store->length, SincResampler::importLength (length, c.from, c.to));

        const auto samples = storeChannel (*store, 0);
        EXPECT_NEAR (measuredFrequency (samples, c.to), 1000.0, 1.0);

        float peak = 0.0f;
        for (size_t i = samples.size() / 10; i < samples.size() * 9 / 10; ++i)
            peak = std::max (peak, std::abs (samples[i]));
        EXPECT_NEAR (peak, 0.5f, 0.01f) << "the level survives the conversion";
    }
}

TEST (LayoutConverterTest, ProgressRisesToOneAndACancelLeavesNothingBehind)
{
    const auto layout = twoPieceLayout (2, 150000, 50000);
    const int filesBefore = rawFileCount();

    std::vector<float> seen;
    SampleStorePtr store;
    juce::String error;
    ASSERT_TRUE (convertLayoutToStore (*layout, { 2, 44100.0, 48000.0 }, store, error,
                                       [&seen] (float f) { seen.push_back (f); return true; }));
    ASSERT_FALSE (seen.empty());
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    EXPECT_FLOAT_EQ (seen.back(), 1.0f);
    // The finished store has to be let go, or its files would count as leftovers of the cancelled
    // runs below.
    store = nullptr;

    for (int stopAfter : { 1, 2 })
    {
        SCOPED_TRACE (stopAfter);
        int calls = 0;
        // The callback returns false on call number stopAfter: with 2, the first call finds 1 < 2
        // and goes on, the second finds 2 < 2 false and stops the job.
        ASSERT_FALSE (convertLayoutToStore (*layout, { 2, 44100.0, 48000.0 }, store, error,
                                            [&] (float) { return ++calls < stopAfter; }));
        EXPECT_EQ (store, nullptr);
        EXPECT_EQ (error, "Cancelled");
        EXPECT_EQ (calls, stopAfter) << "the job returns as soon as it is told to stop";
        EXPECT_EQ (rawFileCount(), filesBefore);
    }
}

TEST (LayoutConverterTest, AFullDiskFailsWithAMessageAndLeavesNothingBehind)
{
    const auto layout = twoPieceLayout (2, 150000, 50000);
    const int filesBefore = rawFileCount();

    // The limits stop the job at different points. The largest is just short of the need: 200000
    // stereo samples take 1600000 bytes at 44100 and about 1161000 at 32000.
    for (juce::int64 allowed : { (juce::int64) 0, (juce::int64) 100000, (juce::int64) 1100000 })
    {
        // Equal rates copy and 32000 resamples, so both ways of converting meet the full disk.
        for (double toRate : { 44100.0, 32000.0 })
        {
            SCOPED_TRACE (juce::String (allowed) + " bytes at " + juce::String (toRate));
            ScopedStoreWriteLimit full (allowed);
            SampleStorePtr store;
            juce::String error;

            EXPECT_FALSE (convertLayoutToStore (*layout, { 2, 44100.0, toRate }, store, error));
            EXPECT_EQ (store, nullptr);
            EXPECT_EQ (error, AudioDocument::diskFullMessage);
            EXPECT_EQ (rawFileCount(), filesBefore);
        }
    }
}

TEST (LayoutConverterTest, AnEmptyLayoutGivesAnEmptyStore)
{
    SampleStorePtr store;
    juce::String error;
    // No audio is a success with a store of length 0, not a failure, even though the rates differ.
    ASSERT_TRUE (convertLayoutToStore (*makeLayout ({}), { 2, 44100.0, 48000.0 }, store, error)) << error;
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (store->length, 0);
}
