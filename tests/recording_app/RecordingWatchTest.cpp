// What guards a take while it grows: the disk watch, failed writes, a device
// that changes, over the services of a test run, with monitoring and the
// record input through the shell's commands; and, on a headless main
// component, the main component refusing what would disturb the recording.
#include "tests/recording_app/RecordingFixture.h"
#include "app/FilesController.h"

#include "app/MainCommands.h"
#include "document/StoreWriter.h"
#include "ui/CommandIds.h"
#include "editview/LevelMeter.h"

using recording_test::RecordingTest;
using recording_test::ServicesRecordingTest;

// The limits are probed from one byte below: 2147483647 is 2 GiB less one byte, 209715199 is 200
// MiB less one byte. Below the first the take goes on under a warning, below the second it is
// stopped and kept. The messages round, so they still read 2.0 GB and 200.0 MB.
TEST_F (ServicesRecordingTest, TheDiskWatchWarnsOnceThenStopsKeepingTheTake)
{
    makeParts();
    recording().toggleRecord();
    ASSERT_TRUE (recording().isRecording());

    record (4800);
    freeBytes = 2147483647; // under 2 GiB
    tick (30);
    EXPECT_EQ (lastWarning().upToFirstOccurrenceOf (":", false, false), "Low disk space");
    EXPECT_TRUE (status().endsWith ("  -  LOW DISK SPACE: 2.0 GB free")) << status();
    EXPECT_TRUE (recording().isRecording());

    // Up and down around 2 GiB again: no second warning.
    freeBytes = 3LL * 1024 * 1024 * 1024;
    tick (30);
    freeBytes = 1024LL * 1024 * 1024;
    tick (30);
    // Space has fallen to 1 GiB by now, so a repeated warning would have put another figure in
    // place of the 2.0 GB one.
    EXPECT_TRUE (lastWarning().contains ("Only 2.0 GB is left")) << "no second warning";

    // 4 ticks recorded the start, so the last check was 4 ticks ago: the
    // next one comes 26 ticks on.
    freeBytes = 209715199;
    // Counted from the start, 4 ticks and three times 30 make 94, with looks at the space at 30,
    // 60 and 90. The next look is at 120: 25 more ticks reach 119 and must change nothing, and the
    // one after them stops the take.
    tick (25);
    EXPECT_TRUE (recording().isRecording()) << "the space is looked at every 30 ticks";
    tick (1);
    EXPECT_FALSE (recording().isRecording());
    EXPECT_TRUE (lastWarning().startsWith ("Recording stopped: The drive holding the temp audio folder is almost full (200.0 MB left)"));
    EXPECT_EQ (status(), "Recording stopped: disk almost full (200.0 MB left) - take kept");
    EXPECT_EQ (document().getLength(), 4800);
}

// What happens to the take depends on whether something reached the disk before the failure. With
// 4800 samples written (0.1 s at 48 kHz) those are kept and the status gives their length; with
// none there is no document to keep, and the wording changes from stopped to failed.
TEST_F (ServicesRecordingTest, AFullDiskKeepsWhatWasWrittenBeforeIt)
{
    struct Case { juce::int64 before; bool kept; };
    const Case cases[] { { 4800, true }, { 0, false } };

    for (const auto& c : cases)
    {
        makeParts();
        recording().toggleRecord();
        record (c.before);
        {
            // The limit holds to the end of this block, so the ticks that let the recording notice
            // the failed write have to run inside it.
            ScopedStoreWriteLimit full (0);
            record (4800);
            tick (30);
        }
        EXPECT_FALSE (recording().isRecording());

        if (c.kept)
        {
            EXPECT_EQ (document().getLength(), c.before);
            EXPECT_EQ (status(), "Disk write failed - kept the 0:00.100 recorded before it");
            EXPECT_TRUE (lastWarning().startsWith ("Recording stopped: Wavelot couldn't write more of the recording to disk"));
        }
        else
        {
            EXPECT_FALSE (document().isLoaded());
            EXPECT_EQ (status(), "Recording failed: could not write to disk");
            EXPECT_TRUE (lastWarning().startsWith ("Recording failed: Wavelot couldn't write the recording to disk"));
        }
        // Called by hand so that the next case starts from fresh parts. The test framework calls
        // it once more after the body, so TearDown has to bear a second call in a row.
        TearDown();
    }
}

