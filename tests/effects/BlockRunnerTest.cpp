/*
 * Checks that running an effect block by block over a layout gives the same bits as running it
 * over the whole range in memory. The reference comes from wholeBuffer, which reads the range into
 * a buffer and hands it to the plan's process; the same plan's blocks then go to BlockRunner::run,
 * and expectSameSamples compares the two. Stretching is compared through a LayoutReader and a
 * StoreWriter, loudness by its measured figures. Other tests cover which samples normalizing looks
 * at, and that a cancel or a failed write leaves the document as it was.
 */
#include "tests/effects/BlockRunnerFixtures.h"
#include "tests/effects/EffectsTestHost.h"
#include "tests/fx/SineBursts.h"

#include "document/LayoutReader.h"
#include "document/StoreWriter.h"
#include "effects/BlockEffects.h"
#include "effects/BlockRunner.h"
#include "effects/EffectActions.h"
#include "fx/GraphicEq.h"
#include "fx/TimeStretch.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using effects_test::EffectsTestHost;
using namespace block_test;

namespace
{
/** The reference: the worked-on channels read through the layout's mappings and
    the whole-buffer form of the effect run over them. */
bool wholeBuffer (const BlockRange& range, const ProcessFn& process, juce::AudioBuffer<float>& buffer)
{
    // The buffer holds the worked-on channels only, packed from 0: with mask 2 the right channel
    // is the buffer's channel 0. expectSameSamples counts through the buffer in the same way.
    buffer = readRange (range);
    return process (buffer, range.sampleRate, {});
}

struct EffectCase
{
    const char* name;
    int id;
    EffectValues values;
};

// An id that appears twice does so with values meant to take it down different paths, such as link
// 0 and 1 or a true-peak limit of 0 and -1.
const EffectCase effectCases[] = {
    { "Amplify", 200, { { "db", 6 } } },
    { "Amplify to silence", 200, { { "db", -300 } } },
    { "Normalize linked", 201, { { "db", -1 }, { "link", 0 } } },
    { "Normalize each channel", 201, { { "db", -3 }, { "link", 1 } } },
    { "Fade in, linear", 202, { { "curve", 0 } } },
    { "Fade in, sine", 202, { { "curve", 1 } } },
    { "Fade out, squared", 203, { { "curve", 2 } } },
    { "Fade out, S-curve", 203, { { "curve", 3 } } },
    { "Silence", 204, {} },
    { "Invert", 205, {} },
    { "DC offset", 207, {} },
    { "High-pass, steep", 208, { { "hz", 120 }, { "slope", 1 } } },
    { "Low-pass, gentle", 209, { { "hz", 3000 }, { "slope", 0 } } },
    { "Hard limiter", 210, { { "ceil", -6 }, { "rel", 40 } } },
    { "Compressor", 211, { { "thr", -24 }, { "ratio", 4 }, { "att", 2 }, { "rel", 120 }, { "makeup", 8 } } },
    { "Loudness, no limiting", 214, { { "preset", 0 }, { "tp", 0 } } },
    { "Loudness, limited", 214, { { "preset", 4 }, { "custom", -6 }, { "tp", -1 } } },
    { "Noise Reduction", 213, { { "db", 18 }, { "sens", 1.5 } } },
    { "Noise Reduction, gentle", 213, { { "db", 6 }, { "sens", 4 } } },
};

/** A noise profile taken from the test audio itself, so that some bins of
    each frame fall under it and some stand above. */
fx::NoiseProfile testProfile()
{
    // Seed 9 is none of the layout's seeds (1 to 4), so the profile comes from the same kind of
    // signal but not from the very samples being cleaned. The 20000 samples include one loud
    // burst, from 12000 to 15999.
    const auto store = makeStore (2, 20000, 9);
    juce::AudioBuffer<float> noise (2, 20000);
    for (int c = 0; c < 2; ++c)
        store->read (c, 0, 20000, noise.getWritePointer (c));
    return fx::captureNoiseProfile (noise, rate);
}
} // namespace

