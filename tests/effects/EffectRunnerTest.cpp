/*
 * Checks how effect commands take their range, run as a job, and end in one undo step or leave the
 * document as it was. The tests load audio into an EffectsTestHost, set the selection and the
 * edited channels, then call host.effects. The host runs the job and its completion inside that
 * call, so samples, undo names, status line and boxes can be checked straight after it. The runner
 * tests mostly hand their own ProcessFn to runProcessing; the command tests go through runEffect
 * with menu commands and remembered values. Tasks and boxes pile up in the host unless cleared, so
 * their counts are running totals.
 */
#include "tests/effects/EffectsTestHost.h"

#include "document/StoreWriter.h"
#include "fx/Loudness.h"
#include "support/PeakyCall.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using effects_test::EffectsTestHost;

namespace
{
/** Every sample different: channel 0 positive, channel 1 negative. */
float ramp (int channel, int i)
{
    // Magnitudes run from 1/2000 to 1000/2000 = 0.5 and start over every 1000 samples. No sample
    // is zero, so a doubled one differs from its original, and doubling reaches 1.0 at most.
    return (channel == 0 ? 1.0f : -1.0f) * (float) (i % 1000 + 1) / 2000.0f;
}

float sampleAt (const AudioDocument& doc, int channel, juce::int64 position)
{
    float value = 0.0f;
    doc.read (channel, position, 1, &value);
    return value;
}

/** A ProcessFn that doubles every sample, reporting progress three times. */
ProcessFn doubler (std::vector<int>* seenChannels = nullptr)
{
    // The vector is held by pointer and must outlive the returned function.
    return [seenChannels] (juce::AudioBuffer<float>& buffer, double, const EffectProgress& progress)
    {
        // Logged before any progress call, so a run that is cancelled later still shows how many
        // channels it was given.
        if (seenChannels != nullptr)
            seenChannels->push_back (buffer.getNumChannels());

        // An empty progress function counts as "go on". A false answer leaves before the gain is
        // applied, so the buffer is then still unchanged.
        for (float f : { 0.25f, 0.5f, 1.0f })
            if (progress && ! progress (f))
                return false;

        buffer.applyGain (2.0f);
        return true;
    };
}

// One row of the table below: the document's state and the host's answers first, then what must be
// found after the run.
struct RunnerCase
{
    const char* name;
    int channels;
    juce::int64 selStart, selEnd;   // equal: no selection
    int editChannels;
    // How many progress calls are let through before the host says cancel. With 1, the doubler's
    // second call is refused; with 3, all its calls pass and the next one, made after the doubler
    // has returned, is refused.
    int cancelAfter;                // -1: never
    // False swaps the doubler for a function that logs its channel count, leaves the buffer alone
    // and returns false.
    bool processAnswers;
    // expected
    int bufferChannels;             // what the ProcessFn sees (0: it is never called)
    // One bit per channel: 1 is left, 2 is right, 3 is both, 0 means that no sample may differ.
    int changedMask;                // channels of the range that doubled
    const char* status;
    int undoSteps;
    // A run that writes moves the cursor to the start of its range (1500 becomes 1000, or 0 for
    // the whole file); a run that writes nothing leaves it at 1500.
    juce::int64 cursor, expSelStart, expSelEnd;
    int expEditChannels;
};
} // namespace

