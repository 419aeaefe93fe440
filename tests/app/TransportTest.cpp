// Edits through applyEdit, the transport state machine on an offline
// device, the timer, the window title and the open job's windowed paths.
#include "tests/app/AppFixture.h"
#include "app/BackgroundTask.h"
#include "app/FilesController.h"

#include "app/MainCommands.h"
#include "app/WindowTaskRunner.h"

#include "app/WavelotApplication.h"
#include "support/ApplicationObject.h"
#include "support/CapturedLog.h"
#include "support/TestAudioOutput.h"
#include "ui/CommandIds.h"

#include <thread>

using app_test::MainComponentTest;
using app_test::openNow;
using wavelot::test::pumpUntil;
using wavelot::test::CapturedLog;
using wavelot::test::useTestOutput;

namespace
{
/** Stands in for a sound card that runs for a while and stops again. */
void pullAudio (MainComponent& mc, int blocks, int blockSize = 512)
{
    // Preparing here and releasing after the loop makes each call a complete device run, so the
    // transport is left unprepared when the function returns.
    mc.getPlayback().getTransport().prepareToPlay (blockSize, 44100.0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // The blocks are pulled in a tight loop on the test thread, with no waiting for real time. The
    // call asks for blocks x blockSize samples, so 8 blocks of 512 ask for 4096.
    for (int i = 0; i < blocks; ++i)
    {
        juce::AudioSourceChannelInfo info (&buffer, 0, blockSize);
        mc.getPlayback().getTransport().getNextAudioBlock (info);
    }
    mc.getPlayback().getTransport().releaseResources();
}

/** A headless main component inside a window that is never shown, so the
    title can be watched. */
struct WindowedComponent
{
    // The 0 asks for no title bar buttons, and the false keeps the window off the desktop, so
    // nothing appears on screen.
    WindowedComponent() : window ("Wavelot", juce::Colours::black, 0, false)
    {
        // The window must not own the component, because mc is a member and is destroyed with this
        // struct. The true makes the window take its size from the component.
        window.setContentNonOwned (&mc, true);
        useTestOutput (mc.getPlayback().getDeviceManager());
    }
    // Members are destroyed in reverse order, so mc goes before the window. Clearing the content
    // first makes the window let go of mc while both still exist.
    ~WindowedComponent() { window.clearContentComponent(); }

    // Declared before mc so that it is built first and destroyed last; the constructor body can
    // then join the two.
    juce::DocumentWindow window;
    MainComponent mc { true };
};
} // namespace

// Follows one edit, its undo and a refused edit through applyEdit, watching the transport, the
// undo lists and the window title. Playback is started first so that the edit has something to
// stop.
TEST_F (MainComponentTest, ApplyEditMakesOneUndoableStepAndRetitles)
{
    WindowedComponent w;
    auto& mc = w.mc;
    openNow (mc, makeWav ("call.wav", 3.0));
    // Runs the message loop for a moment so that pending change messages can be handled before the
    // title is read.
    wavelot::test::pumpFor (50);
    EXPECT_EQ (w.window.getName(), "call.wav - Wavelot");

    mc.getEditView().playRange (0, 44100, false);
    ASSERT_TRUE (mc.getPlayback().getTransport().isPlaying());

    // The second argument is an end position, not a length: removing 44100 to 88200 from 132300
    // samples leaves 88200, the two seconds expected below. Taken as a length it would leave
    // 44100.
    mc.applyEdit (mc.getDocument(), [&] { mc.getDocument().deleteRange (44100, 2 * 44100); });
    EXPECT_FALSE (mc.getPlayback().getTransport().isPlaying()) << "an edit stops the transport";
    EXPECT_EQ (mc.getDocument().getLength(), 2 * 44100);
    EXPECT_TRUE (mc.getDocument().isModified());
    EXPECT_EQ (mc.getDocument().getUndoNames().size(), 1);
    EXPECT_EQ (w.window.getName(), "*call.wav - Wavelot");
    // The player must still run at the file's rate after the edit, or the shortened audio would
    // play at the wrong speed.
    EXPECT_EQ (mc.getPlayback().getPlayerRate(), 44100.0);

    // Undo changes the audio too, so it goes through applyEdit like the deletion did. The length
    // returns to 132300 samples and the step moves to the redo list.
    mc.applyEdit (mc.getDocument(), [&] { mc.getDocument().undo(); });
    EXPECT_EQ (mc.getDocument().getLength(), 3 * 44100);
    EXPECT_EQ (mc.getDocument().getRedoNames().size(), 1);

    // Nothing loaded: the edit is dropped without running.
    mc.getFiles().closeCurrentFile();
    bool ran = false;
    mc.applyEdit (mc.getDocument(), [&] { ran = true; });
    EXPECT_FALSE (ran);
    // The result of the wait is not checked here: if the second runs out, the comparison that
    // follows fails and prints the title it found.
    pumpUntil ([&] { return w.window.getName() == "Wavelot"; }, 1000);
    EXPECT_EQ (w.window.getName(), "Wavelot");
}

// The return position and the range are kept apart: playback covers the selection, while the
// cursor to go back to is remembered separately.
TEST_F (MainComponentTest, PlayingARangeStopsAtItsEndAndPutsTheCursorBack)
{
    MainComponent mc (true);
    useTestOutput (mc.getPlayback().getDeviceManager());
    openNow (mc, makeWav ("call.wav", 2.0));

    // The cursor lies outside the selection on purpose. With 1000 to 3000 selected, starting at
    // 1000 and returning to 5000 cannot be mistaken for each other.
    mc.getDocument().setCursor (5000);
    mc.getDocument().setSelectionStart (1000);
    mc.getDocument().setSelectionEnd (3000);
    mc.getEditView().play();

    EXPECT_TRUE (mc.getPlayback().getTransport().isPlaying());
    EXPECT_EQ (mc.getPlayback().getReturnPosition(), 5000);
    EXPECT_EQ (mc.getPlayback().getBufferPlayer().getRangeStart(), 1000);
    EXPECT_EQ (mc.getPlayback().getBufferPlayer().getRangeEnd(), 3000);
    // A plain Play must not loop, otherwise the player would never report that it has finished.
    EXPECT_FALSE (mc.getPlayback().getBufferPlayer().isLoopingRange());
    EXPECT_EQ (mc.getPlayPosition(), 1000);

    pullAudio (mc, 8);   // 4096 samples: more than the range
    EXPECT_TRUE (mc.getPlayback().getBufferPlayer().isFinished());

    // Reaching the end merely marks the player as finished; the transport is stopped by the next
    // tick. The tick is called by hand so that the test does not depend on when the timer fires.
    mc.timerCallback();
    EXPECT_FALSE (mc.getPlayback().getTransport().isPlaying()) << "the tick after the end stops playback";
    EXPECT_EQ (mc.getDocument().getCursor(), 5000) << "the cursor goes back to where it was before Play, not to the end";
    // The play position is -1 when nothing plays or is paused, so 0 stays usable as a real
    // position at the start of the file.
    EXPECT_EQ (mc.getPlayPosition(), -1);
    EXPECT_EQ (mc.getTransportPanel().getPosition(), 5000);
    EXPECT_FALSE (mc.getTransportPanel().getButton (1).getToggleState());

}

// Walks through play, pause, resume, pause, stop and loop. The buttons are read after a tick,
// because the tick is what brings them in line with the transport.
TEST_F (MainComponentTest, PauseResumeStopAndTheButtonsShowingThem)
{
    MainComponent mc (true);
    useTestOutput (mc.getPlayback().getDeviceManager());
    openNow (mc, makeWav ("call.wav", 2.0));
    mc.getDocument().setCursor (100);

    mc.getEditView().play();
    // Two blocks of 512 are 1024 samples, so a start at 100 puts the head near 1124, beyond the
    // 1100 tested below.
    pullAudio (mc, 2);
    mc.timerCallback();
    EXPECT_TRUE (mc.getTransportPanel().getButton (1).getToggleState());   // Play
    const auto head = mc.getPlayPosition();
    EXPECT_GT (head, 100 + 1000);
    EXPECT_EQ (mc.getTransportPanel().getPosition(), head);

    mc.getEditView().togglePause();
    EXPECT_TRUE (mc.getPlayback().isPaused());
    EXPECT_FALSE (mc.getPlayback().getTransport().isPlaying());
    // A paused transport reports that it is not playing, so the pause flag is what tells this
    // state from a stop, which would give -1.
    EXPECT_EQ (mc.getPlayPosition(), head) << "paused keeps the head";
    mc.timerCallback();
    EXPECT_TRUE (mc.getTransportPanel().getButton (2).getToggleState());   // Pause
    EXPECT_FALSE (mc.getTransportPanel().getButton (1).getToggleState());

    mc.getEditView().togglePause();   // Pause twice resumes
    EXPECT_FALSE (mc.getPlayback().isPaused());
    EXPECT_TRUE (mc.getPlayback().getTransport().isPlaying());

    // Pauses again so that the stop below starts from the paused state and not from running
    // playback. The stop has to clear the pause as well as restore the cursor.
    mc.getEditView().togglePause();
    mc.stopTransport(); // Pause then Stop restores the cursor
    EXPECT_FALSE (mc.getPlayback().isPaused());
    EXPECT_EQ (mc.getDocument().getCursor(), 100);

    // Looped playback lights Play looped, not Play.
    mc.getEditView().playLooped();
    mc.timerCallback();
    EXPECT_TRUE (mc.getTransportPanel().getButton (4).getToggleState());
    EXPECT_FALSE (mc.getTransportPanel().getButton (1).getToggleState());
    // No selection was set in this test, so the loop covers the whole file, from 0 to 88200.
    EXPECT_EQ (mc.getPlayback().getBufferPlayer().getRangeStart(), 0);
    EXPECT_EQ (mc.getPlayback().getBufferPlayer().getRangeEnd(), 2 * 44100);
    // 200 blocks of 512 are 102400 samples, more than the 88200 in the file, so the player has to
    // wrap round at least once.
    pullAudio (mc, 200);
    mc.timerCallback();
    EXPECT_TRUE (mc.getPlayback().getTransport().isPlaying()) << "a loop does not end";

    // Space is Play / Stop, through the command manager's key mappings.
    auto* keys = mc.getCommands().getCommandManager().getKeyMappings();
    // The component itself must leave Space unhandled. If it took the key as well as the mappings,
    // one press could toggle playback twice.
    EXPECT_FALSE (mc.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    // The loop is still playing at this point, so the first press stops it and the second starts
    // playback again.
    EXPECT_TRUE (keys->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), &mc));
    EXPECT_FALSE (mc.getPlayback().getTransport().isPlaying());
    EXPECT_TRUE (keys->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), &mc));
    EXPECT_TRUE (mc.getPlayback().getTransport().isPlaying());
    mc.stopTransport();
}