TEST (BlockRunner, EveryBlockEffectGivesTheWholeBufferResultSampleForSample)
{
    const auto profile = testProfile();

    for (const auto& r : ranges)
    {
        const auto layout = piecewiseLayout (r.channels);
        // An end of 0 becomes the layout's length, 90001 + 50000 + 30007 + 20000 + 40000 = 230008
        // samples. The selection from 777 to 219000 therefore starts in the first piece and ends
        // in the last, which begins at 190008.
        const BlockRange range { layout, r.start, r.end > 0 ? r.end : layout->totalLength, r.mask, rate };

        for (const auto& e : effectCases)
        {
            SCOPED_TRACE (std::string (r.name) + ", " + e.name);
            // Both forms come out of one plan, so they share their settings, and a difference can
            // only come from the way the samples are processed.
            auto plan = EffectActions::plan (e.id, e.values, rate, profile);
            ASSERT_NE (plan.blocks, nullptr);

            juce::AudioBuffer<float> expected;
            const bool wholeApplied = wholeBuffer (range, plan.process, expected);

            // Starts as failed, which neither expectation below accepts, so a run that forgot to
            // set it would be noticed.
            auto outcome = BlockRunner::Outcome::failed;
            const auto store = BlockRunner::run (range, *plan.blocks, {}, outcome);
            // A null store is the right answer when the whole-buffer form reports that it applied
            // nothing, so the two must agree before any samples are compared.
            ASSERT_EQ (store != nullptr, wholeApplied);
            EXPECT_EQ (outcome, wholeApplied ? BlockRunner::Outcome::written : BlockRunner::Outcome::nothing);
            if (store != nullptr)
                expectSameSamples (range, *store, expected);
        }

        SCOPED_TRACE (std::string (r.name) + ", Graphic EQ");
        const std::array<float, 10> gains { -12, -9, -4, -1, 0, 1, 3, 3, 0, -3 };
        juce::AudioBuffer<float> expected;
        // fx::graphicEq has no result to report, so the lambda returns true to fit ProcessFn; the
        // answer of wholeBuffer would say nothing here and is dropped.
        wholeBuffer (range, [gains] (juce::AudioBuffer<float>& b, double sr, const EffectProgress&) { fx::graphicEq (b, sr, gains); return true; },
                     expected);
        auto outcome = BlockRunner::Outcome::failed;
        const auto store = BlockRunner::run (range, *BlockEffects::graphicEq (gains), {}, outcome);
        ASSERT_NE (store, nullptr);
        expectSameSamples (range, *store, expected);
    }
}

TEST (BlockRunner, DeClipGivesTheWholeBufferResultSampleForSample)
{
    for (const auto& r : ranges)
    {
        // Hard clipping at 0.8 leaves flat runs of many lengths; the same layout unclipped has none.
        for (const auto clipAt : { 0.8f, 0.0f })
        {
            SCOPED_TRACE (std::string (r.name) + (clipAt > 0.0f ? ", clipped" : ", not clipped"));
            // Only the bursts reach the clip level. Elsewhere a sample is at most 0.9 * (0.6 +
            // 0.15) + 0.04 = 0.715, while in a burst it can come to 1.6 * 0.75 + 0.04 = 1.24 and
            // is cut to 0.8.
            const auto layout = piecewiseLayout (r.channels, clipAt);
            const BlockRange range { layout, r.start, r.end > 0 ? r.end : layout->totalLength, r.mask, rate };
            auto plan = EffectActions::plan (CommandIds::deClip, {}, rate);
            ASSERT_NE (plan.blocks, nullptr);

            juce::AudioBuffer<float> expected;
            const bool wholeApplied = wholeBuffer (range, plan.process, expected);
            // Taken between the two runs, because the text depends on what the plan's last run
            // found. If the count carried over from one run to the next, the second text would
            // differ.
            const auto wholeStatus = plan.doneStatus (wholeApplied);
            EXPECT_EQ (wholeApplied, clipAt > 0.0f);

            auto outcome = BlockRunner::Outcome::failed;
            const auto store = BlockRunner::run (range, *plan.blocks, {}, outcome);
            ASSERT_EQ (store != nullptr, wholeApplied);
            EXPECT_EQ (plan.doneStatus (store != nullptr), wholeStatus); // the same count of rebuilt peaks
            if (store != nullptr)
                expectSameSamples (range, *store, expected);
        }
    }
}