TEST_F (ServicesRecordingTest, ALostDeviceMidTakeKeepsTheTake)
{
    makeParts();
    recording().toggleRecord();
    record (9600);
    feed (512); // captured, not yet drained when the device goes

    playback().getDeviceManager().closeAudioDevice();
    tick();

    EXPECT_FALSE (recording().isRecording());
    EXPECT_EQ (lastWarning(), "Recording stopped: The audio device stopped, so recording stopped. The take has been kept.");
    // The 512 samples that were captured but not yet drained are in the take as well: the stop has
    // to empty the recorder before it hands the audio over, or the end of the take would be lost.
    EXPECT_EQ (document().getLength(), 9600 + 512);
}

TEST_F (ServicesRecordingTest, ADeviceChangeMidTakeStopsAndKeepsTheTakeAtItsRate)
{
    makeParts (44100.0);
    recording().toggleRecord();
    record (44100);

    // The device restarts (as on a new block size) while the take grows.
    recorder().audioDeviceAboutToStart (playback().getDeviceManager().getCurrentAudioDevice());
    // Sound that arrives after the restart belongs to the new device set-up. It must stay out of
    // the take, which keeps its 44100 samples, unlike the lost device above, where the captured
    // rest is added.
    feed (512);
    tick();

    EXPECT_FALSE (recording().isRecording());
    EXPECT_EQ (lastWarning(), "Recording stopped: The audio device changed, so recording stopped. The take has been kept.");
    EXPECT_EQ (document().getLength(), 44100);
    EXPECT_EQ (document().getSampleRate(), 44100.0);
}

// The first input carries 0.5 and the second 0.25. A pair shows one input on each side of the
// meter; a pair whose second half is -1 is a single input, and its level appears on both sides.
TEST_F (ServicesRecordingTest, MonitoringShowsTheRecordLevel)
{
    struct Case { InputPair input; float left, right; };
    const Case cases[] { { { 0, 1 }, 0.5f, 0.25f }, { { 1, -1 }, 0.25f, 0.25f }, { { 0, -1 }, 0.5f, 0.5f } };

    for (const auto& c : cases)
    {
        makeParts();
        recording().getInputs().setEditViewInput (c.input);
        tick (100); // the meter falls to its floor while nothing is monitored
        commands().dispatcher.perform (CommandIds::monitorRecordLevel);
        EXPECT_EQ (status(), "Monitoring the record level (F10 to stop)");
        EXPECT_TRUE (commands().host.isMonitoring());

        feed (512);
        tick();
        auto& meter = transportPanel().getMeter();
        EXPECT_EQ (meter.getLevel (0), LevelMeter::toDecibels (c.left));
        EXPECT_EQ (meter.getLevel (1), LevelMeter::toDecibels (c.right));
        const auto shown = meter.getLevel (0);

        commands().dispatcher.perform (CommandIds::monitorRecordLevel);
        EXPECT_EQ (status(), "Input monitoring off");
        // The input still sounds at the same level here, so a lower meter shows that monitoring is
        // off, not that the input went quiet.
        feed (512);
        tick();
        EXPECT_LT (meter.getLevel (0), shown) << "the meter falls";
        TearDown();
    }
}

