// The Edit View commands other than the clipboards and the moves: their
// effect on a generated file and their status texts.
#include "TestHost.h"

#include "ui/CommandIds.h"
#include "editview/CueListModel.h"

using namespace commands_test;
using namespace CommandIds;

namespace
{
// Googletest builds a new fixture for each test, so documents, counters and statuses don't carry
// over. A test sets up the document directly, sends a command id through run(), and then reads
// back the document and what the host recorded. commands is constructed from host, so host has to
// stay declared first: it is then built earlier and destroyed later.
class EditCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two channels of 88200 samples at 44100 Hz make a file of 2 seconds. rampSample takes
        // channel and index, so a test can work out which sample should have ended up where.
        loadAudio (host.document, 2, 88200, 44100.0, rampSample);
    }

    void run (int id) { commands.perform (id); }

    TestHost host;
    EditCommands commands { host };
};
} // namespace

TEST_F (EditCommandsTest, NewAndCloseWorkOnTheEditViewsFiles)
{
    run (newFile);
    EXPECT_EQ (host.newFiles, 1);
    EXPECT_EQ (host.titleUpdates, 1);
    EXPECT_EQ (host.status, "New - press Record (Ctrl+Space), or open a file");

    run (closeFile);
    EXPECT_EQ (host.closes, 1);
}

TEST_F (EditCommandsTest, TrimKeepsTheSelection)
{
    host.document.setSelectionStart (22050);
    // The end is exclusive: 22050 + 66150 = 88200, the end of the file. The 66150 samples selected
    // last 1.5 s, which gives the "0:01.500" in the status.
    host.document.setSelectionEnd (22050 + 66150);
    host.document.setCues ({ { 100, "before" }, { 30000, "inside" } });
    run (trim);

    EXPECT_EQ (host.status, "Trimmed to 0:01.500");
    EXPECT_EQ (host.document.getLength(), 66150);
    // What was sample 22050 is now sample 0, so the part before the selection has gone and the
    // kept audio has moved up.
    EXPECT_FLOAT_EQ (channelOf (host.document, 0, 0, 1)[0], rampSample (0, 22050));
    EXPECT_EQ (host.document.getUndoNames(), juce::StringArray ("Trim"));
    // The cue at 100 lies before the selection start of 22050 and the one at 30000 lies within it,
    // so a single cue is left.
    ASSERT_EQ (host.document.getCues().size(), 1u);
    EXPECT_EQ (host.edits, 1) << "through the edit road";

    // The first trim leaves no selection behind, so a second one has nothing to work on. Clearing
    // the list first lets an empty list prove that the second run reported nothing.
    host.statuses.clear();
    run (trim);
    EXPECT_TRUE (host.statuses.isEmpty()) << "no selection: nothing";
}

TEST_F (EditCommandsTest, AddCueAtTheCursorOrThePlayHead)
{
    host.document.setCursor (22050);
    run (addCue);
    EXPECT_EQ (host.status, "Cue added at 0:00.500");
    // The cursor is still at 22050, where a cue already exists. The status is sent once more, but
    // neither the cue list nor the undo list grows.
    run (addCue);
    EXPECT_EQ (host.statuses.size(), 2) << "reported again";
    ASSERT_EQ (host.document.getCues().size(), 1u) << "but not added twice";
    EXPECT_EQ (host.document.getCues()[0].name, "Cue 1");
    EXPECT_EQ (host.document.getUndoNames(), juce::StringArray ("Add Cue"));

    // While playing, the play head counts and not the cursor, which is still at 22050: 44100
    // samples at 44100 Hz read as 0:01.000.
    host.playing = true;
    host.playHead = 44100;
    run (addCue);
    EXPECT_EQ (host.status, "Cue added at 0:01.000");
    EXPECT_TRUE (host.playing) << "adding a cue leaves playback running";
    ASSERT_EQ (host.document.getCues().size(), 2u);
    EXPECT_EQ (host.document.getCues()[1].position, 44100);
}

TEST_F (EditCommandsTest, CueStepsSkipACueAtTheCursor)
{
    host.document.setCues ({ { 1000, "a" }, { 5000, "b" }, { 9000, "c" } });

    struct Case { int id; juce::int64 cursor; juce::int64 expected; };
    // A cue exactly at the cursor is passed over, so from 5000 the steps go to 9000 and 1000. With
    // no cue left in that direction the file's ends take over: 9000 steps on to 88200, and 1000
    // steps back to 0.
    const Case cases[] = {
        { nextCue, 0, 1000 },
        { nextCue, 5000, 9000 },
        { nextCue, 9000, 88200 },
        { previousCue, 5000, 1000 },
        { previousCue, 9500, 9000 },
        { previousCue, 1000, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.id) + " from " + std::to_string (c.cursor));
        host.document.setCursor (c.cursor);
        // A leftover selection of 0 to 10 is placed on purpose. Without it the checks below could
        // not tell a step that collapses the selection onto the new cursor from one that leaves
        // the selection alone.
        host.document.setSelectionStart (0);
        host.document.setSelectionEnd (10);
        run (c.id);
        EXPECT_EQ (host.document.getCursor(), c.expected);
        EXPECT_EQ (host.document.getSelectionStart(), c.expected);
        EXPECT_EQ (host.document.getSelectionEnd(), c.expected);
    }
}