TEST (BlockRunner, StretchReadFromTheLayoutGivesTheWholeBufferResultSampleForSample)
{
    struct Case
    {
        const char* name;
        double factor, semitones;
    };
    const Case cases[] = {
        { "80 %", 0.8, 0.0 },
        { "125 %", 1.25, 0.0 },
        { "quarter length", 0.25, 0.0 },
        { "150 %, pitch +3", 1.5, 3.0 },
        { "pitch -2 alone", 1.0, -2.0 },
    };

    for (const auto& r : ranges)
    {
        const auto layout = piecewiseLayout (r.channels);
        // The range only supplies start and length here: both forms stretch all of the layout's
        // channels, so r.mask is not used and the input is read without readRange.
        const BlockRange range { layout, r.start, r.end > 0 ? r.end : layout->totalLength, 3, rate };
        juce::AudioBuffer<float> input (layout->numChannels, (int) range.getLength());
        for (int c = 0; c < layout->numChannels; ++c)
            layout->read (c, range.start, input.getNumSamples(), input.getWritePointer (c));

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (r.name) + ", " + c.name);
            juce::String error;
            const auto expected = fx::stretchAndPitch (input, rate, c.factor, c.semitones, nullptr, error);
            ASSERT_GT (expected.getNumSamples(), 0) << error;

            LayoutReader reader (layout);
            StoreWriter writer (layout->numChannels);
            int pieces = 0;
            // The stretch asks for samples counted from 0 at the start of the range, hence
            // range.start + from. The sink passes on the result of append, so a write that fails
            // would end the stretch, and pieces counts how often output was handed over.
            const bool finished = fx::stretchAndPitch (
                layout->numChannels, range.getLength(), rate, c.factor, c.semitones,
                [&] (int channel, juce::int64 from, int count, float* destination) { reader.read (channel, range.start + from, count, destination); },
                [&] (const float* const* data, int count) { ++pieces; return writer.append (data, count); },
                nullptr);
            ASSERT_TRUE (finished);
            // Short results may come in one piece. The quarter-length case stays below the limit
            // even for the longest range, as 230008 / 4 is 57502, while 80 % of the shortest,
            // 140001 samples, is about 112000 and has to arrive in several.
            if (expected.getNumSamples() > 65536)
            {
                EXPECT_GT (pieces, 1); // handed out as it was finished
            }
            const auto store = writer.finish();
            ASSERT_NE (store, nullptr);
            // Must hold before the comparison below, which reads store->length samples out of
            // expected.
            ASSERT_EQ (store->length, expected.getNumSamples());

            std::vector<float> got ((size_t) store->length);
            for (int ch = 0; ch < store->numChannels; ++ch)
            {
                store->read (ch, 0, (int) store->length, got.data());
                EXPECT_EQ (std::memcmp (got.data(), expected.getReadPointer (ch), sizeof (float) * got.size()), 0) << "channel " << ch;
            }
        }
    }

    // A cancel, and a sink that refuses (a full disk), stop the stream.
    const auto layout = piecewiseLayout (2);
    LayoutReader reader (layout);
    auto read = [&] (int channel, juce::int64 from, int count, float* destination) { reader.read (channel, from, count, destination); };
    // The sink accepts everything, so the false can only come from the progress callback's
    // refusal.
    EXPECT_FALSE (fx::stretchAndPitch (2, layout->totalLength, rate, 0.8, 0.0, read, [] (const float* const*, int) { return true; },
                                       [] (float) { return false; }));
    // The reverse: no progress callback, and a sink that refuses its first piece. The pitch shift
    // of 2 semitones sends this one through the pitched form as well.
    EXPECT_FALSE (fx::stretchAndPitch (2, layout->totalLength, rate, 0.8, 2.0, read, [] (const float* const*, int) { return false; }, nullptr));
}

