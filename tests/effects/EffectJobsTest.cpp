/*
 * Runs the longer jobs (generating, stretching, deleting silence, measuring and converting) on a
 * real document through a test host. The host records tasks, message boxes and the status, and its
 * cancelAfter and maxProcessLength settings force a cancel or a refusal. After each job a test
 * compares the length, undo names and status. A job that fails or is cancelled must leave the
 * document as it was. Calls within a test build on each other, so their order matters.
 */
#include "tests/effects/EffectsTestHost.h"

#include "document/StoreWriter.h"
#include "effects/EffectJobs.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

#include <cmath>

using effects_test::EffectsTestHost;

namespace
{
float sine (int, int i)
{
    // The rate is fixed at 8000 Hz, so the pitch is 440 Hz only in documents loaded at that rate.
    // The channel is ignored, which makes both channels equal.
    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 8000.0);
}

/** Speech-like: 0.4 s of tone, 0.8 s of silence, repeated. */
float bursts (int c, int i)
{
    // At 8000 Hz the pattern repeats every 1.2 s: 3200 samples of tone, then 6400 of silence.
    return (i % 9600) < 3200 ? sine (c, i) : 0.0f;
}
} // namespace

TEST (Generate, ReplacesTheSelectionInsertsAtTheCursorOrMakesANewFile)
{
    EffectsTestHost host;
    auto& doc = host.document;

    // No file: a new stereo untitled file, marked changed.
    host.effects.generate (4410, 2, 44100.0, "white noise at -20.0 dBFS",
                           EffectJobs::planGenerator (CommandIds::generateNoise, { { "colour", 0 }, { "db", -20 } }, 44100.0, 2).fill);
    // The checks below read the document, so they make sense only if generating has created one.
    ASSERT_TRUE (doc.isLoaded());
    EXPECT_EQ (doc.getLength(), 4410);
    EXPECT_EQ (doc.getNumChannels(), 2);
    EXPECT_TRUE (doc.isModified());
    EXPECT_EQ (host.status, "Generated white noise at -20.0 dBFS");
    EXPECT_EQ (host.fileListRefreshes, 1);

    // At the cursor.
    editview_test::setSelection (doc, 1000, 1000, 1000);
    // 0.01 s at 44100 Hz is 441 samples, the growth expected below.
    const auto silence = EffectJobs::planGenerator (CommandIds::generateSilence, { { "secs", 0.01 } }, 44100.0, 2);
    host.effects.generate (silence.count, 2, 44100.0, silence.label, silence.fill);
    EXPECT_EQ (doc.getLength(), 4410 + 441);
    // The inserted sound ends up selected, from the old cursor at 1000 to 1441.
    EXPECT_EQ (doc.getSelectionStart(), 1000);
    EXPECT_EQ (doc.getSelectionEnd(), 1441);
    // The insertion is the first undo step; creating the new file did not add one.
    ASSERT_EQ (doc.getUndoNames().size(), 1);
    EXPECT_EQ (doc.getUndoNames()[0], "Generate 0.01 s of silence");

    // Over a selection.
    editview_test::setSelection (doc, 0, 2000, 0);
    // Here the length is 100 and not silence.count, so the result shows that the count argument
    // decides and not the label.
    host.effects.generate (100, 2, 44100.0, silence.label, silence.fill);
    // 4851 samples minus the 2000 selected plus 100 new ones leaves 2951.
    EXPECT_EQ (doc.getLength(), 4410 + 441 - 2000 + 100);
    EXPECT_EQ (doc.getSelectionEnd(), 100);
    EXPECT_EQ (doc.getUndoNames().size(), 2);
}