// The first half calls the start and pause commands with no file open and expects no change of
// state. The second half checks that Play to end uses the start of the selection but ignores its
// end.
TEST_F (MainComponentTest, PlayNeedsAnOpenFileAndPlayToEndStartsAtTheSelection)
{
    MainComponent mc (true);
    useTestOutput (mc.getPlayback().getDeviceManager());
    mc.getEditView().play();
    mc.getEditView().playToEnd();
    mc.getEditView().togglePause();
    EXPECT_FALSE (mc.getPlayback().getTransport().isPlaying());
    EXPECT_FALSE (mc.getPlayback().isPaused());

    openNow (mc, makeWav ("call.wav", 2.0));
    // Cursor, selection start and selection end all differ, so the checks show which one was used:
    // playback begins at 300, runs on past 400 to 88200, and the stop returns to 10.
    mc.getDocument().setCursor (10);
    mc.getDocument().setSelectionStart (300);
    mc.getDocument().setSelectionEnd (400);
    mc.getEditView().playToEnd();
    EXPECT_EQ (mc.getPlayback().getBufferPlayer().getNextReadPosition(), 300);
    EXPECT_EQ (mc.getPlayback().getBufferPlayer().getRangeEnd(), 2 * 44100);
    mc.stopTransport();
    EXPECT_EQ (mc.getDocument().getCursor(), 10);
}

