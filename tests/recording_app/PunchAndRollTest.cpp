// Punch and Roll: the run-up, the skip of the run-up and the latency, and
// the one undo step, over the services of a test run; a click in the
// waveform during the run-up, which the main component answers, on a
// headless main component.
#include "tests/recording_app/RecordingFixture.h"

#include "dsp/SincResampler.h"
#include "ui/TimeRuler.h"

using recording_test::RecordingTest;
using recording_test::ServicesRecordingTest;

TEST_F (ServicesRecordingTest, PunchPointAndRunUp)
{
    struct Case { double fileRate; juce::int64 cursor, selStart, selEnd; juce::int64 point, runUp; };
    const Case cases[] {
        { 44100.0, 52920, 52920, 52920, 52920, 52920 },      // 1.2 s in: the run-up is the whole start
        { 44100.0, 0, 0, 0, 0, 0 },                           // at 0: no run-up
        { 44100.0, 200000, 150000, 190000, 150000, 132300 },  // a selection: only its start counts
        { 48000.0, 100000, 100000, 100000, 100000, 100000 },  // never more than the punch point
    };

    for (const auto& c : cases)
    {
        makeParts (48000.0);
        openNow (makeWav ("base.wav", 5.0, c.fileRate));
        document().setCursor (c.cursor);
        document().setSelection (c.selStart, c.selEnd);

        wavelot::test::CapturedLog log;
        recording().togglePunchAndRoll();
        ASSERT_TRUE (recording().isRecording()) << c.cursor;
        EXPECT_EQ (recording().getPunchPoint(), c.point);
        EXPECT_EQ (recording().getPunchRunUp(), c.runUp);
        EXPECT_EQ (recording().getRecordStart(), c.point - c.runUp);
        EXPECT_TRUE (log.lines.contains ("Punch and Roll from " + formatTime (c.point, c.fileRate) + ", run-up "
                                         + formatTime (c.runUp, c.fileRate))) << log.lines.joinIntoString ("\n");

        feed (4800);
        tick();
        const double runUpSeconds = (double) c.runUp / c.fileRate;
        if (runUpSeconds > 0.1)
            EXPECT_EQ (status(), "Punch and Roll: recording starts in " + juce::String (runUpSeconds - 0.1, 1) + " s");
        else
            EXPECT_TRUE (status().startsWith ("Punch and Roll: recording from ")) << status();

        parts->window.stopTransport();
        EXPECT_FALSE (recording().isRecording());
        TearDown();
    }
}

TEST_F (ServicesRecordingTest, PunchAndRollKeepsWhatCameAfterThePunchPoint)
{
    // Latency 96 + 128 = 224 device samples.
    struct Case { double fileRate; juce::int64 point; juce::int64 recorded; bool changed; juce::int64 newEnd; };
    const Case cases[] {
        // 48 kHz file: run-up 3 s = 144,000, skip 144,224; the minimum is 2,400.
        { 48000.0, 200000, 144224 + 2400, true, 200000 + 2400 },
        { 48000.0, 200000, 144224 + 2399, false, 0 },
        { 48000.0, 200000, 144224 + 1920, false, 0 },         // 40 ms after the punch point
        { 48000.0, 0, 224 + 4800, true, 4800 },               // no run-up: the whole file is replaced
        // 44.1 kHz file on the 48 kHz device: the skip is in device samples, the rest converted.
        { 44100.0, 200000, 144224 + 48000, true, 200000 + SincResampler::importLength (48000, 48000.0, 44100.0) },
    };

    for (const auto& c : cases)
    {
        makeParts (48000.0);
        openNow (makeWav ("base.wav", 5.0, c.fileRate));
        const auto length = document().getLength();
        const auto steps = document().getUndoNames().size();
        document().setCursor (c.point);
        document().setSelection (c.point, c.point);

        recording().togglePunchAndRoll();
        ASSERT_TRUE (recording().isRecording());
        record (c.recorded);
        recording().toggleRecord();
        ASSERT_FALSE (recording().isRecording());

        if (c.changed)
        {
            EXPECT_EQ (document().getLength(), c.newEnd) << c.recorded;
            EXPECT_EQ (document().getUndoNames().size(), steps + 1);
            EXPECT_EQ (document().getUndoNames()[steps], "Punch and Roll");
            EXPECT_EQ (status(), "Punch and Roll: " + formatTime (c.recorded - 144224 + (c.point == 0 ? 144000 : 0), 48000.0)
                                     + " recorded from " + formatTime (c.point, c.fileRate)
                                     + " (Ctrl+Z puts back what was there)");
            document().undo();
            EXPECT_EQ (document().getLength(), length) << "undo puts back the old end in one step";
        }
        else
        {
            EXPECT_EQ (document().getLength(), length);
            EXPECT_EQ (document().getUndoNames().size(), steps);
            EXPECT_EQ (status(), "Punch and Roll: stopped before the punch point - nothing changed");
        }
        TearDown();
    }
}

TEST_F (ServicesRecordingTest, PunchAndRollNeedsAFileInTheEditView)
{
    makeParts();
    recording().togglePunchAndRoll();
    EXPECT_FALSE (recording().isRecording());
    EXPECT_EQ (status(), "Punch and Roll works in the Edit View, on an open file");
}

TEST_F (ServicesRecordingTest, PunchAndRollRefusedWithLittleFreeSpace)
{
    makeParts();
    openNow (makeWav ("base.wav", 1.0));
    freeBytes = 209715199;
    recording().togglePunchAndRoll();
    EXPECT_FALSE (recording().isRecording());
    EXPECT_EQ (lastWarning(), "Punch and Roll: There isn't enough free space to record. Free some space, "
                                     "or choose another drive in Options > Temp Audio Folder.");
}

// The main component's own answer to a waveform click.
TEST_F (RecordingTest, AWaveformClickDuringTheRunUpLeavesPlaybackAlone)
{
    makeMain (44100.0);
    app_test::openNow (*mc, makeWav ("base.wav", 5.0));
    document().setCursor (150000);
    document().setSelection (150000, 150000);

    mc->getRecording().togglePunchAndRoll();
    ASSERT_TRUE (mc->isRecording());
    auto& playback = mc->getPlayback();
    ASSERT_TRUE (playback.isPlaying()) << "the run-up plays";
    const auto start = playback.getBufferPlayer().getRangeStart();
    const auto end = playback.getBufferPlayer().getRangeEnd();
    const auto returnTo = playback.getReturnPosition();
    EXPECT_EQ (end, 150000);

    // A plain click in the waveform moves the cursor, then tells the main component.
    document().setCursor (1000);
    ASSERT_TRUE (mc->getWaveformView().onCursorPlaced);
    mc->getWaveformView().onCursorPlaced();

    EXPECT_TRUE (mc->isRecording());
    EXPECT_TRUE (playback.isPlaying());
    EXPECT_EQ (playback.getBufferPlayer().getRangeStart(), start) << "the run-up did not restart at the click";
    EXPECT_EQ (playback.getBufferPlayer().getRangeEnd(), end);
    EXPECT_EQ (playback.getReturnPosition(), returnTo);
    EXPECT_EQ (recording().getPunchPoint(), 150000);

    mc->stopTransport();
    EXPECT_FALSE (mc->isRecording());
}