TEST_F (EditCommandsTest, EditedChannels)
{
    // The mask has one bit per channel: 1 is left, 2 is right, and 3 is both together.
    struct Case { int id; int mask; const char* status; };
    const Case cases[] = {
        { editLeftChannel, 1, "Editing the left channel only" },
        { editRightChannel, 2, "Editing the right channel only" },
        { editBothChannels, 3, "Editing both channels" },
    };

    for (const auto& c : cases)
    {
        // The counter runs on through the loop, so each case compares with its value just before
        // the command.
        const int refreshes = host.menuRefreshes;
        run (c.id);
        EXPECT_EQ (host.document.getEditChannels(), c.mask);
        EXPECT_EQ (host.status, c.status);
        EXPECT_EQ (host.menuRefreshes, refreshes + 1);
    }

    // The loop ended with both channels being edited. On a mono file the left channel command must
    // leave the mask at 3 and report nothing.
    loadAudio (host.document, 1, 100, 44100.0, rampSample);
    host.statuses.clear();
    run (editLeftChannel);
    EXPECT_EQ (host.document.getEditChannels(), 3) << "a mono file has one channel to edit";
    EXPECT_TRUE (host.statuses.isEmpty());
}

TEST_F (EditCommandsTest, WindowsAndOtherSubsystemsAreReachedThroughTheHost)
{
    for (int id : { (int) cueList, (int) properties, (int) keyboardShortcuts, (int) tempAudioFolder,
                    (int) showLogFolder, (int) undoHistory })
        run (id);

    EXPECT_EQ (host.cueListToggles, 1);
    EXPECT_EQ (host.propertiesShown, 1);
    EXPECT_EQ (host.shortcutsShown, 1);
    EXPECT_EQ (host.tempFolderShown, 1);
    EXPECT_EQ (host.logFolderShown, 1);
    EXPECT_EQ (host.undoHistoryToggles, 1);

    // One command serves both directions: the first run goes to the multitrack view, the second
    // comes back.
    run (toggleView);
    EXPECT_EQ (host.views.currentView(), EditorView::multitrack);
    run (toggleView);
    EXPECT_EQ (host.views.currentView(), EditorView::edit);
}

TEST_F (EditCommandsTest, SpectralViewSwitch)
{
    run (spectralView);
    EXPECT_TRUE (host.view.isSpectralView());
    EXPECT_EQ (host.status, "Spectral view (View > Spectral View again for the waveform)");
    run (spectralView);
    EXPECT_FALSE (host.view.isSpectralView());
    EXPECT_EQ (host.status, "Waveform view");
    // One menu refresh for each of the two switches.
    EXPECT_EQ (host.menuRefreshes, 2);
}

TEST_F (EditCommandsTest, IdsOutsideTheEditViewRangeAreIgnored)
{
    for (int id : { 0, 18, 219, 500, 579, 1000 })
        run (id);

    // No status and an unchanged length are what show that none of these ids did anything.
    EXPECT_TRUE (host.statuses.isEmpty());
    EXPECT_EQ (host.document.getLength(), 88200);
}

//==============================================================================
TEST_F (EditCommandsTest, CueListRenameAndDelete)
{
    // Row times come from a cue's position and the sample rate: 3969000 / 44100 = 90 s, shown as
    // 1:30.000. Both cues lie past the 88200 samples loaded, which doesn't matter to the list.
    host.document.setCues ({ { 3969000, "Intro" }, { 4000000, "Call" } });
    host.document.setSampleRate (44100.0);
    EXPECT_EQ (CueListModel::rowName (host.document, 0), "Intro");
    EXPECT_EQ (CueListModel::rowTime (host.document, 0), "1:30.000");
    // Two cues fill rows 0 and 1, so row 2 is past the end and reads as an empty string.
    EXPECT_EQ (CueListModel::rowName (host.document, 2), juce::String());

    // Spaces and tabs around the new name are cut off before it is stored.
    EXPECT_TRUE (CueListModel::rename (host.document, 1, "  Caller one \t"));
    EXPECT_EQ (host.document.getCues()[1].name, "Caller one");
    EXPECT_EQ (host.document.getUndoNames(), juce::StringArray ("Rename Cue"));

    EXPECT_FALSE (CueListModel::rename (host.document, 1, "   ")) << "blanks only change nothing";
    EXPECT_FALSE (CueListModel::rename (host.document, 1, "Caller one")) << "unchanged";
    EXPECT_FALSE (CueListModel::rename (host.document, 5, "x"));
    // None of the three refused renames may leave an undo step, so the one from the successful
    // rename is still alone.
    EXPECT_EQ (host.document.getUndoNames().size(), 1);

    EXPECT_TRUE (CueListModel::remove (host.document, 0));
    // Row 0 again: after the first removal the second cue has moved up into it.
    EXPECT_TRUE (CueListModel::remove (host.document, 0));
    EXPECT_TRUE (host.document.getCues().empty());
    EXPECT_FALSE (CueListModel::remove (host.document, 0)) << "the last one is gone";
    EXPECT_FALSE (CueListModel::remove (host.document, -1));
    EXPECT_EQ (host.document.getUndoNames(), juce::StringArray ({ "Rename Cue", "Remove Cue", "Remove Cue" }));
}

TEST_F (EditCommandsTest, CueJumpCentresAPositionOutsideTheView)
{
    host.document.setViewStart (0);
    host.document.setViewEnd (10000);
    host.playing = true;

    // The view is 10000 samples wide, so centring 50000 puts its start at 50000 - 5000 = 45000.
    // The jump also stops playback and collapses the selection onto the cursor.
    CueListModel::goTo (host, 50000);
    EXPECT_FALSE (host.playing);
    EXPECT_EQ (host.document.getCursor(), 50000);
    EXPECT_EQ (host.document.getSelectionStart(), 50000);
    EXPECT_EQ (host.document.getSelectionEnd(), 50000);
    EXPECT_EQ (host.document.getViewStart(), 45000);

    // The view now covers 45000 to 55000, so 46000 is already visible and the start stays.
    CueListModel::goTo (host, 46000);
    EXPECT_EQ (host.document.getViewStart(), 45000) << "inside the view nothing scrolls";
}