// Skipping has two targets. When stopped it moves the cursor, collapses the selection and scrolls
// if needed; during playback it moves the player's read position and leaves the cursor alone. Both
// are clamped to the file.
TEST_F (MainComponentTest, SkippingMovesTheCursorOrThePlayhead)
{
    MainComponent mc (true);
    useTestOutput (mc.getPlayback().getDeviceManager());
    openNow (mc, makeWav ("call.wav", 10.0));

    mc.getDocument().setViewStart (0);
    mc.getDocument().setViewEnd (44100 * 4);
    mc.getDocument().setCursor (44100);
    mc.getDocument().setSelectionStart (10);
    mc.getDocument().setSelectionEnd (20);
    // Two seconds back from 44100 would be -44100, so the cursor is held at 0. The selection of 10
    // to 20 collapses onto it.
    mc.getEditView().skipSeconds (-2.0);
    EXPECT_EQ (mc.getDocument().getCursor(), 0);
    EXPECT_EQ (mc.getDocument().getSelectionStart(), 0);
    EXPECT_EQ (mc.getDocument().getSelectionEnd(), 0);

    // Outside the view: the view centres on the new cursor.
    mc.getDocument().setCursor (44100 * 3);
    // The cursor goes from 132300 to 220500, past the view's end at 176400. The view is four
    // seconds wide, so centring puts its start two seconds before the cursor, at 132300.
    mc.getEditView().skipSeconds (2.0);
    EXPECT_EQ (mc.getDocument().getCursor(), 44100 * 5);
    EXPECT_EQ (mc.getDocument().getViewStart(), 44100 * 5 - 44100 * 2);

    // A skip of 100 seconds goes far past the ten-second file, so the cursor stops at its length,
    // 441000.
    mc.getEditView().skipSeconds (100.0);
    EXPECT_EQ (mc.getDocument().getCursor(), 44100 * 10);

    // While playing only the playhead moves.
    mc.getDocument().setCursor (1000);
    // The earlier skips left an empty selection, so playback starts at the cursor. Two seconds on
    // from 1000 is 89200.
    mc.getEditView().play();
    mc.getEditView().skipSeconds (2.0);
    EXPECT_EQ (mc.getPlayback().getBufferPlayer().getNextReadPosition(), 1000 + 2 * 44100);
    EXPECT_EQ (mc.getDocument().getCursor(), 1000);
    // Twenty seconds back from 89200 would be negative, so the read position is clamped to 0 like
    // the cursor was.
    mc.getEditView().skipSeconds (-20.0);
    EXPECT_EQ (mc.getPlayback().getBufferPlayer().getNextReadPosition(), 0);
    mc.stopTransport();
}

