// The batch chain streamed block by block against the chain on a buffer.
#include "tests/effects/BlockRunnerFixtures.h"

#include "effects/BatchSteps.h"
#include "fx/GraphicEq.h"

#include <gtest/gtest.h>

using namespace block_test;

// Runs each chain twice over the same stretch, once on a buffer as the reference and once through
// the layout in blocks, and compares samples and note.
TEST (BatchSteps, StepsThatStreamGiveTheBufferChainsSamplesAndNote)
{
    struct Case
    {
        const char* name;
        int eqPreset;
        double lufs;
    };
    // A preset of -1 and a target of 0.0 mean that the step is off.
    const Case cases[] = {
        { "no step", -1, 0.0 },
        { "an EQ preset", 1, 0.0 },
        { "a loudness target the ceiling holds back", -1, -9.0 },
        { "an EQ preset, then a loudness target", 0, -16.0 },
    };
    // The cases use presets 0 and 1, so both must exist.
    ASSERT_GT (fx::eqPresets().size(), 1u);

    for (const auto& r : ranges)
    {
        if (r.mask != (r.channels == 1 ? 1 : 3))
            continue; // the chain works on every channel

        const auto layout = piecewiseLayout (r.channels);
        // An end of 0 or less stands for the end of the layout.
        const auto end = r.end > 0 ? r.end : layout->totalLength;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (r.name) + ", " + c.name);
            BatchSteps steps;
            steps.eqPreset = c.eqPreset;
            steps.lufs = c.lufs;
            ASSERT_TRUE (steps.streamsInBlocks());

            const BlockRange range { layout, r.start, end, r.mask, rate };
            auto expected = readRange (range);
            juce::String error, expectedNote;
            ASSERT_TRUE (BatchSteps::apply (expected, rate, steps, error, {}, &expectedNote)) << error;

            // audio and start go in as the source and come back naming the result, so the result
            // is read from the new start over the old length.
            LayoutPtr audio = layout;
            juce::int64 start = r.start;
            // A marker text: without a loudness target the call must leave the note as it was.
            juce::String note = "untouched";
            std::vector<float> reports;
            ASSERT_TRUE (BatchSteps::applyInBlocks (audio, start, end - r.start, rate, steps, error,
                                                    [&] (float f) { reports.push_back (f); return true; }, &note)) << error;
            EXPECT_EQ (note, c.lufs != 0.0 ? expectedNote : juce::String ("untouched"));
            // Progress may not run backwards; the small margin absorbs float rounding.
            for (size_t k = 1; k < reports.size(); ++k)
                EXPECT_GE (reports[k], reports[k - 1] - 1.0e-6f) << "progress at report " << k;
            ASSERT_FALSE (reports.empty());
            EXPECT_EQ (reports.back(), 1.0f);

            const BlockRange result { audio, start, start + range.getLength(), r.mask, rate };
            const auto got = readRange (result);
            for (int ch = 0; ch < got.getNumChannels(); ++ch)
                EXPECT_EQ (std::memcmp (got.getReadPointer (ch), expected.getReadPointer (ch),
                                        sizeof (float) * (size_t) got.getNumSamples()), 0) << "channel " << ch;
        }
    }
}

TEST (BatchSteps, AStreamedChainCancelledAnywhereKeepsNothingAndSaysNothing)
{
    const auto layout = piecewiseLayout (2);
    BatchSteps steps;
    steps.eqPreset = 0;
    steps.lufs = -16.0;

    for (int stopAt : { 1, 2, 5, 12 })
    {
        SCOPED_TRACE (stopAt);
        LayoutPtr audio = layout;
        juce::int64 start = 0;
        juce::String error;
        // With stopAt at 2 the first report gets true and the second false. That calls ends equal
        // to stopAt proves two things: the chain reports at least that often, and it makes no
        // further report after a refusal.
        int calls = 0;
        EXPECT_FALSE (BatchSteps::applyInBlocks (audio, start, layout->totalLength, rate, steps, error,
                                                 [&] (float) { return ++calls < stopAt; }));
        // An empty error together with false is how a cancel differs from a failure.
        EXPECT_TRUE (error.isEmpty());
        EXPECT_EQ (calls, stopAt);
    }
}