TEST (EffectRunner, SelectionOrWholeFileOnTheEditedChannelsAsOneUndoStep)
{
    constexpr int length = 4000;
    // The edited channels count only together with a selection. With left edited but nothing
    // selected, both channels are processed and the document ends with 3; with a selection and
    // right edited, the ProcessFn gets a one-channel buffer and just channel 1 changes.
    const RunnerCase cases[] = {
        { "mono, whole file", 1, 0, 0, 3, -1, true, 1, 1, "Doubled", 1, 0, 0, 0, 3 },
        { "stereo, whole file with left edited", 2, 0, 0, 1, -1, true, 2, 3, "Doubled", 1, 0, 0, 0, 3 },
        { "stereo selection, both", 2, 1000, 2000, 3, -1, true, 2, 3, "Doubled", 1, 1000, 1000, 2000, 3 },
        { "stereo selection, right only", 2, 1000, 2000, 2, -1, true, 1, 2, "Doubled", 1, 1000, 1000, 2000, 2 },
        { "cancel", 2, 1000, 2000, 3, 1, true, 2, 0, "Cancelled - nothing changed", 0, 1500, 1000, 2000, 3 },
        { "cancel while the result is written", 2, 1000, 2000, 3, 3, true, 2, 0, "Cancelled - nothing changed", 0, 1500, 1000, 2000, 3 },
        { "the effect did nothing", 2, 1000, 2000, 3, -1, false, 2, 0, "Doubled did nothing", 0, 1500, 1000, 2000, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EffectsTestHost host;
        auto& doc = host.document;
        editview_test::loadAudio (doc, c.channels, length, 44100.0, ramp);
        // The cursor starts at 1500, which is neither the file's start nor an edge of the
        // selection, so a move to the range start shows.
        editview_test::setSelection (doc, c.selStart, c.selEnd, 1500);
        doc.setEditChannels (c.editChannels);
        host.cancelAfter = c.cancelAfter;

        std::vector<int> seen;
        int done = 0;
        bool doneApplied = false;
        auto process = doubler (&seen);
        if (! c.processAnswers)
            process = [&seen] (juce::AudioBuffer<float>& b, double, const EffectProgress&) { seen.push_back (b.getNumChannels()); return false; };

        // The callback captures locals by reference, which holds because the host calls the
        // completion before runProcessing returns.
        host.effects.runProcessing ("Double", "Doubled", process, [&] (bool applied) { ++done; doneApplied = applied; }, false);

        ASSERT_EQ (host.tasks.size(), 1u);
        EXPECT_EQ (host.tasks[0].title, "Doubled...");
        EXPECT_FALSE (host.tasks[0].window);
        // The effect runs once per command over all its channels together, not once per channel,
        // and also when the run is cancelled.
        ASSERT_EQ (seen.size(), 1u);
        EXPECT_EQ (seen[0], c.bufferChannels);
        EXPECT_EQ (host.status, c.status);
        EXPECT_EQ (doc.getUndoNames().size(), c.undoSteps);
        if (c.undoSteps > 0)
        {
            EXPECT_EQ (doc.getUndoNames()[0], "Doubled");
        }

        // Equal selection ends stand for the whole file, so the range becomes 0 to 4000.
        const auto rangeStart = c.selStart < c.selEnd ? c.selStart : 0;
        const auto rangeEnd = c.selStart < c.selEnd ? c.selEnd : length;
        // Looks at the file's two ends and both sides of each range end that matters: for 1000 to
        // 2000, sample 1999 must have changed and 2000 must not.
        for (int ch = 0; ch < c.channels; ++ch)
            for (juce::int64 p : { (juce::int64) 0, rangeStart, rangeEnd - 1, rangeEnd, (juce::int64) length - 1 })
            {
                // For a whole-file run rangeEnd is 4000, one past the last sample, so there is
                // nothing to read.
                if (p >= length)
                    continue;
                const bool inside = p >= rangeStart && p < rangeEnd && (c.changedMask & (1 << ch)) != 0;
                // Compared exactly: multiplying these floats by two loses no bits, and untouched
                // samples must come back as they were loaded.
                EXPECT_EQ (sampleAt (doc, ch, p), ramp (ch, (int) p) * (inside ? 2.0f : 1.0f)) << "channel " << ch << " at " << p;
            }

        EXPECT_EQ (doc.getCursor(), c.cursor);
        EXPECT_EQ (doc.getSelectionStart(), c.expSelStart);
        EXPECT_EQ (doc.getSelectionEnd(), c.expSelEnd);
        EXPECT_EQ (doc.getEditChannels(), c.expEditChannels);

        // OnDone: after a write (true), after the effect said no (false), never after a cancel.
        EXPECT_EQ (done, c.cancelAfter >= 0 ? 0 : 1);
        if (done == 1)
        {
            EXPECT_EQ (doneApplied, c.processAnswers);
        }
    }
}

// A failed write must count as no edit at all: no undo step, no OnDone call, and samples,
// selection, cursor and edited channels as before.
TEST (EffectRunner, AFullDiskNamesNothingAndKeepsThePositions)
{
    EffectsTestHost host;
    auto& doc = host.document;
    editview_test::loadAudio (doc, 2, 4000, 44100.0, ramp);
    editview_test::setSelection (doc, 1000, 2000, 1500);
    doc.setEditChannels (2);
    int done = 0;

    {
        // Lives only in this block, so the store can be written again for the Invert run further
        // down.
        const ScopedStoreWriteLimit full (0);
        host.effects.runProcessing ("Amplify", "Amplified 6.0 dB", doubler(), [&] (bool) { ++done; }, false);
    }

    EXPECT_EQ (doc.getUndoNames().size(), 0);
    EXPECT_EQ (host.status, AudioDocument::diskFullMessage);
    ASSERT_EQ (host.boxes.size(), 1u);
    EXPECT_EQ (host.boxes[0].text, AudioDocument::diskFullMessage);
    // OnDone stays silent when the write fails, unlike when the effect itself answers no, where it
    // is called with false.
    EXPECT_EQ (done, 0);
    EXPECT_EQ (doc.getSelectionStart(), 1000);
    EXPECT_EQ (doc.getSelectionEnd(), 2000);
    EXPECT_EQ (doc.getCursor(), 1500);
    EXPECT_EQ (doc.getEditChannels(), 2);
    EXPECT_EQ (sampleAt (doc, 1, 1500), ramp (1, 1500));

    // The next edit names its own step.
    host.effects.runProcessing ("Invert", "Inverted", doubler(), nullptr, false);
    // Exactly one step, with its own name: the failed Amplify must not leave a label behind for
    // the next edit to pick up.
    ASSERT_EQ (doc.getUndoNames().size(), 1);
    EXPECT_EQ (doc.getUndoNames()[0], "Inverted");
}

// Two separate limits on length: above 90 seconds the job gets a progress window, above
// maxProcessLength it is not started.
TEST (EffectRunner, LengthLimitAndProgressWindowThresholds)
{
    EffectsTestHost host;
    auto& doc = host.document;
    const double rate = 8000.0;
    // 8000 * 90 = 720000 samples; the file holds one more so that the selection can go just past
    // the threshold.
    const int ninety = (int) (rate * 90);
    editview_test::loadSilence (doc, 1, ninety + 1, rate);

    // Exactly 90 s: no window; one sample more: a window.
    editview_test::setSelection (doc, 0, ninety, 0);
    host.effects.runProcessing ("Amplify", "Amplified 3.0 dB", doubler(), nullptr, false);
    editview_test::setSelection (doc, 0, ninety + 1, 0);
    host.effects.runProcessing ("Amplify", "Amplified 3.0 dB", doubler(), nullptr, false);
    editview_test::setSelection (doc, 0, 10, 0);
    // Ten samples are far below the threshold, so the window here comes from the last argument
    // alone.
    host.effects.runProcessing ("DeClip", "DeClip", doubler(), nullptr, true);
    ASSERT_EQ (host.tasks.size(), 3u);
    EXPECT_FALSE (host.tasks[0].window);
    EXPECT_TRUE (host.tasks[1].window);
    EXPECT_TRUE (host.tasks[2].window) << "forced";
    EXPECT_EQ (host.tasks[2].title, "DeClip...");

    // A lowered limit: the limit itself runs, one sample more is refused with a box.
    host.effects.maxProcessLength = 1000;
    editview_test::setSelection (doc, 0, 1000, 0);
    host.effects.runProcessing ("Amplify", "Amplified 3.0 dB", doubler(), nullptr, false);
    EXPECT_EQ (host.tasks.size(), 4u);
    editview_test::setSelection (doc, 0, 1001, 0);
    host.effects.runProcessing ("Amplify", "Amplified 3.0 dB", doubler(), nullptr, false);
    // Still four: the refusal comes before a task is handed to the host.
    EXPECT_EQ (host.tasks.size(), 4u);
    ASSERT_EQ (host.boxes.size(), 1u);
    // The title is the label without its amount, not the command name "Amplify".
    EXPECT_EQ (host.boxes[0].title, "Amplified");
    // The limit is told as a time at the file's rate: 1000 samples / 8000 Hz = 0.125 s.
    EXPECT_EQ (host.boxes[0].text, "That's too long to process in one go (over 0:00.125). Select part of it and do it in pieces.");
}

// The first call has no file, the second has one but the wrong view. Both must end without a task
// or a word on the status line, so one check after the two covers both.
TEST (EffectRunner, NothingRunsWithoutAFileOrInTheMultitrackView)
{
    EffectsTestHost host;
    host.effects.runProcessing ("Invert", "Inverted", doubler(), nullptr, false);
    editview_test::loadSilence (host.document, 1, 100, 44100.0);
    host.views.setCurrentView (EditorView::multitrack);
    host.effects.runProcessing ("Invert", "Inverted", doubler(), nullptr, false);
    EXPECT_TRUE (host.tasks.empty());
    EXPECT_TRUE (host.status.isEmpty());
}

TEST (EffectRunner, EveryJobTakesItsRangeTheSameWay)
{
    // The effects, Stretch, Delete Silence and Loudness Statistics: nothing
    // without a file or in the Multitrack View; otherwise the transport
    // stops and the range is taken. Delete Silence also runs on an empty
    // file and has no length limit.
    struct Entry { const char* name; std::function<void (EffectCommands&)> run; bool runsOnAnEmptyFile, limited; };
    // Each entry starts its command through a lambda, so that commands with different arguments go
    // through the same four situations below. The two flags mark where Delete Silence differs.
    const Entry entries[] = {
        { "an effect", [] (EffectCommands& e) { e.runProcessing ("Invert", "Inverted", doubler(), nullptr, false); }, false, true },
        { "Stretch", [] (EffectCommands& e) { e.runStretch (1.5, 0.0); }, false, true },
        { "Delete Silence", [] (EffectCommands& e) { e.findSilence (-40.0f, 300.0, 150.0); }, true, false },
        { "Loudness Statistics", [] (EffectCommands& e) { e.showLoudnessStatistics(); }, false, true },
    };

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.name);
        EffectsTestHost host;
        auto& doc = host.document;
        entry.run (host.effects);
        EXPECT_EQ (host.stops, 0) << "no file";

        editview_test::loadSilence (doc, 1, 100, 8000.0);
        // Deleting all 100 samples gives a document that is loaded yet has length 0, which is a
        // different case from having no file.
        doc.deleteRanges ({ { 0, 100 } });
        ASSERT_TRUE (doc.isLoaded());
        ASSERT_EQ (doc.getLength(), 0);
        entry.run (host.effects);
        EXPECT_EQ (host.tasks.size(), entry.runsOnAnEmptyFile ? 1u : 0u) << "an empty file";
        // Playback is stopped only if the command goes ahead; turning down an empty file must not
        // interrupt it.
        EXPECT_EQ (host.stops, entry.runsOnAnEmptyFile ? 1 : 0);

        // Delete Silence has left a task and a stop behind from the empty file, so both records
        // start afresh here.
        host.tasks.clear();
        host.stops = 0;
        editview_test::loadSilence (doc, 1, 2000, 8000.0);
        host.views.setCurrentView (EditorView::multitrack);
        entry.run (host.effects);
        EXPECT_TRUE (host.tasks.empty()) << "the Multitrack View";
        EXPECT_EQ (host.stops, 0);

        host.views.setCurrentView (EditorView::edit);
        host.effects.maxProcessLength = 1000;
        // One sample over the lowered limit of 1000, within a file of 2000.
        editview_test::setSelection (doc, 0, 1001, 0);
        entry.run (host.effects);
        // The transport stops even for the commands that are then refused for their length, so the
        // stop does not depend on the job being started.
        EXPECT_EQ (host.stops, 1);
        EXPECT_EQ (host.tasks.size(), entry.limited ? 0u : 1u) << "over the limit";
        if (entry.limited)
        {
            // Boxes were not cleared on the way, so a count of one also proves that the earlier
            // refusals showed none.
            ASSERT_EQ (host.boxes.size(), 1u);
            EXPECT_TRUE (host.boxes[0].text.startsWith ("That's too long to process in one go"));
        }
    }
}