// The second argument of scrub is the phase of the gesture: 0 for the press, 1 for a move, 2 for
// the release. The selection set at the start is there to show that the release replaces it.
TEST_F (MainComponentTest, ScrubPlaysAfterTheMouseAndLeavesTheCursorWhereItLetGo)
{
    MainComponent mc (true);
    useTestOutput (mc.getPlayback().getDeviceManager());
    openNow (mc, makeWav ("call.wav", 2.0));
    mc.getDocument().setSelectionStart (10);
    mc.getDocument().setSelectionEnd (50);

    mc.scrub (2000, 1);   // a move without a press does nothing
    EXPECT_FALSE (mc.getPlayback().isScrubbing());

    mc.scrub (1000, 0);
    EXPECT_TRUE (mc.getPlayback().isScrubbing());
    EXPECT_TRUE (mc.getPlayback().getBufferPlayer().isScrubbing());
    EXPECT_TRUE (mc.getPlayback().getTransport().isPlaying());
    // With -1 there is no position to go back to. A remembered one would pull the cursor away from
    // the place where the mouse let go.
    EXPECT_EQ (mc.getPlayback().getReturnPosition(), -1);

    // A move hands the player a new target to head for; it does not restart playback.
    mc.scrub (3000, 1);
    EXPECT_EQ (mc.getPlayback().getBufferPlayer().getScrubTarget(), 3000);

    // The release ends scrubbing in both the playback object and the player, stops the transport,
    // and puts the cursor and both selection ends at 4000.
    mc.scrub (4000, 2);
    EXPECT_FALSE (mc.getPlayback().isScrubbing());
    EXPECT_FALSE (mc.getPlayback().getBufferPlayer().isScrubbing());
    EXPECT_FALSE (mc.getPlayback().getTransport().isPlaying());
    EXPECT_EQ (mc.getDocument().getCursor(), 4000);
    EXPECT_EQ (mc.getDocument().getSelectionStart(), 4000);
    EXPECT_EQ (mc.getDocument().getSelectionEnd(), 4000);
}

// Covers the limits of the view commands: a tiny selection, an empty one, the whole file, and the
// jumps to both ends.
TEST_F (MainComponentTest, ZoomAndGoToTheEnds)
{
    MainComponent mc (true);
    useTestOutput (mc.getPlayback().getDeviceManager());
    mc.zoomToSelection();   // nothing open: nothing happens
    openNow (mc, makeWav ("call.wav", 10.0));

    mc.getDocument().setSelectionStart (1000);
    mc.getDocument().setSelectionEnd (1003);
    // Three samples would be too narrow a view, so it is widened to 16 samples from the
    // selection's start: 1000 to 1016.
    mc.zoomToSelection();
    EXPECT_EQ (mc.getDocument().getViewStart(), 1000);
    EXPECT_EQ (mc.getDocument().getViewEnd(), 1016);

    // An empty selection has no width to zoom to, so the view must stay exactly as it was.
    mc.getDocument().setSelection (500, 500);
    const auto before = std::make_pair (mc.getDocument().getViewStart(), mc.getDocument().getViewEnd());
    mc.zoomToSelection();
    EXPECT_EQ (std::make_pair (mc.getDocument().getViewStart(), mc.getDocument().getViewEnd()), before);

    mc.zoomOutFull();
    EXPECT_EQ (mc.getDocument().getViewStart(), 0);
    EXPECT_EQ (mc.getDocument().getViewEnd(), 441000);

    mc.getDocument().setCursor (100000);
    // Zooming in halves the width, 441000 to 220500, and zooming out doubles it again.
    mc.zoomIn();
    EXPECT_EQ (mc.getDocument().getViewEnd() - mc.getDocument().getViewStart(), 220500);

    mc.zoomOut();
    EXPECT_EQ (mc.getDocument().getViewEnd() - mc.getDocument().getViewStart(), 441000);

    mc.getDocument().setSelectionStart (10);
    mc.getDocument().setSelectionEnd (20);
    mc.getDocument().setEditChannels (1);
    // Narrows the view before the jump. With the whole file showing, the view would already end at
    // 441000 and the check on it would prove nothing.
    mc.zoomIn();
    // Going to the end also drops the selection and sets the edit channels from 1 back to 3.
    mc.goToEnd();
    EXPECT_EQ (mc.getDocument().getCursor(), 441000);
    EXPECT_EQ (mc.getDocument().getSelectionStart(), mc.getDocument().getSelectionEnd());
    EXPECT_EQ (mc.getDocument().getEditChannels(), 3);
    EXPECT_EQ (mc.getDocument().getViewEnd(), 441000) << "the last view-width of the file shows";

    mc.goToStart();
    EXPECT_EQ (mc.getDocument().getCursor(), 0);
    EXPECT_EQ (mc.getDocument().getViewStart(), 0);
}

