/*
 * Checks that the clean-up after cuts gives the same bits when it runs in stages over blocks as
 * when it works on one whole buffer. callLayout and callTurns supply a made-up call, wholeBuffer
 * computes the reference from it, and BlockRunner::runStages makes the store that is compared with
 * that reference, log lines included. A second test covers the runs that must yield no store,
 * silence and a cancel, and tells them apart by the outcome.
 */
#include "autoedit/SpeechCleanUp.h"
#include "document/StoreWriter.h"
#include "effects/AutoEditCleanUp.h"
#include "effects/BlockRunner.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr double rate = 48000.0;

/** Speech-like stand-in: a tone whose level rises and falls every 0.3 s over
    noise, different on each channel and in each store (seed); clipped flat
    at clipAt when it is above 0, so the clean-up has peaks to rebuild. */
SampleStorePtr makeStore (int channels, int count, int seed, float level, float clipAt = 0.0f)
{
    juce::AudioBuffer<float> audio (channels, count);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < count; ++i)
        {
            const double t = (double) i / rate;
            // The seed shifts the phase here and the pitch below, so no two stores or channels
            // carry the same signal: seed 1 gives 167 Hz on channel 0 and 227 Hz on channel 1. A
            // mix-up of pieces or channels then shows up as different samples.
            const double syllable = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * t / 0.3 + seed);
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * (150.0 + 60.0 * c + 17.0 * seed) * t);
            const auto value = (float) (level * (syllable * tone + 0.05 * (random.nextDouble() - 0.5)));
            audio.setSample (c, i, clipAt > 0.0f ? juce::jlimit (-clipAt, clipAt, value) : value);
        }
    return storeFromBuffer (audio);
}

/** About 6.4 s in five pieces of three stores (one clipped, one mono read
    as both channels), cut at lengths that are no multiple of a block or of
    the 10 ms level blocks: a presenter, a quieter caller, the presenter again. */
LayoutPtr callLayout (int channels)
{
    // Level 0.9 clipped at 0.6 flattens the loud syllables, which gives the declipping something
    // to rebuild.
    const auto presenter = makeStore (channels, 120001, 1, 0.9f, 0.6f);
    const auto caller = makeStore (channels, 110000, 2, 0.15f);
    const auto mono = makeStore (1, 60000, 3, 0.4f);
    // The lengths add up to 100003 + 100000 + 40000 + 30001 + 37777 = 307781, the end the tests
    // use; change a piece and that number has to follow. Each offset plus length stays inside its
    // store.
    return makeLayout ({ { presenter, 0, 100003 }, { caller, 2345, 100000 }, { mono, 17, 40000 },
                         { caller, 50, 30001 }, { presenter, 1000, 37777 } },
                       channels);
}

std::vector<autoedit::Turn> callTurns()
{
    // Times are in seconds. The first cut, at 100003 / 48000 = 2.08 s, falls in the gap between
    // two turns, while the second, at 4.17 s, falls inside the third turn.
    return { { 0.0, 2.0, true }, { 2.1, 3.9, false }, { 4.1, 4.8, false }, { 4.9, 6.4, true } };
}

/** The whole-buffer clean-up of the range's worked-on channels, read through the layout. */
juce::AudioBuffer<float> wholeBuffer (const BlockRange& range, bool phoneIn, double target)
{
    const auto channels = range.getChannels();
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) range.getLength());
    // The buffer holds just the channels in the mask, packed from 0: with mask 2 its channel 0 is
    // the layout's channel 1.
    for (size_t j = 0; j < channels.size(); ++j)
        range.layout->read (channels[j], range.start, buffer.getNumSamples(), buffer.getWritePointer ((int) j));
    // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
    EXPECT_TRUE (autoedit::cleanUpAfterCuts (buffer, rate, callTurns(), phoneIn, target));
    return buffer;
}
} // namespace

