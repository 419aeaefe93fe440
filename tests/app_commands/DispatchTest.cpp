// Command dispatch: the small commands it performs itself, the undo history
// jumps and the Undo History window.
#include "AppTestHost.h"

#include "app/UndoHistoryWindow.h"
#include "tests/support/TestDisplay.h"
#include "ui/CommandIds.h"

using namespace app_test;

namespace
{
// Runs commands through the dispatcher by id and checks what came of them on the document, the
// status line and the host's recorded calls. The fixture builds a fresh host for each test and
// loads two channels of 441000 samples, so the numbers in the tests start from there. Commands
// take the same road as in the editor, perform() on the dispatcher, while the host stands in for
// the window around it and keeps what it was asked. The later tests build named undo steps and
// jump between them, first directly and then through the history window's callback.
class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override { loadAudio (host.document, 2, 441000); }

    void run (int id) { host.dispatcher.perform (id); }

    AppTestHost host;
};
} // namespace

TEST_F (DispatchTest, SelectAllVisibleAndDeselect)
{
    auto& d = host.document;
    // One channel is chosen and the cursor put inside the view, so the checks can tell that the
    // command moves the cursor to the range's start but leaves the channels as they were.
    d.setEditChannels (1);
    d.setViewStart (1000);
    d.setViewEnd (5000);
    d.setCursor (3000);

    run (CommandIds::selectVisibleRange);
    EXPECT_EQ (d.getSelectionStart(), 1000);
    EXPECT_EQ (d.getSelectionEnd(), 5000);
    EXPECT_EQ (d.getCursor(), 1000);
    EXPECT_EQ (d.getEditChannels(), 1) << "the channel choice stays";

    // Deselecting collapses the range onto its start, 1000, rather than to 0, and unlike the
    // visible range command it sets the channel choice back to 3.
    run (CommandIds::deselect);
    EXPECT_EQ (d.getSelectionStart(), 1000);
    EXPECT_EQ (d.getSelectionEnd(), 1000);
    EXPECT_EQ (d.getEditChannels(), 3);

    // The choice is narrowed again first, since after the deselect it is already 3 and the last
    // check would prove nothing.
    d.setEditChannels (2);
    run (CommandIds::selectEntireWave);
    EXPECT_EQ (d.getSelectionStart(), 0);
    EXPECT_EQ (d.getSelectionEnd(), 441000);
    EXPECT_EQ (d.getCursor(), 0);
    EXPECT_EQ (d.getEditChannels(), 3);
}

TEST_F (DispatchTest, TransportKeys)
{
    // Space: play, or stop whatever runs (a recording too).
    run (CommandIds::playStop);
    host.playing = true;
    run (CommandIds::playStop);
    // The playing flag is still set here, so both flags are on and one press must give a single
    // stop.
    host.recording = true;
    run (CommandIds::playStop);
    EXPECT_EQ (host.calls, juce::StringArray ({ "play", "stop", "stop" })) << "Space stops a recording";
    host.recording = false;

    // Play All: the whole file from the start, returning to the cursor; while playing it pauses.
    host.calls.clear();
    // A cursor away from 0 separates the two positions: playback starts at 0 while 700 is kept as
    // the place to return to.
    host.document.setCursor (700);
    run (CommandIds::playAll);
    EXPECT_EQ (host.returnPosition, 700);
    host.playing = true;
    run (CommandIds::playAll);
    host.playing = false;
    run (CommandIds::playAll);
    EXPECT_EQ (host.calls, juce::StringArray ({ "play range 0 441000", "pause", "play range 0 441000" }))
        << "Play All while playing pauses, and pressed again starts from the beginning";

    // Ctrl+Space and Record start or stop a recording.
    host.calls.clear();
    run (CommandIds::recordStop);
    run (CommandIds::record);
    EXPECT_EQ (host.calls, juce::StringArray ({ "record", "record" }));
}

TEST_F (DispatchTest, ZoomInCentresOnTheSelectionOrTheCursor)
{
    // The selection has an odd length on purpose: the middle of 100 and 201 is 150.5, and the
    // anchor is the whole sample below it, 150.
    host.document.setSelectionStart (100);
    host.document.setSelectionEnd (201);
    run (CommandIds::zoomIn);
    EXPECT_EQ (host.lastZoomAnchor, 150);
    EXPECT_DOUBLE_EQ (host.lastZoomFactor, 0.5);

    // With both ends at 0 the selection is empty, so the anchor has to come from the cursor
    // instead.
    host.document.setSelectionEnd (0);
    host.document.setSelectionStart (0);
    host.document.setCursor (7777);
    run (CommandIds::zoomIn);
    EXPECT_EQ (host.lastZoomAnchor, 7777);
}