// Zooming in after scrolling away from the cursor keeps what the view shows.
TEST_F (MainComponentTest, ZoomInAfterScrollingKeepsTheView)
{
    MainComponent mc (true);
    useTestOutput (mc.getPlayback().getDeviceManager());
    openNow (mc, makeWav ("call.wav", 10.0));

    // The anchor keeps its place on the screen: the new start is
    // anchor - 50000 x (anchor - 200000) / 100000.
    struct Case { juce::int64 cursor, selStart, selEnd, viewStart, viewEnd, expectedStart; const char* name; };
    // In the first row the anchor is the centre, 250000: half-way across, so the start is 250000 -
    // 25000 = 225000. In the second it is the cursor, 260000, six tenths across: 260000 - 30000 =
    // 230000. In the last it is the selection's middle, 245000: 245000 - 22500 = 222500.
    const Case cases[] = {
        { 1000,   0,      0,      200000, 300000, 225000, "cursor scrolled out of sight: the view's centre" },
        { 260000, 0,      0,      200000, 300000, 230000, "cursor in sight: the cursor" },
        { 0,      10000,  20000,  200000, 300000, 225000, "selection out of sight: the view's centre" },
        { 0,      240000, 250000, 200000, 300000, 222500, "selection in sight: its middle" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cursor, selection and view are all set anew for each row, because the zoom of the row
        // before has changed the view.
        mc.getDocument().setCursor (c.cursor);
        mc.getDocument().setSelectionStart (c.selStart);
        mc.getDocument().setSelectionEnd (c.selEnd);
        mc.getDocument().setViewStart (c.viewStart);
        mc.getDocument().setViewEnd (c.viewEnd);
        mc.zoomIn();
        EXPECT_EQ (mc.getDocument().getViewEnd() - mc.getDocument().getViewStart(), 50000);
        EXPECT_EQ (mc.getDocument().getViewStart(), c.expectedStart);
    }
}

// The waveform view gets the play position through a callback and reports clicks through another.
// Both are called directly here, without drawing or mouse events.
TEST_F (MainComponentTest, ThePlayPositionGoesToTheViewsOnlyWhileSomethingPlays)
{
    MainComponent mc (true);
    useTestOutput (mc.getPlayback().getDeviceManager());
    openNow (mc, makeWav ("call.wav", 2.0));

    // An empty callback would throw when called, so the test ends here if the main component has
    // not connected it.
    ASSERT_TRUE (mc.getWaveformView().getPlayPosition);
    EXPECT_EQ (mc.getWaveformView().getPlayPosition(), -1);
    mc.getDocument().setCursor (700);
    mc.getEditView().play();
    EXPECT_EQ (mc.getWaveformView().getPlayPosition(), 700);

    // A click while playing restarts at the click; while looping it does not.
    mc.getDocument().setCursor (9000);
    // The callback takes no position: it reads the document's cursor, so the cursor has to be set
    // before the call.
    mc.getWaveformView().onCursorPlaced();
    EXPECT_EQ (mc.getPlayback().getBufferPlayer().getNextReadPosition(), 9000);
    // The return position follows the click too, so a later stop goes back to 9000 and not to the
    // 700 where playback first began.
    EXPECT_EQ (mc.getPlayback().getReturnPosition(), 9000);
    mc.getEditView().playLooped();
    mc.getDocument().setCursor (12000);
    mc.getWaveformView().onCursorPlaced();
    EXPECT_NE (mc.getPlayback().getBufferPlayer().getNextReadPosition(), 12000);
    mc.stopTransport();
}

// Title, clock and file list follow the document by two routes: change messages, which arrive
// through the message loop and need pumping, and the timer tick, which acts during the call.
TEST_F (MainComponentTest, TheTimerAndChangeMessagesKeepTitleClockAndListCurrent)
{
    WindowedComponent w;
    auto& mc = w.mc;
    openNow (mc, makeWav ("a.wav", 2.0));
    openNow (mc, makeWav ("b.wav", 2.0));
    ASSERT_TRUE (pumpUntil ([&] { return w.window.getName() == "b.wav - Wavelot"; }, 2000));

    // Only the cursor moved: the clock follows after the change message.
    mc.getDocument().setCursor (4410);
    // Change messages are delivered later, not during this call, hence the wait for the clock to
    // show the new position.
    mc.getDocument().sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return mc.getTransportPanel().getPosition() == 4410; }, 2000));

    // The tick shows the cursor when stopped.
    mc.getDocument().setCursor (22050);
    mc.timerCallback();
    EXPECT_EQ (mc.getTransportPanel().getPosition(), 22050);

    // Index 0 is a.wav, the first file opened; b.wav is current until now because it was opened
    // last.
    mc.getFiles().switchToFile (0);
    ASSERT_TRUE (pumpUntil ([&] { return w.window.getName() == "a.wav - Wavelot"; }, 2000));
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Editing a.wav");

    // Setting the flag alone announces nothing here, so the message is sent by hand. The star in
    // the title and the mark in the list both come from this flag.
    mc.getDocument().setModified (true);
    mc.getDocument().sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return w.window.getName() == "*a.wav - Wavelot"; }, 2000));
    EXPECT_TRUE (mc.getFiles().fileListRow (0).modified);
}