//==============================================================================
TEST (EffectCommands, RepeatAppliesTheRememberedValuesOrTheDefaults)
{
    EffectsTestHost host;
    auto& doc = host.document;
    editview_test::loadAudio (doc, 1, 1000, 44100.0, [] (int, int) { return 0.1f; });

    // With true the command skips its dialog and takes its values from the remembered map, or the
    // default where the map has no entry, as here.
    host.effects.runEffect (CommandIds::amplify, true);
    EXPECT_EQ (host.status, "Amplified 3.0 dB") << "never confirmed: the default";
    EXPECT_EQ (host.effects.getLastEffect(), 200);

    // Keys are the effect's name, a slash and the parameter's id. The commands read this map at
    // each run, so a value put in after the host was built still counts.
    host.remembered["Amplify/db"] = 6.0;
    host.effects.runEffect (CommandIds::amplify, true);
    EXPECT_EQ (host.status, "Amplified 6.0 dB");
    EXPECT_FALSE (host.repeat) << "the flag is set only around the run";

    // Headless (no dialog parent): a dialog command without the flag does nothing.
    host.effects.runEffect (CommandIds::normalize, false);
    // The two steps are the Amplify runs above; Normalize added none.
    EXPECT_EQ (doc.getUndoNames().size(), 2);
    // The command is noted as the last effect even though it changed nothing, so a later repeat
    // would go to Normalize.
    EXPECT_EQ (host.effects.getLastEffect(), 201);

    // Effects without a dialog run at once.
    host.effects.runEffect (CommandIds::invert, false);
    EXPECT_EQ (host.status, "Inverted");
}

