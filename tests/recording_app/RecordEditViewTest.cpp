// Record and its stop in the Edit View, the recording over the services of
// a test run and the open files, with exact sample counts.
#include "tests/recording_app/RecordingFixture.h"
#include "app/FilesController.h"

#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "ui/TimeRuler.h"
#include "dsp/SincResampler.h"

using recording_test::RecordingTest;
using recording_test::ServicesRecordingTest;

// The free space is read through the fixture's freeBytes field, which makeParts hands to the
// controller as a callback, so a value set after makeParts still counts at the start of the take.
TEST_F (ServicesRecordingTest, FreeSpaceAtTheStartDecides)
{
    struct Case { juce::int64 free; bool starts; };
    // The limit is inclusive: 200 x 1024 x 1024 = 209,715,200 bytes starts, one byte less is
    // refused. Both round to "200.0 MB", which is why the refusal below shows the very figure that
    // would have been enough.
    const Case cases[] { { 209715200, true }, { 209715199, false } };

    for (const auto& c : cases)
    {
        makeParts();
        freeBytes = c.free;
        wavelot::test::CapturedLog log;
        recording().toggleRecord();
        EXPECT_EQ (recording().isRecording(), c.starts) << c.free;

        if (c.starts)
        {
            EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("Recording started (Edit View) at 48000 Hz, to "));
            recording().toggleRecord();
        }
        else
        {
            const auto temp = tempAudioFolder().getFullPathName();
            EXPECT_TRUE (log.lines.contains ("Record refused: 200.0 MB free in " + temp)) << log.lines.joinIntoString ("\n");
            EXPECT_EQ (lastWarning(), "Record: There isn't enough free space to record (200.0 MB left on the drive holding "
                                                 + temp + ").\n\nFree some space, or choose another drive in Options > Temp Audio Folder.");
        }
        // Each case builds its own device and controller, so the old ones are torn down by hand
        // before the next makeParts. The framework's own TearDown then finds the pointers already
        // null.
        TearDown();
    }
}

TEST_F (ServicesRecordingTest, ATakeOfFiftyMillisecondsIsKeptOneSampleLessIsNot)
{
    struct Case { double rate; juce::int64 samples; bool kept; };
    // Fifty milliseconds is counted at the device's rate: 48,000 x 0.05 = 2,400 samples and 44,100
    // x 0.05 = 2,205. The last case stops a take into which the test fed nothing.
    const Case cases[] {
        { 48000.0, 2400, true }, { 48000.0, 2399, false },
        { 44100.0, 2205, true }, { 44100.0, 2204, false },
        { 48000.0, 0, false },
    };

    for (const auto& c : cases)
    {
        makeParts (c.rate);
        recording().toggleRecord();
        ASSERT_TRUE (recording().isRecording());
        // Fed without timer ticks, so the decision to keep or drop rests on the samples captured
        // by the stop, not on what a tick last saw.
        feed (c.samples);
        recording().toggleRecord();
        EXPECT_FALSE (recording().isRecording());

        // The Edit View starts empty, so a loaded document can only be the kept take.
        EXPECT_EQ (document().isLoaded(), c.kept) << c.samples;
        if (c.kept)
            EXPECT_EQ (document().getLength(), c.samples);
        else
            EXPECT_EQ (status(), "Recording too short - nothing kept") << c.samples;
        TearDown();
    }
}

TEST_F (ServicesRecordingTest, RecordingIntoAnEmptyEditViewMakesAnUntitledFile)
{
    makeParts();
    wavelot::test::CapturedLog log;
    recording().toggleRecord();
    ASSERT_TRUE (recording().isRecording());
    EXPECT_TRUE (transportPanel().getButton (9).getToggleState()) << "the Record button shows on";

    // The timer ticks once more after the last, shorter chunk, so the status and the head show
    // exactly 48,000 samples and not the last full tick before it.
    record (48000);
    EXPECT_EQ (status(), "Recording 0:01.000  -  Stop or Space to finish");
    EXPECT_EQ (transportPanel().getPosition(), 48000) << "the record head";
    EXPECT_EQ (waveformView().liveTake, recorder().getWriter (0)) << "the waveform shows the growing take";
    EXPECT_EQ (document().getViewStart(), 0);
    EXPECT_EQ (document().getViewEnd(), 48000 * 30) << "a fresh 30-second view";

    record (48000);
    recording().toggleRecord();

    EXPECT_EQ (status(), "Recorded 0:02.000 - Save As to keep it");
    EXPECT_TRUE (document().isLoaded());
    EXPECT_EQ (document().getLength(), 96000);
    EXPECT_EQ (document().getSampleRate(), 48000.0);
    EXPECT_EQ (document().getSourceBits(), 24);
    EXPECT_TRUE (document().isModified());
    EXPECT_EQ (document().getFile(), juce::File());
    EXPECT_EQ (document().getNumChannels(), 2);
    // The view holds a plain pointer to the recorder's writer while the take grows; it has to be
    // cleared at the stop, or the waveform would go on drawing from a finished take.
    EXPECT_EQ (waveformView().liveTake, nullptr);
    EXPECT_FALSE (transportPanel().getButton (9).getToggleState());

    const auto text = log.lines.joinIntoString ("\n");
    // The figures mirror the device string of useDevice: block=512, two inputs and makeParts'
    // default latency of "96/128".
    EXPECT_TRUE (text.contains ("Audio device: Virtual / Virtual Audio, 48000 Hz, 512-sample buffer, 2 of 2 inputs on, "
                                "2 of 2 outputs on, latency 96 in / 128 out")) << text;
    EXPECT_TRUE (text.contains ("Recording stopped: 0:02.000")) << text;
}