// Passing false builds the component for windowed use, where a long open runs as a job. Both
// outcomes are tried on the same file: a cancel must leave the open documents and the status
// alone, and a full run adds the file.
TEST_F (MainComponentTest, WithAWindowTheOpenRunsAsAJobAndItsCancelChangesNothing)
{
    MainComponent mc (false);
    const auto small = makeWav ("small.wav", 1.0);
    const auto flac = folder.getChildFile ("long.flac");
    ASSERT_TRUE (app_test::writeTone (flac, 240.0, 22050.0, 1));

    EXPECT_FALSE (FilesController::openNeedsProgressWindow (small));
    EXPECT_TRUE (FilesController::openNeedsProgressWindow (flac));
    // This file is not created by the test, and its extension is in capitals: the choice must work
    // from the name and ignore case.
    EXPECT_TRUE (FilesController::openNeedsProgressWindow (folder.getChildFile ("x.MP3")));

    // Small WAV: at once, no window.
    openNow (mc, small);
    EXPECT_EQ (mc.getFiles().openFileCount(), 1);

    // FLAC: a job with a progress window; cancel it at once.
    bool finished = false;
    mc.getFiles().openFile (flac, [&finished] { finished = true; });
    // openFile returns while the job is still pending; its callback runs later, from the message
    // loop.
    EXPECT_FALSE (finished);
    auto* window = BackgroundTask::getNewestWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Opening long.flac");
    BackgroundTask::pressCancelOnAll();

    // The callback comes after a cancel as well as after a success, so it says that the job is
    // over, not that a file was opened.
    ASSERT_TRUE (pumpUntil ([&] { return finished; }));
    EXPECT_EQ (mc.getFiles().openFileCount(), 1);
    EXPECT_EQ (mc.getDocument().getFile(), small);
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Opened small.wav  (0:01.000)") << "a cancel shows nothing";

    // And without the cancel it opens.
    finished = false;
    // The flag was cleared first, otherwise the wait below would return at once on the value left
    // by the cancelled job.
    mc.getFiles().openFile (flac, [&finished] { finished = true; });
    ASSERT_TRUE (pumpUntil ([&] { return finished; }));
    EXPECT_EQ (mc.getFiles().openFileCount(), 2);
    // The length counts samples at the file's own rate, 240 x 22050 = 5292000, so opening does not
    // convert it to 44100.
    EXPECT_EQ (mc.getDocument().getLength(), 240 * 22050);
}

// No test output is installed here, unlike in the other playback tests, so each attempt to start
// meets a missing device. The refusal must be reported once and leave the cursor, clock and
// buttons as they were.
TEST_F (MainComponentTest, WithoutAnOutputDevicePlaySaysSoAndThePlayButtonStaysDark)
{
    MainComponent mc (true);
    ASSERT_FALSE (mc.getPlayback().hasOutputDevice()) << "this test needs a machine without sound, as CI is";
    openNow (mc, makeWav ("call.wav", 2.0));
    mc.getDocument().setCursor (1000);
    auto& panel = mc.getTransportPanel();

    // Each road to playback: the Play button, the Space key, the menu's
    // Play command, Play looped, Play to end, and a scrub press.
    const struct { const char* name; std::function<void()> start; } roads[] = {
        { "Play button", [&] { panel.onPlay(); } },
        { "Space", [&] { mc.getCommands().getCommandManager().getKeyMappings()->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), &mc); } },
        { "Transport > Play", [&] { mc.getCommands().getCommandManager().invokeDirectly (CommandIds::play, false); } },
        { "Play looped", [&] { panel.onPlayLooped(); } },
        { "Play to end", [&] { panel.onPlayToEnd(); } },
        { "scrub press", [&] { mc.scrub (500, 0); } },
    };

    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.name);
        // Puts a neutral text back, so each road has to write the message itself and cannot pass
        // on the one left by the road before.
        mc.setStatus ("Ready");
        // A fresh capture for each road counts that road's lines alone. One line is expected even
        // with the tick included, so the refusal must not be logged again by the timer.
        CapturedLog log;
        road.start();
        mc.timerCallback();

        EXPECT_EQ (panel.getStatus(), "No audio output device - Options > Audio Device Settings");
        EXPECT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
        EXPECT_FALSE (mc.getPlayback().getTransport().isPlaying());
        EXPECT_FALSE (panel.getButton (1).getToggleState()) << "Play does not stay lit";
        EXPECT_FALSE (panel.getButton (4).getToggleState()) << "nor Play looped";
        EXPECT_EQ (panel.getPosition(), 1000) << "the clock shows the cursor";
        // The scrub press aims at 500, so a cursor still at 1000 shows that a refused scrub does
        // not move it.
        EXPECT_EQ (mc.getDocument().getCursor(), 1000);
    }

    // With nothing open there is nothing to refuse: no text, no log line.
    mc.getFiles().closeCurrentFile();
    mc.setStatus ("Ready");
    CapturedLog log;
    mc.getEditView().play();
    EXPECT_EQ (panel.getStatus(), "Ready");
    EXPECT_TRUE (log.lines.isEmpty());
}