TEST (BlockRunner, NormalizeTakesThePeakOfTheRangeAloneAndLeavesSilenceAlone)
{
    // One loud sample just outside the selection, inside the summary block the
    // selection starts in: the peak must not come from it.
    juce::AudioBuffer<float> audio (1, 4096);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.25f * (float) std::sin (0.01 * i));
    audio.setSample (0, 300, 0.9f);
    const auto store = storeFromBuffer (audio);
    const BlockRange range { makeLayout ({ { store, 0, 4096 } }), 301, 3000, 1, rate };

    auto outcome = BlockRunner::Outcome::failed;
    // The loudest sample inside the range is about 0.25, so a target of 0 dB needs a gain of about
    // 4 and the peak lands on 1.0. Had the 0.9 at position 300 been counted, the gain would be
    // 1.11 and the peak only 0.28.
    const auto result = BlockRunner::run (range, *BlockEffects::normalize (0.0f, true), {}, outcome);
    ASSERT_NE (result, nullptr);
    float lo = 0, hi = 0;
    result->getMinMax (0, 0, result->length, lo, hi);
    // The peak may be on the negative side, so the larger of -lo and hi is taken.
    EXPECT_FLOAT_EQ (std::max (-lo, hi), 1.0f);

    juce::AudioBuffer<float> quiet (1, 2000);
    quiet.clear();
    quiet.setSample (0, 10, 1.0e-9f);   // -180 dBFS
    const auto quietStore = storeFromBuffer (quiet);
    const BlockRange quietRange { makeLayout ({ { quietStore, 0, 2000 } }), 0, 2000, 1, rate };
    // Bringing 1e-9 up to -1 dB would take a gain of nearly 900 million. Such a range counts as
    // silence: no store, and the outcome is nothing rather than failed.
    EXPECT_EQ (BlockRunner::run (quietRange, *BlockEffects::normalize (-1.0f, true), {}, outcome), nullptr);
    EXPECT_EQ (outcome, BlockRunner::Outcome::nothing);
}

