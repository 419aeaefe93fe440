// Clean Up Speech as an effect: its labels, how it splits the progress bar
// between deep-filter and studio voice, and what it does without deep-filter.
#include "document/StoreWriter.h"
#include "effects/BlockRunner.h"
#include "effects/CleanUpSpeechEffect.h"
#include "support/CapturedLog.h"
#include "support/DeepFilterStandIn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Speech in outline: in each second 0.7 s of two tones, 180 Hz and a weaker 2500 Hz, then 0.3 s of
// pause. Noise of up to 0.005 runs through both, so the pauses hold noise alone. The fixed seed
// makes calls with the same arguments return the same samples.
juce::AudioBuffer<float> voiceLike (double rate, double seconds)
{
    juce::AudioBuffer<float> buffer (1, (int) (rate * seconds));
    juce::Random random (2);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const float voice = std::fmod (t, 1.0) < 0.7 ? 0.3f * (float) (std::sin (2 * juce::MathConstants<double>::pi * 180 * t)
                                                                        + 0.5 * std::sin (2 * juce::MathConstants<double>::pi * 2500 * t))
                                                     : 0.0f;
        buffer.setSample (0, i, voice + 0.005f * (2.0f * random.nextFloat() - 1.0f));
    }
    return buffer;
}
} // namespace

TEST (CleanUpSpeechEffect, LabelsLimitsAndTheShareOfTheProgressBar)
{
    struct Case
    {
        double amount, tone;
        const char* label;
        float reduction;
        float cleanUpEnd;   // the last report of the deep-filter stage
    };
    // Tone 3 leaves out the studio voice, so deep-filter fills the bar to 1.0; otherwise it stops
    // at 0.8 and the studio voice gets the last fifth. The last row is out of range on both
    // values: amount 9 gives the reduction of amount 3, and tone -4 still includes the studio
    // voice.
    const Case cases[] = {
        { 0, 0, "Speech cleaned up (studio voice)", 18.0f, 0.8f },
        { 1, 1, "Speech cleaned up (studio voice)", 12.0f, 0.8f },
        { 2, 2, "Speech cleaned up (studio voice)", 30.0f, 0.8f },
        { 3, 3, "Speech cleaned up", 100.0f, 1.0f },
        { 9, -4, "Speech cleaned up (studio voice)", 100.0f, 0.8f },
    };
    DeepFilterStandIn standIn;
    const double rate = 16000.0;
    for (const auto& c : cases)
    {
        auto run = CleanUpSpeechEffect::plan ({ { "amount", c.amount }, { "tone", c.tone } }, true);
        EXPECT_FALSE (run.refused);
        EXPECT_EQ (run.plan.label, c.label);
        EXPECT_TRUE (run.plan.forceProgress);
        EXPECT_EQ ((float) run.plan.used["reduction"], c.reduction);
        EXPECT_FALSE (run.plan.doneStatus) << "the runner's own status";

        auto buffer = voiceLike (rate, 2.0);
        juce::Array<float> reported;
        ASSERT_TRUE (run.plan.process (buffer, rate, [&] (float f) { reported.add (f); return true; })) << *run.error;
        // The end of the stage must be reported as exactly this value, since contains compares for
        // equality.
        EXPECT_TRUE (reported.contains (c.cleanUpEnd)) << c.label;
        EXPECT_EQ (reported.getLast(), 1.0f);
        // Reports may repeat but never go back, also where one stage hands over to the next.
        for (int i = 1; i < reported.size(); ++i)
            EXPECT_GE (reported[i], reported[i - 1]) << c.label;
    }
}

TEST (CleanUpSpeechEffect, WithoutDeepFilterOnlyTheStudioVoiceRuns)
{
    NoDeepFilter none;
    const double rate = 16000.0;

    // Tone 3 asks for noise removal alone, so without deep-filter there is nothing left to run:
    // the plan is refused and its process stays empty.
    const auto noiseOnly = CleanUpSpeechEffect::plan ({ { "tone", 3 } }, false);
    EXPECT_TRUE (noiseOnly.refused);
    EXPECT_FALSE (noiseOnly.plan.process);

    auto run = CleanUpSpeechEffect::plan ({ { "tone", 1 } }, false);
    ASSERT_FALSE (run.refused);
    ASSERT_TRUE (run.plan.doneStatus);
    EXPECT_EQ (run.plan.doneStatus (true), "Speech cleaned up (studio voice) - no noise taken out (deep-filter is missing)");

    auto buffer = voiceLike (rate, 4.0);
    // process works in place, so the untouched samples are kept, both for the level check and as
    // input to the block-by-block run.
    const auto before = buffer;
    juce::Array<float> reported;
    ASSERT_TRUE (run.plan.process (buffer, rate, [&] (float f) { reported.add (f); return true; }));
    EXPECT_TRUE (run.error->isEmpty());
    // After a deep-filter stage the studio voice would start from 0.8; a first report below 0.2
    // shows that it starts at the beginning of the bar.
    EXPECT_LT (reported.getFirst(), 0.2f) << "studio voice has the whole bar";
    EXPECT_NE (buffer.getRMSLevel (0, 0, buffer.getNumSamples()), before.getRMSLevel (0, 0, before.getNumSamples()));

    // The chain then runs block by block, to the same samples.
    ASSERT_NE (run.plan.blocks, nullptr);
    const auto store = storeFromBuffer (before);
    const BlockRange range { makeLayout ({ { store, 0, store->length } }, 1), 0, store->length, 1, rate };
    auto outcome = BlockRunner::Outcome::failed;
    const auto streamed = BlockRunner::run (range, *run.plan.blocks, {}, outcome);
    ASSERT_NE (streamed, nullptr);
    std::vector<float> got ((size_t) streamed->length);
    streamed->read (0, 0, (int) got.size(), got.data());
    EXPECT_EQ (std::memcmp (got.data(), buffer.getReadPointer (0), sizeof (float) * got.size()), 0);

    EXPECT_EQ (CleanUpSpeechEffect::plan ({ { "tone", 1 } }, true).plan.blocks, nullptr) << "deep-filter takes the whole buffer";
}

TEST (CleanUpSpeechEffect, AFailingCleanUpKeepsItsMessageForTheWarningBox)
{
    DeepFilterStandIn standIn ("exit1");
    wavelot::test::CapturedLog log;
    auto run = CleanUpSpeechEffect::plan ({}, true);
    auto buffer = voiceLike (16000.0, 1.0);
    // The message is only there once process has returned false; after a successful run the same
    // string is empty, as the test above checks.
    EXPECT_FALSE (run.plan.process (buffer, 16000.0, {}));
    EXPECT_EQ (*run.error, "The speech clean-up didn't work. Help > Show Log Folder has the details.");
}