TEST_F (DispatchTest, DeleteSelectionSaysWhetherItDeletedOrSilenced)
{
    // 66150 samples at 44100 per second are 1.5 seconds, hence 0:01.500 in the status. With one of
    // two channels chosen the samples can't be cut out without shifting the channels against each
    // other, so the range is silenced and the length stays.
    host.document.setSelectionStart (44100);
    host.document.setSelectionEnd (44100 + 66150);
    host.document.setEditChannels (1);
    run (CommandIds::deleteSelection);
    EXPECT_EQ (host.status, "Silenced 0:01.500");
    EXPECT_EQ (host.document.getLength(), 441000);

    // With a single channel the same range is really removed: 441000 - 66150 leaves 374850
    // samples.
    loadAudio (host.document, 1, 441000);
    host.document.setSelectionStart (0);
    host.document.setSelectionEnd (66150);
    run (CommandIds::deleteSelection);
    EXPECT_EQ (host.status, "Deleted 0:01.500");
    EXPECT_EQ (host.document.getLength(), 441000 - 66150);

    // The deletion used up the selection, so a second run has nothing to work on. The status is
    // emptied first because the old text would hide whether anything was written.
    host.status.clear();
    run (CommandIds::deleteSelection);
    EXPECT_TRUE (host.status.isEmpty()) << "nothing selected: nothing happens";
}

TEST_F (DispatchTest, ASilenceThatCannotBeWrittenIsNotReportedAsDone)
{
    host.document.setSelectionStart (0);
    host.document.setSelectionEnd (1000);
    // Choosing one channel leads to the silencing branch, the one that has to write new samples.
    host.document.setEditChannels (2);

    {
        // A limit of 0 makes the store refuse the write, as a full disk would. The block ends the
        // limit before the checks, so it can't reach into other tests.
        ScopedStoreWriteLimit full (0);
        run (CommandIds::deleteSelection);
    }

    EXPECT_EQ (host.status, "Could not write to the temp folder (disk full?)");
    // No undo step may remain, or Undo would offer to take back an edit that never happened.
    EXPECT_FALSE (host.document.canUndo());
}

TEST_F (DispatchTest, UndoAndRedoGoThroughTheEditRoad)
{
    host.document.setSelectionStart (0);
    host.document.setSelectionEnd (1000);
    run (CommandIds::deleteSelection);
    // The count is taken after the deletion, so the sum below covers just the undo and the redo,
    // one edit each.
    const int edits = host.edits;

    run (CommandIds::undo);
    EXPECT_EQ (host.status, "Undo");
    EXPECT_EQ (host.document.getLength(), 441000);
    run (CommandIds::redo);
    EXPECT_EQ (host.status, "Redo");
    EXPECT_EQ (host.document.getLength(), 440000);
    EXPECT_EQ (host.edits, edits + 2);
}

TEST_F (DispatchTest, NewAndCloseInTheMultitrackViewStartANewSession)
{
    // The action records its run in the same list as the host's own calls, so one comparison shows
    // both what ran and that no file call came with it.
    host.actions.setAction (CommandIds::newSession, [this] { host.calls.add ("new session"); });

    run (CommandIds::newFile);
    EXPECT_EQ (host.calls, juce::StringArray ("new file")) << "in the Edit View, a new file";

    host.calls.clear();
    // From here the same command id has another meaning: the dispatcher decides by the current
    // view, and closing a file leads to the new session action too.
    host.views.setCurrentView (EditorView::multitrack);
    run (CommandIds::newFile);
    run (CommandIds::closeFile);
    EXPECT_EQ (host.calls, juce::StringArray ({ "new session", "new session" })) << "the Edit View's files are left alone";
}

TEST_F (DispatchTest, UndoAndRedoInTheMultitrackViewGoToTheSession)
{
    host.views.setCurrentView (EditorView::multitrack);
    for (int id : { CommandIds::undo, CommandIds::redo })
        run (id);

    // The expected texts are built from the command ids, so this checks the order and that each
    // command arrived once.
    EXPECT_EQ (host.calls, juce::StringArray (multitrackCall (CommandIds::undo), multitrackCall (CommandIds::redo)));
}

TEST_F (DispatchTest, AnActionGivenToACommandRunsAndOnceTakenAwayTheCommandDoesNothing)
{
    // A command runs the one action the registry holds for it, whether the
    // shell gave it (Play) or a feature (Auto Edit); an action given later
    // takes its place, and once taken away the command does nothing.
    int runs = 0;
    auto& actions = host.dispatcher.getRegistry();
    for (int id : { CommandIds::play, CommandIds::autoEdit })
    {
        SCOPED_TRACE (id);
        host.calls.clear();
        // This replaces the action the command already had. The empty call list below shows that
        // the earlier one did not run as well.
        actions.setAction (id, [&runs] { ++runs; });
        run (id);
        EXPECT_EQ (runs, 1);
        EXPECT_TRUE (host.calls.isEmpty());

        // Taking the action away does not bring the earlier one back: neither the counter nor the
        // call list may change.
        actions.removeAction (id);
        run (id);
        EXPECT_EQ (runs, 1);
        EXPECT_TRUE (host.calls.isEmpty()) << host.calls.joinIntoString (", ");
        runs = 0;
    }
}