// Going from -22 to -16 LUFS takes 6 dB, which would lift peaks near -3 dB to about +3 dB, some 4
// dB above the ceiling. The target is therefore missed, and the status line has to say so.
TEST (EffectCommands, NormalizeToLoudnessTellsWhatItReachedOnTheStatusLine)
{
    // Through the runner, as the menu runs it: mono, -22 LUFS, peaks near
    // -3 dBFS, to -16 LUFS under -1 dBTP, which the ceiling cannot allow.
    EffectsTestHost host;
    auto& doc = host.document;
    const auto call = wavelot::test::peakyCall (44100.0);
    editview_test::loadAudio (doc, 1, call.getNumSamples(), 44100.0, [&] (int, int i) { return call.getSample (0, i); });
    host.remembered["Normalize to Loudness/preset"] = 2.0;
    host.remembered["Normalize to Loudness/tp"] = -1.0;

    host.effects.runEffect (CommandIds::normalizeToLoudness, true);
    ASSERT_EQ (doc.getUndoNames().size(), 1);
    // The undo step is named after the target, while the status line gives the loudness reached.
    EXPECT_EQ (doc.getUndoNames()[0], "Loudness normalized to -16.0 LUFS");

    juce::AudioBuffer<float> result (1, (int) doc.getLength());
    doc.read (0, 0, result.getNumSamples(), result.getWritePointer (0));
    // Measured again from the stored audio, so the number in the message is checked against the
    // document and not against the effect's own account.
    const auto reached = fx::measureLoudness (result, 44100.0).integratedLufs;
    // The message below is only due when the target is clearly missed, so the test ends here if
    // the audio came within half a unit of it.
    ASSERT_LT (reached, -16.5);
    EXPECT_EQ (host.status, "Loudness normalized: reached " + juce::String (reached, 1)
                                + " LUFS, not -16.0 (the true-peak ceiling of -1.0 dBTP held the gain back)");
}