// Four calls may add one line between them, and that line has to tell of the open inputs. The
// capture begins after makeParts, so what the set-up logs is not counted.
TEST_F (ServicesRecordingTest, TheDeviceLineIsLoggedOnlyWhenItChanges)
{
    makeParts();
    wavelot::test::CapturedLog log;
    recording().showDeviceStatus();
    recording().showDeviceStatus();
    juce::String error;
    ASSERT_TRUE (ensureInputOpen (playback().getDeviceManager(), error)) << error;
    recording().showDeviceStatus();
    recording().showDeviceStatus();

    juce::StringArray deviceLines;
    for (const auto& line : log.lines)
        if (line.startsWith ("Audio device: "))
            deviceLines.add (line);
    ASSERT_EQ (deviceLines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (deviceLines[0].contains ("2 of 2 inputs on")) << deviceLines[0];
}

TEST_F (ServicesRecordingTest, TheRecordInputMenuChoosesTheEditViewInput)
{
    makeParts (48000.0, 4);
    juce::String error;
    ASSERT_TRUE (ensureInputOpen (playback().getDeviceManager(), error)) << error;
    recording().refreshInputChoices();
    ASSERT_EQ (commands().host.getRecordInputNames().size(), 6);

    commands().dispatcher.getMenuForIndex (8);
    // The menu is asked for first and then the item is selected, the order in which a menu bar
    // makes these calls. Choices count from 0, and number 3 of the six is the second input alone,
    // the pair { 1, -1 }.
    commands().dispatcher.menuItemSelected (CommandIds::recordInputBase + 3);
    EXPECT_EQ (status(), "Edit View records from In 2");
    EXPECT_EQ (commands().host.getRecordInputPair(), (InputPair { 1, -1 }));

    recording().toggleRecord();
    EXPECT_EQ (recorder().getTakes().front(), (InputPair { 1, -1 }));
    record (4800);
    recording().toggleRecord();
    EXPECT_EQ (document().getNumChannels(), 1);
}

// The main component's own guards: its transport buttons, scrub, file
// switch, command dispatch and view switch while a take grows.
TEST_F (RecordingTest, WhileRecordingTheShellRefusesWhatWouldDisturbIt)
{
    makeMain();
    app_test::openNow (*mc, makeWav ("a.wav", 1.0, 48000.0));
    // The second file opened is the one on screen, at index 1, so switching to index 0 below would
    // be a real switch.
    app_test::openNow (*mc, makeWav ("b.wav", 1.0, 48000.0));
    mc->getRecording().toggleRecord();
    ASSERT_TRUE (mc->isRecording());

    const struct { const char* what; std::function<void()> act; juce::String expected; } cases[] {
        { "switch file", [&] { mc->getFiles().switchToFile (0); }, "Stop recording before switching files" },
        { "Play button", [&] { mc->getTransportPanel().onPlay(); }, "Stop recording first (Space)" },
        { "Pause button", [&] { mc->getTransportPanel().onPause(); }, "Stop recording first (Space)" },
        { "Play looped", [&] { mc->getTransportPanel().onPlayLooped(); }, "Stop recording first (Space)" },
        { "Play to end", [&] { mc->getTransportPanel().onPlayToEnd(); }, "Stop recording first (Space)" },
        { "Rewind", [&] { mc->getTransportPanel().onRewind(); }, "Stop recording first (Space)" },
        { "Fast forward", [&] { mc->getTransportPanel().onFastForward(); }, "Stop recording first (Space)" },
        { "scrub", [&] { mc->scrub (100, 0); }, "Stop recording first (Space)" },
        { "a command", [&] { mc->getCommands().getDispatcher().perform (CommandIds::undo); }, "Stop recording first (Space)" },
    };
    for (const auto& c : cases)
    {
        // Several cases expect the same words, so the status is emptied first; otherwise the
        // message of the case before could pass for this one.
        mc->setStatus ({});
        c.act();
        EXPECT_EQ (status(), c.expected) << c.what;
        EXPECT_TRUE (mc->isRecording()) << c.what;
        EXPECT_EQ (mc->getFiles().currentFileIndex(), 1) << c.what;
    }

    // Whatever stops the transport (here a switch of view) ends the
    // recording and keeps it.
    record (4800);
    // Read while the 4800 samples are captured but not yet part of the document: they must be
    // added by the change of view, which ends the recording.
    const auto before = document().getLength();
    mc->setView (EditorView::edit);
    EXPECT_FALSE (mc->isRecording());
    EXPECT_EQ (document().getLength(), before + 4800);
}
