/*
 * Checks the undo list panel against a real document whose history is built from cue additions.
 * Row 0 stands for the file as opened or created and row n for the state after n steps, so the
 * current row equals the number of steps applied. The panel catches up either through an explicit
 * refresh or through the document's change messages once they are pumped.
 */
#include "DocumentFixture.h"
#include "EditViewTestSupport.h"

#include "ui/Palette.h"
#include "editview/UndoHistory.h"

#include <gtest/gtest.h>

using namespace editview_test;

namespace
{
/** Five named steps A to E (cue additions), then two undone. */
void makeHistory (AudioDocument& doc)
{
    // Leaves three of five steps applied, so tests start at row 3 with D and E still available to
    // redo.
    loadSilence (doc, 1, 10000, 10000.0);
    for (int i = 0; i < 5; ++i)
    {
        doc.addCue (1000 * (i + 1), juce::String::charToString ((juce::juce_wchar) ('A' + i)));
    }
    doc.undo();
    doc.undo();
}

TEST (UndoHistory, RowsFromTheOpenedFileThroughUndoneSteps)
{
    setPalette (true);
    AudioDocument doc;
    UndoHistory panel (doc);
    EXPECT_EQ (panel.getWidth(), 300);
    EXPECT_EQ (panel.getHeight(), 380);

    panel.refresh();
    EXPECT_EQ (panel.getNumRows(), 0);          // no audio: no rows

    makeHistory (doc);
    panel.refresh();
    // Five steps and the file row make six; undone steps keep their rows.
    ASSERT_EQ (panel.getNumRows(), 6);
    EXPECT_EQ (panel.getCurrentRow(), 3);
    EXPECT_EQ (panel.getList().getSelectedRow(), 3);

    const char* texts[] = { "New file", "A", "B", "C", "D", "E" };
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ (panel.getRowText (row), juce::String (texts[row])) << row;

    doc.setFile (juce::File ("/home/user/shows/take one.wav"));
    // Row 0 takes the new file name without another refresh.
    EXPECT_EQ (panel.getRowText (0), "Opened take one.wav");
}

TEST (UndoHistory, ClickingAnotherRowAsksToJumpThere)
{
    AudioDocument doc;
    UndoHistory panel (doc);
    makeHistory (doc);
    panel.refresh();

    std::vector<int> jumps;
    const auto e = makeMouseEvent (panel, { 10, 10 }, juce::ModifierKeys::leftButtonModifier, { 10, 10 });
    panel.listBoxItemClicked (3, e);             // the current row: nothing (and no callback yet either)
    panel.listBoxItemClicked (0, e);
    panel.onJump = [&jumps] (int row) { jumps.push_back (row); };
    panel.listBoxItemClicked (3, e);
    panel.listBoxItemClicked (0, e);
    panel.listBoxItemClicked (5, e);
    // Nothing carries out the jump, so row 3 stays current throughout. Row 5 is an undone step and
    // can be jumped to as well.
    EXPECT_EQ (jumps, (std::vector<int> { 0, 5 }));
}

TEST (UndoHistory, FollowsTheDocumentsChangeMessages)
{
    AudioDocument doc;
    UndoHistory panel (doc);
    makeHistory (doc);
    // No refresh is called in this test; delivering the messages is what updates the rows.
    pumpMessages();
    EXPECT_EQ (panel.getCurrentRow(), 3);

    doc.redo();
    pumpMessages();
    EXPECT_EQ (panel.getCurrentRow(), 4);
    EXPECT_EQ (panel.getList().getSelectedRow(), 4);

    doc.addCue (9000, "F");                          // a new step drops the redo rows
    pumpMessages();
    // After the redo four steps are applied, so F becomes the fifth and replaces E: again six
    // rows, with F in row 5.
    EXPECT_EQ (panel.getNumRows(), 6);
    EXPECT_EQ (panel.getRowText (5), "F");
    EXPECT_EQ (panel.getCurrentRow(), 5);
}
} // namespace