TEST_F (DispatchTest, AutomaticUpdateChecksToggle)
{
    // The setting lives in the host, so a host with a real flag is needed to see the toggle read
    // the value and write back its opposite.
    struct Host : public AppTestHost
    {
        bool getAutomaticUpdateChecks() const override { return automatic; }
        void setAutomaticUpdateChecks (bool on) override { automatic = on; }
        bool automatic = true;
    } updates;

    updates.dispatcher.perform (CommandIds::checkForUpdatesAutomatically);
    EXPECT_FALSE (updates.automatic);
    juce::ApplicationCommandInfo info (0);
    // The menu tick is asked for after the toggle and must follow the host's new value, not the
    // one at start.
    updates.dispatcher.getCommandInfo (CommandIds::checkForUpdatesAutomatically, info);
    EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0, false);
}

//==============================================================================
namespace
{
/** Five named steps on the document: cues added one by one. */
void makeFiveSteps (AudioDocument& d)
{
    // The cues lie at 1000, 2000 and so on to 5000, and each gives one undo step named after it.
    // The number of cues therefore tells how many steps are applied.
    for (int i = 0; i < 5; ++i)
    {
        d.addCue (1000 * (i + 1), "Step " + juce::String (i + 1));
    }
}
} // namespace

TEST_F (DispatchTest, UndoHistoryJumps)
{
    makeFiveSteps (host.document);

    // The argument is the number of steps that stay applied, not a distance: from five steps, 2
    // undoes three of them.
    host.dispatcher.jumpToUndoStep (2);
    EXPECT_EQ (host.document.getUndoNames(), juce::StringArray ({ "Step 1", "Step 2" }));
    EXPECT_EQ (host.document.getCues().size(), 2u);
    EXPECT_EQ (host.status, "Back to: Step 2");

    // The same call goes forward when the target lies above the present position, here by redoing
    // three steps.
    host.dispatcher.jumpToUndoStep (5);
    EXPECT_EQ (host.document.getUndoNames().size(), 5);
    EXPECT_EQ (host.document.getCues().size(), 5u);
    EXPECT_EQ (host.status, "Back to: Step 5");

    // Step 0 is the state before the first edit. It has no step name, so it gets a status text of
    // its own.
    host.dispatcher.jumpToUndoStep (0);
    EXPECT_TRUE (host.document.getCues().empty());
    EXPECT_EQ (host.status, "Back to the file as opened");

    // There are just five steps to redo, so the jump ends at 5. No step 9 exists to take a name
    // from, and the status ends after the colon.
    host.dispatcher.jumpToUndoStep (9);
    EXPECT_EQ (host.document.getUndoNames().size(), 5) << "stops where the stack runs out";
    EXPECT_EQ (host.status, "Back to: ");

    EXPECT_EQ (host.document.getUndoNames().size() + host.document.getRedoNames().size(), 5)
        << "the jumps themselves add no step";
}

TEST_F (DispatchTest, AJumpWithoutAFileDoesNothing)
{
    host.document.clear();
    // A known text is put in first: a jump to 0 with a file open would replace it.
    host.status = "before";
    host.dispatcher.jumpToUndoStep (0);
    EXPECT_EQ (host.status, "before");
}

TEST_F (DispatchTest, TheUndoHistoryWindowTogglesAndJumps)
{
    wavelot::test::prepareTestDisplay();
    makeFiveSteps (host.document);

    juce::Component main;
    main.setBounds (100, 50, 1100, 680);
    main.addToDesktop (0);

    std::unique_ptr<UndoHistoryWindow> window;
    // The panel's row is passed on unchanged as the step, which works because row 0 stands for the
    // file as opened.
    const auto jump = [this] (int row) { host.dispatcher.jumpToUndoStep (row); };

    // The pointer is still empty, so this first toggle creates the window; later ones show or hide
    // the one it holds.
    UndoHistoryWindow::toggle (window, host.document, main, jump);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Undo History");
    // Five steps and the row for the opened file make six rows, and the current one is the last,
    // row 5.
    EXPECT_EQ (window->getPanel().getNumRows(), 6);
    EXPECT_EQ (window->getPanel().getCurrentRow(), 5);
    // The place is worked out from the main window's bounds: 320 left of its right edge and 80
    // below its top, so 880, 130.
    EXPECT_EQ (window->getPosition(), juce::Point<int> (100 + 1100 - 320, 50 + 80));

    // The address is kept to prove later that hiding and showing did not build a second window.
    auto* shown = window.get();
    UndoHistoryWindow::toggle (window, host.document, main, jump);
    EXPECT_FALSE (window->isVisible());

    UndoHistoryWindow::toggle (window, host.document, main, jump);
    EXPECT_EQ (window.get(), shown) << "the same window comes back";
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible()) << "closing only hides it";

    window->getPanel().onJump (2);
    EXPECT_EQ (host.status, "Back to: Step 2");
    // The panel is refreshed after the jump so that its current row is read from the document's
    // new position.
    window->getPanel().refresh();
    EXPECT_EQ (window->getPanel().getCurrentRow(), 2);

    // The history window goes first, while the main window it was placed by is still on the
    // desktop.
    window.reset();
    main.removeFromDesktop();
}