TEST_F (ServicesRecordingTest, ATakeIsInsertedAtTheCursorAsOneUndoStep)
{
    struct Case { double deviceRate; double fileRate; bool converted; };
    const Case cases[] {
        { 48000.0, 48000.0, false },
        { 44100.3, 44100.0, false },     // under half a hertz apart: inserted as it is
        { 48000.0, 44100.0, true },      // converted to the file's rate first
    };

    for (const auto& c : cases)
    {
        makeParts (c.deviceRate);
        openNow (makeWav ("base.wav", 1.0, c.fileRate));
        const auto length = document().getLength();
        const auto undoSteps = document().getUndoNames().size();
        // Cursor and selection are both put at 1000, so the selection is empty: nothing is
        // replaced and the file grows by the whole take.
        document().setCursor (1000);
        document().setSelection (1000, 1000);

        recording().toggleRecord();
        record (24000);
        recording().toggleRecord();

        // The 24,000 device samples are half a second, so at 44.1 kHz about 22,050 go in.
        // importLength gives the exact count, rounding included.
        const juce::int64 inserted = c.converted ? SincResampler::importLength (24000, c.deviceRate, c.fileRate) : 24000;
        EXPECT_EQ (document().getLength(), length + inserted) << c.deviceRate;
        EXPECT_EQ (document().getSampleRate(), c.fileRate);
        EXPECT_EQ (document().getUndoNames().size(), undoSteps + 1);
        // The count before the take is also the index of the step it adds.
        EXPECT_EQ (document().getUndoNames()[undoSteps], "Record");
        EXPECT_EQ (document().getSelectionStart(), 1000);
        EXPECT_EQ (document().getSelectionEnd(), 1000 + inserted);
        // Two rates are in play: the take's length is told at the device's rate, the place it went
        // to at the file's.
        EXPECT_EQ (status(), "Recorded " + formatTime (24000, c.deviceRate) + " at " + formatTime (1000, c.fileRate));

        document().undo();
        EXPECT_EQ (document().getLength(), length);
        TearDown();
    }
}

TEST_F (ServicesRecordingTest, AConversionThatCannotBeWrittenOpensTheTakeOnItsOwn)
{
    makeParts (48000.0);
    openNow (makeWav ("base.wav", 1.0, 44100.0));
    const auto length = document().getLength();

    recording().toggleRecord();
    record (24000);
    {
        // Everything captured is on disk; the converted copy finds the disk full.
        ScopedStoreWriteLimit full (0);
        recording().toggleRecord();
    }

    EXPECT_EQ (parts->editor.files.openFileCount(), 2);
    EXPECT_EQ (document().getLength(), 24000) << "the take, whole";
    EXPECT_EQ (document().getSampleRate(), 48000.0);
    EXPECT_EQ (document().getSourceBits(), 24);
    EXPECT_TRUE (document().isModified());
    // Only the two ends of the message are compared; the reason between the brackets is left open.
    EXPECT_TRUE (status().startsWith ("Recorded 0:00.500 - couldn't convert it to 44100 Hz (")) << status();
    EXPECT_TRUE (status().endsWith ("), so it opened as a new file - Save As to keep it")) << status();

    parts->editor.files.switchToFile (0);
    EXPECT_EQ (document().getLength(), length) << "the file recorded into is as it was";
}