// The quit must be held back while a job runs and go through by itself once the job is done, even
// if it was asked for twice.
TEST_F (MainComponentTest, AQuitDuringAJobWaitsForTheJobToReturn)
{
    const auto application = wavelot::test::makeApplicationObject<WavelotApplication>();
    auto& app = *application;
    // Atomic because the job polls it while the test thread sets it.
    std::atomic<bool> release { false };
    bool completed = false;

    // The runner is a temporary that is gone when this statement ends, so the job must be able to
    // go on without it. The captured locals stay valid because the test waits for completion
    // below.
    WindowTaskRunner (nullptr, false).run ("Saving", true,
                                           [&] (const ProgressFunction& progress)
                                           {
                                               // The job ends on release or when progress returns
                                               // false, the sign of a cancel. It should still be
                                               // running at the check after 100 ms.
                                               while (! release && progress (0.5f))
                                                   juce::Thread::sleep (5);
                                               return true;
                                           },
                                           [&] (bool, bool) { completed = true; });

    app.systemRequestedQuit();
    app.systemRequestedQuit();   // a second close while waiting
    wavelot::test::pumpFor (100);
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    release = true;
    // No further quit request is made: the ones already made have to take effect when the job
    // returns.
    ASSERT_TRUE (pumpUntil ([&] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }));
    // The job's completion callback must have run by the time the application stops, or the end of
    // a save would go unhandled.
    EXPECT_TRUE (completed);
}

// Drives the transport without the main component, first with no device at all and then with a
// thread playing the device's part.
TEST (PlaybackTransport, StopsAtOnceWithoutADeviceAndKeepsThePosition)
{
    AudioDocument doc;
    juce::AudioBuffer<float> audio (2, 10000);
    audio.clear();
    juce::String error;
    ASSERT_TRUE (doc.insertBuffer (audio, 0, error));
    BufferPlayer player (doc);
    // Declared after the player it reads from, so it is destroyed first and does not outlive its
    // source.
    PlaybackTransport transport;
    transport.setSource (&player, 0, nullptr, 44100.0);

    player.playRange (1234, 10000, false);
    transport.start();
    ASSERT_TRUE (transport.isPlaying());
    EXPECT_FALSE (transport.isPrepared());

    // No block was ever pulled, so the stop cannot count on an audio callback to finish it. It has
    // to take effect at once and leave the read position at 1234.
    transport.stop();
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (player.getNextReadPosition(), 1234);

    // Prepared by a running device, the stop fades out through the device.
    transport.prepareToPlay (256, 44100.0);
    EXPECT_TRUE (transport.isPrepared());
    transport.start();
    std::atomic<bool> done { false };
    // The blocks have to come from another thread, because the test thread is inside stop() while
    // the fade needs audio callbacks to proceed.
    std::thread device ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        while (! done)
        {
            juce::AudioSourceChannelInfo info (&buffer, 0, 256);
            transport.getNextAudioBlock (info);
            juce::Thread::sleep (1);
        }
    });
    transport.stop();
    EXPECT_FALSE (transport.isPlaying());
    // The thread keeps pulling until stop() has returned. It is then joined before the resources
    // are released, so no block is requested during the release.
    done = true;
    device.join();
    transport.releaseResources();
    EXPECT_FALSE (transport.isPrepared());
}

// The cases share a wanted size of 1100 x 680 and differ in the work area: one with room to spare,
// one too small for the size, and one smaller even than the usual minimum.
TEST (MainWindowPlacement, FitsTheWorkArea)
{
    const auto a = MainWindowPlacement::compute ({ 0, 0, 1366, 728 }, 1100, 680);
    // The top 40 rows are kept free. Across, (1366 - 1100) / 2 = 133; down, 728 - 40 leaves 688,
    // and half of the spare 8 added to 40 gives 44.
    EXPECT_EQ (a.bounds, juce::Rectangle<int> (133, 44, 1100, 680));
    EXPECT_EQ (a.minimumWidth, 720);
    EXPECT_EQ (a.minimumHeight, 420);

    const auto b = MainWindowPlacement::compute ({ 0, 0, 1024, 600 }, 1100, 680);
    // Both sides are cut to fit: the width to 1024 and the height to 600 - 40 = 560. The minimum
    // of 720 x 420 still fits and stays.
    EXPECT_EQ (b.bounds, juce::Rectangle<int> (0, 40, 1024, 560));
    EXPECT_EQ (b.minimumWidth, 720);
    EXPECT_EQ (b.minimumHeight, 420);

    const auto c = MainWindowPlacement::compute ({ 100, 50, 640, 400 }, 1100, 680);
    // The area's own origin counts, so the top is 50 + 40 = 90. Just 640 x 360 is left, and the
    // minimum shrinks to that, since a larger one would force the window out of the area.
    EXPECT_EQ (c.bounds, juce::Rectangle<int> (100, 90, 640, 360));
    EXPECT_EQ (c.minimumWidth, 640);
    EXPECT_EQ (c.minimumHeight, 360);
}