TEST (Generate, AFullDiskOrACancelChangesNothing)
{
    EffectsTestHost host;
    auto& doc = host.document;
    editview_test::loadSilence (doc, 1, 1000, 8000.0);
    // 20 s at 8000 Hz is 160000 samples, enough work to run into the write limit or be cancelled
    // midway.
    const auto tone = EffectJobs::planGenerator (CommandIds::generateTones, { { "hz", 100 }, { "db", -6 }, { "secs",
                                                                              20 } }, 8000.0, 1);

    {
        // The limit holds only until the end of this block, so the runs after it can write again.
        const ScopedStoreWriteLimit full (1000);
        host.effects.generate (tone.count, 1, 8000.0, tone.label, tone.fill);
    }
    EXPECT_EQ (host.status, "Could not generate (disk full?)");
    EXPECT_EQ (doc.getLength(), 1000);

    host.cancelAfter = 1;
    host.effects.generate (tone.count, 1, 8000.0, tone.label, tone.fill);
    EXPECT_EQ (host.status, "Cancelled - nothing changed");
    EXPECT_EQ (doc.getLength(), 1000);
    // Neither the failed run nor the cancelled one may leave an undo step behind.
    EXPECT_EQ (doc.getUndoNames().size(), 0);

    // Two minutes of output is the last without a window.
    EXPECT_FALSE (host.tasks[0].window);
    // Cancels at once, so two minutes of tone need not be produced. The task is recorded all the
    // same, and its window flag is what counts.
    host.cancelAfter = 0;
    // 960001 samples, one more than two minutes at this rate.
    host.effects.generate (8000 * 120 + 1, 1, 8000.0, tone.label, tone.fill);
    EXPECT_TRUE (host.tasks.back().window);
    EXPECT_EQ (host.tasks.back().title, "Generating");
}

TEST (Stretch, ReplacesTheRangeAndReportsBothLengths)
{
    EffectsTestHost host;
    auto& doc = host.document;
    editview_test::loadAudio (doc, 2, 16000, 8000.0, sine);
    doc.setEditChannels (1);
    // Selects the second half, 8000 samples or one second.
    editview_test::setSelection (doc, 8000, 16000, 8000);

    host.effects.runStretch (1.0, 0.0);
    EXPECT_TRUE (host.tasks.empty()) << "100 % and no pitch: nothing at all";

    host.effects.runStretch (1.5, 0.0);
    // The 8000 selected samples become 12000, and the 8000 before them stay.
    EXPECT_EQ (doc.getLength(), 8000 + 12000);
    EXPECT_EQ (host.status, "Stretched to 150.0 % (0:01.000 -> 0:01.500)");
    EXPECT_EQ (doc.getUndoNames()[0], "Stretched to 150.0 %");
    EXPECT_EQ (host.tasks[0].title, "Stretching");

    // Refused ranges get the runner's box, titled Stretch; nothing runs.
    host.effects.maxProcessLength = 100;
    host.effects.runStretch (0.5, 0.0);
    ASSERT_EQ (host.boxes.size(), 1u);
    EXPECT_EQ (host.boxes[0].title, "Stretch");
    // Still the one task from the 1.5 stretch, so the refusal came before a task was started.
    EXPECT_EQ (host.tasks.size(), 1u);

    // Lifts the limit again, so that this run stops because of the cancel and not because of its
    // length.
    host.effects.maxProcessLength = 1 << 30;
    host.cancelAfter = 0;
    host.effects.runStretch (0.5, 0.0);
    EXPECT_EQ (host.status, "Cancelled - nothing changed");
    EXPECT_EQ (doc.getLength(), 20000);
}

TEST (DeleteSilence, ShortensTheGapsAsOneStep)
{
    EffectsTestHost host;
    auto& doc = host.document;
    // Each gap lasts 800 ms, longer than the 300 ms minimum. The third one runs to the end of the
    // file and is counted too.
    editview_test::loadAudio (doc, 1, 9600 * 3, 8000.0, bursts);

    host.effects.findSilence (-40.0f, 300.0, 150.0);
    EXPECT_LT (doc.getLength(), 9600 * 3);
    // Three gaps are shortened but form one undo step, so a single undo brings them all back.
    ASSERT_EQ (doc.getUndoNames().size(), 1);
    EXPECT_EQ (doc.getUndoNames()[0], "Delete Silence");
    EXPECT_TRUE (host.status.startsWith ("Deleted silence: 3 gaps shortened, ")) << host.status;
    EXPECT_EQ (host.tasks[0].title, "Finding silence");

    // A minimum of 5000 ms is longer than any gap, so nothing is edited and no step is added.
    host.effects.findSilence (-40.0f, 5000.0, 150.0);
    EXPECT_EQ (host.status, "No silence long enough to shorten");
    EXPECT_EQ (doc.getUndoNames().size(), 1);

    host.cancelAfter = 0;
    // Kept to show that the cancel leaves the old status standing, unlike generating and
    // stretching, which announce it.
    const auto before = host.status;
    host.effects.findSilence (-40.0f, 300.0, 0.0);
    EXPECT_EQ (host.status, before) << "a cancel says nothing";
    EXPECT_EQ (doc.getUndoNames().size(), 1);
}