TEST (EffectCommands, NoiseProfileOfAnotherRateIsRefused)
{
    EffectsTestHost host;
    auto& doc = host.document;
    juce::Random random (7);
    editview_test::loadAudio (doc, 1, 44100, 44100.0, [&] (int, int) { return 0.01f * (random.nextFloat() - 0.5f); });

    // Without a profile the command ends quietly; the single box counted further down shows that
    // this run raised none either.
    host.effects.runEffect (CommandIds::noiseReduction, true);
    EXPECT_TRUE (host.tasks.empty()) << "no profile: nothing";

    // 22050 samples at 44100 Hz are half a second, which the status line gives as 0:00.500.
    editview_test::setSelection (doc, 0, 22050, 0);
    host.effects.runEffect (CommandIds::captureNoiseProfile, false);
    ASSERT_TRUE (host.effects.hasNoiseProfile());
    EXPECT_EQ (host.status, "Noise profile captured from 0:00.500 - now select the audio to clean and use Noise Reduction");
    EXPECT_EQ (host.menuRefreshes, 1);

    // Loading other audio does not drop the profile. It stays with its rate of 44100, and the new
    // file's 48000 no longer fits it.
    editview_test::loadAudio (doc, 1, 48000, 48000.0, [&] (int, int) { return 0.01f * (random.nextFloat() - 0.5f); });
    host.effects.runEffect (CommandIds::noiseReduction, true);
    ASSERT_EQ (host.boxes.size(), 1u);
    EXPECT_EQ (host.boxes[0].title, "Noise Reduction");
    EXPECT_EQ (host.boxes[0].text, "The noise profile was captured at a different sample rate. Capture it again from this file.");
    EXPECT_TRUE (host.tasks.empty());
    EXPECT_EQ (doc.getUndoNames().size(), 0);
}