TEST (BlockRunner, ThroughTheCommandsOneUndoStepCancelOrAFullDiskChangeNothing)
{
    struct Case
    {
        const char* name;
        int cancelAfter;        // -1: never
        bool fullDisk;
        const char* status;
        // Also the expected number of calls to the done callback, and above 0 it marks the case in
        // which samples must have changed.
        int undoSteps;
    };
    const Case cases[] = {
        { "applied", -1, false, "Amplified 6.0 dB", 1 },
        { "cancelled in the second block", 1, false, "Cancelled - nothing changed", 0 },
        { "full disk", -1, true, AudioDocument::diskFullMessage, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EffectsTestHost host;
        auto& doc = host.document;
        // The channels have opposite signs, so mixing them up would show. The sine is well away
        // from zero at the positions read below, so a gain applied there can't go unseen.
        editview_test::loadAudio (doc, 2, 200000, rate, [] (int ch, int i) { return (ch == 0 ? 0.25f : -0.25f) * (float) std::sin (0.001 * i); });
        editview_test::setSelection (doc, 1000, 150000, 2000);
        // A channel mask as in BlockRange: 2 is the right channel alone.
        doc.setEditChannels (2);
        host.cancelAfter = c.cancelAfter;
        const auto before = doc.getLayout();

        int done = 0;
        {
            // The limit is set up after loadAudio, so the document's own audio is already in
            // place, and it lasts until the end of this block, past runBlocks.
            std::unique_ptr<ScopedStoreWriteLimit> full;
            if (c.fullDisk)
                full = std::make_unique<ScopedStoreWriteLimit> (0);
            auto plan = EffectActions::plan (CommandIds::amplify, { { "db", 6 } }, rate);
            host.effects.runBlocks ("Amplify", plan.label, plan.blocks, [&] (bool) { ++done; }, false);
        }

        ASSERT_EQ (host.tasks.size(), 1u);
        EXPECT_EQ (host.tasks[0].title, "Amplified...");
        EXPECT_EQ (host.status, c.status);
        EXPECT_EQ (doc.getUndoNames().size(), c.undoSteps);
        EXPECT_EQ (done, c.undoSteps);
        // Only the full disk brings up a message box; a cancel is told in the status line alone.
        EXPECT_EQ (host.boxes.size(), c.fullDisk ? 1u : 0u);
        EXPECT_EQ (doc.getSelectionStart(), 1000);
        EXPECT_EQ (doc.getSelectionEnd(), 150000);
        EXPECT_EQ (doc.getEditChannels(), 2);

        // The left channel and everything outside the selection as they were; the right
        // channel inside it doubled only when applied.
        for (juce::int64 p : { (juce::int64) 999, (juce::int64) 1000, (juce::int64) 149999, (juce::int64) 150000 })
            for (int ch = 0; ch < 2; ++ch)
            {
                float now = 0, was = 0;
                doc.read (ch, p, 1, &now);
                before->read (ch, p, 1, &was);
                // The selection is half open: 1000 and 149999 are its first and last samples, 999
                // and 150000 their neighbours outside.
                const bool changed = c.undoSteps > 0 && ch == 1 && p >= 1000 && p < 150000;
                // 6 dB is a factor of 1.9953, not exactly 2: the right channel's -0.2104 at
                // position 1000 becomes -0.4197.
                EXPECT_FLOAT_EQ (now, changed ? was * (float) std::pow (10.0, 6.0 / 20.0) : was) << ch << " at " << p;
            }
    }
}

TEST (BlockRunner, LoudnessOfARangeMeasuredInBlocksIsTheWholeBufferMeasurement)
{
    for (const auto& r : ranges)
    {
        SCOPED_TRACE (r.name);
        const auto layout = piecewiseLayout (r.channels);
        const BlockRange range { layout, r.start, r.end > 0 ? r.end : layout->totalLength, r.mask, rate };

        juce::AudioBuffer<float> buffer;
        // A process that changes nothing, so the buffer ends up with the plain samples of the
        // worked-on channels.
        wholeBuffer (range, [] (juce::AudioBuffer<float>&, double, const EffectProgress&) { return true; }, buffer);
        const auto expected = fx::measureLoudness (buffer, rate);

        fx::Loudness got;
        ASSERT_TRUE (BlockRunner::measureLoudness (range, got, {}));
        // Equality is exact on purpose. Floating-point sums depend on their order, so adding up
        // per block and then combining could already differ in the last bits.
        EXPECT_EQ (got.integratedLufs, expected.integratedLufs);
        EXPECT_EQ (got.momentaryMaxLufs, expected.momentaryMaxLufs);
        EXPECT_EQ (got.shortTermMaxLufs, expected.shortTermMaxLufs);
        EXPECT_EQ (got.loudnessRangeLu, expected.loudnessRangeLu);
        EXPECT_EQ (got.truePeakDbtp, expected.truePeakDbtp);
        EXPECT_EQ (got.samplePeakDbfs, expected.samplePeakDbfs);
    }

    // A cancel stops the measurement and leaves the result alone.
    const auto layout = piecewiseLayout (2);
    fx::Loudness untouched;
    // A marker value: it must still be there after the cancelled measurement.
    untouched.integratedLufs = 1.0;
    EXPECT_FALSE (BlockRunner::measureLoudness ({ layout, 0, layout->totalLength, 3, rate }, untouched, [] (float) { return false; }));
    EXPECT_EQ (untouched.integratedLufs, 1.0);
}

// Loudness Statistics reads the four true-peak tones of EBU Tech 3341 within 0.1 dB of their
// -6.0 dBTP.
TEST (BlockRunner, LoudnessOfTheTech3341TruePeakTones)
{
    for (const auto& tone : fxtest::tech3341TruePeakTones())
    {
        const auto store = storeFromBuffer (fxtest::offPeakSine (-6.0, tone.divisor, tone.phaseDegrees));
        const auto layout = makeLayout ({ { store, 0, store->length } }, 2);
        fx::Loudness got;
        ASSERT_TRUE (BlockRunner::measureLoudness ({ layout, 0, layout->totalLength, 3, rate }, got, {}));
        // The crest of such a tone falls between samples. At a quarter of the sample rate with
        // samples 45 degrees off the crest, the highest sample is 0.707 of it, 3 dB too low, so
        // the reading has to come from between the samples. The tolerance works both ways, from
        // -6.1 to -5.9.
        EXPECT_NEAR (got.truePeakDbtp, -6.0, 0.1) << "fs/" << tone.divisor << " at " << tone.phaseDegrees;
    }
}