// Doing nothing, the editor's clock slows down (each tick costs CPU time);
// a start of playback puts it back at its pace at once.
TEST_F (MainComponentTest, TheClockSlowsDownWhileNothingMovesAndWakesForPlay)
{
    MainComponent mc (true);
    useTestOutput (mc.getPlayback().getDeviceManager());
    openNow (mc, makeWav ("call.wav", 2.0));
    const auto& meter = mc.getTransportPanel().getMeter();

    // The meter starts at full scale and falls: the clock keeps its pace until it rests.
    for (int i = 0; i < 300 && ! meter.isAtRest(); ++i)
    {
        // Checked before each tick, so slowing down while the meter is still falling fails at that
        // tick. The limit of 300 keeps a meter that never rests from hanging the test.
        ASSERT_EQ (mc.getTimerInterval(), MainComponent::activeTimerMs) << i;
        mc.timerCallback();
    }
    ASSERT_TRUE (meter.isAtRest());
    // One more tick, so that at least one has begun with the meter already at rest.
    mc.timerCallback();
    EXPECT_EQ (mc.getTimerInterval(), MainComponent::idleTimerMs);

    mc.getEditView().play();
    ASSERT_TRUE (mc.getPlayback().isPlayingOrPaused());
    // No tick is called between Play and this check: starting playback has to change the interval
    // itself, or the head would wait out one slow tick.
    EXPECT_EQ (mc.getTimerInterval(), MainComponent::activeTimerMs) << "the play head moves from the first frame";
    mc.getEditView().togglePause();
    mc.timerCallback();
    EXPECT_EQ (mc.getTimerInterval(), MainComponent::activeTimerMs) << "paused, ready to resume";

    mc.stopTransport();
    // The number of ticks needed after a stop is left open, with 300 as the upper limit.
    for (int i = 0; i < 300 && mc.getTimerInterval() != MainComponent::idleTimerMs; ++i)
        mc.timerCallback();
    EXPECT_EQ (mc.getTimerInterval(), MainComponent::idleTimerMs) << "back to rest after the stop";
}

// The open-speed benchmark times a start until the waveform is on screen:
// the first paint of the opened audio logs it, once.
TEST_F (MainComponentTest, TheFirstPaintOfAnOpenedFileIsLogged)
{
    MainComponent mc (true);
    CapturedLog log;
    openNow (mc, makeWav ("call.wav", 1.0));
    // Opening alone must not write the line, or the benchmark would stop its clock before anything
    // is visible.
    EXPECT_FALSE (log.lines.joinIntoString ("\n").contains ("Waveform shown")) << "nothing drawn yet";

    auto& view = mc.getWaveformView();
    view.setSize (800, 300);
    // A snapshot runs the view's paint code without a screen. It is taken twice because the second
    // paint must not log again.
    view.createComponentSnapshot (view.getLocalBounds());
    view.createComponentSnapshot (view.getLocalBounds());

    int shown = 0;
    for (const auto& line : log.lines)
        shown += line == "Waveform shown: call.wav" ? 1 : 0;
    EXPECT_EQ (shown, 1) << log.lines.joinIntoString ("\n");
}

// The keys go through the command manager's mappings, as in the running editor. Each press must
// zoom to a quarter of the width and bring its own edge into view.
TEST_F (MainComponentTest, AltEndAndAltHomeZoomOnAnEdgeTheViewDoesNotShow)
{
    // A two-minute file viewed from 0:00.18 to 0:01.11, all of it selected
    // with Ctrl+A: Alt+End zooms on 2:00, Alt+Home back on 0:00, though
    // neither was on screen when its key was pressed.
    MainComponent mc (true);
    app_test::openNow (mc, makeWav ("two minutes.wav", 120.0, 44100.0, 1));
    auto& doc = mc.getDocument();
    const auto length = doc.getLength();
    ASSERT_EQ (length, 120 * 44100);
    auto* keys = mc.getCommands().getCommandManager().getKeyMappings();
    const auto alt = juce::ModifierKeys::altModifier;

    const struct
    {
        const char* name;
        int key;
        juce::int64 edge;
    } presses[] = {
        { "Alt+End", juce::KeyPress::endKey, length },
        { "Alt+Home", juce::KeyPress::homeKey, 0 },
    };

    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.name);
        doc.setViewStart ((juce::int64) (0.18 * 44100));
        doc.setViewEnd ((juce::int64) (71.0 * 44100));
        // With everything selected, the selection's middle lies at 60 seconds, inside the view. A
        // zoom that used it as anchor would show neither end of the file.
        EXPECT_TRUE (keys->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0), &mc));
        ASSERT_EQ (doc.getSelectionStart(), 0);
        ASSERT_EQ (doc.getSelectionEnd(), length);

        if (press.edge == 0)
        {
            // The start out of sight this time: the same width at the end.
            const auto width = doc.getViewEnd() - doc.getViewStart();
            // The view is about 3123162 samples wide, so it now starts near 2168838 and the
            // beginning of the file is out of sight.
            doc.setViewStart (length - width);
            doc.setViewEnd (length);
        }

        EXPECT_TRUE (keys->keyPressed (juce::KeyPress (press.key, alt, 0), &mc));
        EXPECT_LE (doc.getViewStart(), press.edge);
        EXPECT_GE (doc.getViewEnd(), press.edge);
        // The view ran from 0.18 to 71 seconds, so a quarter of it is 17.705 seconds, or 780790.5
        // samples. The tolerance of 2 absorbs the rounding to whole samples.
        EXPECT_NEAR ((double) (doc.getViewEnd() - doc.getViewStart()), 0.25 * (71.0 - 0.18) * 44100, 2.0);
    }
}