TEST_F (ServicesRecordingTest, TheViewFollowsTheRecordHead)
{
    // At 1,000 Hz the fresh 30-second view is just 30,000 samples wide, so a short feed reaches
    // its edge.
    makeParts (1000.0);
    recording().toggleRecord();
    record (1000);
    EXPECT_EQ (document().getViewEnd(), 30000);
    // Heads go 1,000 + 33 per tick: after 833 ticks 28,489, still under 28,500 (95 %), after 834
    // ticks 28,522, which moves the view. It then starts at 6,022, so the next move would need a
    // head past 34,522, and the feed ends at 29,000.
    record (28000);
    // Ticks of 33 samples: the first head past 95 % of the view is 28,522,
    // and the view then starts three quarters of its width before it.
    EXPECT_EQ (document().getViewStart(), 28522 - 22500);
    EXPECT_EQ (document().getViewEnd(), 28522 - 22500 + 30000);
    recording().toggleRecord();
}

// A file opened while a take grows (a second start hands one over) ends the
// recording and becomes current; the take still lands in the file it was
// recorded into, and the other file is left as it was.
TEST_F (RecordingTest, ATakeEndsInTheFileItWasRecordedIntoWhenAnotherFileOpensMeanwhile)
{
    makeMain (48000.0);
    app_test::openNow (*mc, makeWav ("show.wav", 1.0, 48000.0));
    const auto showLength = document().getLength();
    document().setCursor (1000);
    document().setSelection (1000, 1000);

    mc->getRecording().toggleRecord();
    ASSERT_TRUE (mc->isRecording());
    record (24000);

    const auto voiceOver = makeWav ("vo.wav", 0.5, 48000.0);
    // Read before the file is opened, to show later that nothing was written to it on disk.
    const auto voiceOverBytes = voiceOver.loadFileAsString();
    app_test::openNow (*mc, voiceOver);
    ASSERT_FALSE (mc->isRecording());

    auto& files = mc->getFiles();
    ASSERT_EQ (files.openFileCount(), 2);
    files.switchToFile (1);
    EXPECT_EQ (document().getFile(), voiceOver);
    // Half a second at 48 kHz is 24,000 samples, the same length as the take, so the length alone
    // can't tell the two apart. The empty undo list, the unmodified state and the unchanged bytes
    // complete the proof.
    EXPECT_EQ (document().getLength(), 24000) << "the voice-over keeps its own audio";
    EXPECT_TRUE (document().getUndoNames().isEmpty());
    EXPECT_FALSE (document().isModified());
    EXPECT_EQ (voiceOver.loadFileAsString(), voiceOverBytes);

    files.switchToFile (0);
    EXPECT_EQ (document().getLength(), showLength + 24000) << "the take is in the file it was recorded into";
    ASSERT_EQ (document().getUndoNames().size(), 1);
    EXPECT_EQ (document().getUndoNames()[0], "Record");
}

// A file a second start hands over while a take grows waits for the
// recording to stop, and the status line says so beside the recording's
// time, tick after tick; then it opens and is shown, and the take is in the
// file it was recorded into.
TEST_F (RecordingTest, AFileHandedOverWhileRecordingWaitsForTheStopAndSaysSo)
{
    makeMain (48000.0);
    app_test::openNow (*mc, makeWav ("show.wav", 1.0, 48000.0));
    const auto showLength = document().getLength();
    const auto voiceOver = makeWav ("vo.wav", 0.5, 48000.0);

    mc->getRecording().toggleRecord();
    ASSERT_TRUE (mc->isRecording());
    record (4800);

    mc->openHandedFile (voiceOver);
    // More ticks after the hand-over rewrite the status line each time, so the note about the
    // waiting file has to survive them.
    record (4800);
    EXPECT_TRUE (mc->isRecording()) << "the hand-over ended the take";
    EXPECT_TRUE (status().startsWith ("Recording ")) << status();
    EXPECT_TRUE (status().contains ("vo.wav will open when the recording stops")) << status();
    EXPECT_EQ (mc->getFiles().openFileCount(), 1);

    mc->getRecording().toggleRecord();
    ASSERT_FALSE (mc->isRecording());
    // The waiting file opens some time after the stop, not within it, so the message loop is run
    // until its name shows.
    ASSERT_TRUE (wavelot::test::pumpUntil ([this] { return document().getFile().getFileName() == "vo.wav"; }, 60000))
        << status();
    EXPECT_FALSE (status().contains ("will open")) << status();

    auto& files = mc->getFiles();
    ASSERT_EQ (files.openFileCount(), 2);
    files.switchToFile (0);
    // Both feeds count, 4,800 before the hand-over and 4,800 after it: the take went on without a
    // gap.
    EXPECT_EQ (document().getLength(), showLength + 9600) << "the take is in the file it was recorded into";
}