TEST (LoudnessStatistics, ShowsTheReportOrRefusesAPrefix)
{
    EffectsTestHost host;
    auto& doc = host.document;
    editview_test::loadAudio (doc, 2, 8000 * 4, 8000.0, sine);

    host.effects.showLoudnessStatistics();
    ASSERT_EQ (host.boxes.size(), 1u);
    EXPECT_EQ (host.boxes[0].title, "Loudness Statistics");
    EXPECT_TRUE (host.boxes[0].text.startsWith ("Whole file, 0:04.000\n\nIntegrated loudness:  -")) << host.boxes[0].text;
    EXPECT_TRUE (host.status.startsWith ("Integrated -")) << host.status;
    EXPECT_EQ (host.tasks[0].title, "Measuring loudness");
    // Measuring only reads, so it must not appear in the undo list.
    EXPECT_EQ (doc.getUndoNames().size(), 0);

    // The file has 32000 samples. With a limit of 8000 it must be refused outright, as figures for
    // its first second would pass for those of the whole file.
    host.effects.maxProcessLength = 8000;
    host.effects.showLoudnessStatistics();
    ASSERT_EQ (host.boxes.size(), 2u);
    EXPECT_EQ (host.boxes[1].title, "Loudness Statistics");
    EXPECT_TRUE (host.boxes[1].text.startsWith ("That's too long to process in one go")) << host.boxes[1].text;
    EXPECT_EQ (host.tasks.size(), 1u);
}

TEST (ConvertSampleType, ConvertsOrLeavesTheDocumentAsItWas)
{
    EffectsTestHost host;
    auto& doc = host.document;
    // The left channel is constant, the right one flips sign every sample, which is a 24 kHz
    // signal. Going to 16000 Hz can keep nothing above 8 kHz, so the right channel fades to almost
    // nothing.
    editview_test::loadAudio (doc, 2, 480000, 48000.0, [] (int c, int i) { return c == 0 ? 0.5f : (i % 2 == 0 ? 0.25f : -0.25f); });
    doc.addCue (48000);

    // Same rate and channels: nothing at all.
    host.effects.runConvertSampleType ({ { "rate", 6 }, { "ch", 1 } });
    // Rate entry 6 is 48000 Hz and channel entry 1 is stereo, which the document already is.
    EXPECT_TRUE (host.tasks.empty());

    // A full disk is not a cancel.
    {
        const ScopedStoreWriteLimit full (1000);
        host.effects.runConvertSampleType ({ { "rate", 2 }, { "ch", 1 } });
    }
    // Running out of space has its own message, so it cannot be mistaken for the "Convert
    // cancelled" below.
    EXPECT_EQ (host.status, AudioDocument::diskFullMessage);
    EXPECT_EQ (doc.getLength(), 480000);

    host.cancelAfter = 0;
    host.effects.runConvertSampleType ({ { "rate", 2 }, { "ch", 1 } });
    EXPECT_EQ (host.status, "Convert cancelled");
    EXPECT_EQ (doc.getLength(), 480000);
    EXPECT_EQ (doc.getSampleRate(), 48000.0);

    // A negative value lets the task run to its end.
    host.cancelAfter = -1;
    host.effects.runConvertSampleType ({ { "rate", 2 }, { "ch", 1 } });
    EXPECT_EQ (host.status, "Converted to 16000 Hz stereo");
    // 480000 * 16000 / 48000 = 160000, so it still lasts ten seconds.
    EXPECT_EQ (doc.getLength(), 160000);
    EXPECT_EQ (doc.getSampleRate(), 16000.0);
    ASSERT_EQ (doc.getCues().size(), 1u);
    // The cue keeps its time and not its sample number: 48000 at 48000 Hz is one second, which is
    // 16000 at the new rate.
    EXPECT_EQ (doc.getCues()[0].position, 16000);

    // Same rate, stereo to mono: the mean of the channels, unresampled.
    host.effects.runConvertSampleType ({ { "rate", 2 }, { "ch", 0 } });
    EXPECT_EQ (doc.getNumChannels(), 1);
    EXPECT_EQ (doc.getLength(), 160000);
    float value = 0.0f;
    // Reads one sample well away from the start, where the resampling filter has settled. The mean
    // of about 0.5 and 0 is near 0.25, comfortably above the limit.
    doc.read (0, 1000, 1, &value);
    EXPECT_GT (value, 0.1f);
    EXPECT_EQ (host.tasks.back().title, "Converting");
}