TEST (AutoEditCleanUp, TheStagesInBlocksGiveTheWholeBufferCleanUpSampleForSample)
{
    struct Case
    {
        const char* name;
        int channels;
        juce::int64 start, end;
        int mask;
        bool phoneIn;
        double target;
    };
    // In the mask, bit 0 is the left channel and bit 1 the right, so 3 works on both. The
    // selections start and end inside pieces, away from the cuts.
    const Case cases[] = {
        { "phone-in, stereo, whole", 2, 0, 307781, 3, true, -23.0 },
        { "phone-in, loud target (the limiter's passes)", 2, 0, 307781, 3, true, -8.0 },
        { "voice-over, stereo, whole", 2, 0, 307781, 3, false, -16.0 },
        { "phone-in, mono", 1, 0, 307781, 1, true, -23.0 },
        { "phone-in, a selection, left only", 2, 5000, 300000, 1, true, -20.0 },
        { "phone-in, a selection, right only", 2, 70000, 290000, 2, true, -20.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const BlockRange range { callLayout (c.channels), c.start, c.end, c.mask, rate };
        wavelot::test::CapturedLog wholeLog;
        const auto expected = wholeBuffer (range, c.phoneIn, c.target);
        // Copied before the block run starts, so the reference holds the lines of the whole-buffer
        // run alone.
        const auto wholeLines = wholeLog.lines;

        wavelot::test::CapturedLog blockLog;
        // Starts as nothing, so the check for written passes only if runStages set it.
        auto outcome = BlockRunner::Outcome::nothing;
        const auto store = BlockRunner::runStages (range, AutoEditCleanUp::stages (callTurns(), c.phoneIn, c.target), {}, outcome);
        // Two empty logs would also be equal; this makes sure that peaks really were rebuilt.
        EXPECT_TRUE (wholeLines.joinIntoString ("\n").contains ("clipped peaks rebuilt"));
        EXPECT_EQ (blockLog.lines, wholeLines) << "the same peaks rebuilt, and said so";
        ASSERT_NE (store, nullptr);
        EXPECT_EQ (outcome, BlockRunner::Outcome::written);
        ASSERT_EQ (store->length, range.getLength());
        ASSERT_EQ (store->numChannels, c.channels);

        std::vector<float> got ((size_t) store->length), want ((size_t) store->length);
        // j counts the channels worked on, ch those of the layout. With mask 2, channel 0 must
        // equal the untouched layout and channel 1 is compared with channel 0 of the reference.
        for (int ch = 0, j = 0; ch < c.channels; ++ch)
        {
            store->read (ch, 0, (int) store->length, got.data());
            if ((c.mask & (1 << ch)) != 0)
                std::memcpy (want.data(), expected.getReadPointer (j++), sizeof (float) * want.size());
            else
                range.layout->read (ch, range.start, (int) store->length, want.data());
            EXPECT_EQ (std::memcmp (got.data(), want.data(), sizeof (float) * got.size()), 0) << "channel " << ch;
        }
    }
}

TEST (AutoEditCleanUp, SilenceOrACancelKeepsNothing)
{
    juce::AudioBuffer<float> silent (2, 100000);
    silent.clear();
    const BlockRange quiet { makeLayout ({ { storeFromBuffer (silent), 0, 100000 } }, 2), 0, 100000, 3, rate };
    auto outcome = BlockRunner::Outcome::written;
    EXPECT_EQ (BlockRunner::runStages (quiet, AutoEditCleanUp::stages (callTurns(), true, -23.0), {}, outcome), nullptr);
    EXPECT_EQ (outcome, BlockRunner::Outcome::nothing);

    // Stopped in each stage in turn: nothing comes back, and the outcome says why.
    for (const float stopAt : { 0.1f, 0.4f, 0.7f })
    {
        const BlockRange range { callLayout (2), 0, 307781, 3, rate };
        // Set back on each turn, so the result of the turn before can't satisfy the check.
        outcome = BlockRunner::Outcome::written;
        const auto store = BlockRunner::runStages (range, AutoEditCleanUp::stages (callTurns(), true, -23.0),
                                                   [stopAt] (float f) { return f < stopAt; }, outcome);
        EXPECT_EQ (store, nullptr) << stopAt;
        EXPECT_EQ (outcome, BlockRunner::Outcome::cancelled) << stopAt;
    }
}