TEST (EffectCommands, AFailureIsTitledAsAFailureForEveryEffect)
{
    // Every Effects-menu command that writes new audio, with the temp folder
    // full: its box names the effect and says it failed, never the past
    // tense its undo step would have had.
    const struct
    {
        int command;
        const char* title;
    } effects[] = {
        { CommandIds::amplify, "Amplify failed" },
        { CommandIds::normalize, "Normalize failed" },
        { CommandIds::fadeIn, "Fade In failed" },
        { CommandIds::fadeOut, "Fade Out failed" },
        { CommandIds::silenceEffect, "Silence failed" },
        { CommandIds::invert, "Invert failed" },
        { CommandIds::reverse, "Reverse failed" },
        { CommandIds::removeDcOffset, "Remove DC Offset failed" },
        { CommandIds::highPassFilter, "High-Pass Filter failed" },
        { CommandIds::lowPassFilter, "Low-Pass Filter failed" },
        { CommandIds::hardLimiter, "Hard Limiter failed" },
        { CommandIds::dynamicsProcessing, "Dynamics Processing failed" },
        { CommandIds::noiseReduction, "Noise Reduction failed" },
        { CommandIds::normalizeToLoudness, "Normalize to Loudness failed" },
        { CommandIds::graphicEqualizer, "Graphic Equalizer failed" },
        { CommandIds::stretch, "Stretch failed" },
        { CommandIds::deClip, "DeClip failed" },
        { CommandIds::cleanUpSpeech, "Clean Up Speech failed" },
    };

    // A new host for each command, so boxes, undo steps and the noise profile of one cannot affect
    // the next.
    for (const auto& e : effects)
    {
        SCOPED_TRACE (e.title);
        EffectsTestHost host;
        auto& doc = host.document;
        // A tone that clips, so that DeClip has peaks to rebuild.
        editview_test::loadAudio (doc, 2, 22050, 44100.0, [] (int channel, int i)
        {
            // The sine reaches 1.5 and is cut at 0.9, so it is flat wherever its size passes 0.9 /
            // 1.5 = 0.6 of the peak. The right channel runs one radian ahead.
            return juce::jlimit (-0.9f, 0.9f, 1.5f * std::sin (0.05f * (float) i + (float) channel));
        });
        host.remembered["Stretch/len"] = 80.0;

        // Noise Reduction needs a profile first.
        editview_test::setSelection (doc, 0, 4096, 0);
        host.effects.runEffect (CommandIds::captureNoiseProfile, true);
        ASSERT_TRUE (host.effects.hasNoiseProfile());
        // Clears the selection used for the profile, so that the effect works on the whole file.
        editview_test::setSelection (doc, 0, 0, 0);

        {
            // Set only after loading and capturing, which must succeed; from here to the end of
            // the block no store can be written.
            const ScopedStoreWriteLimit full (0);
            host.effects.runEffect (e.command, true);
        }

        EXPECT_EQ (doc.getUndoNames().size(), 0);
        // A command that ended early, for want of a profile or of anything to do, would show no
        // box; the status line then tells which.
        ASSERT_EQ (host.boxes.size(), 1u) << "the status line says: " << host.status;
        EXPECT_EQ (host.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (host.boxes[0].title, juce::String (e.title));
        EXPECT_EQ (host.boxes[0].text, AudioDocument::diskFullMessage);
    }
}
