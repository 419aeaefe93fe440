// Cursor, selection, scroll and zoom moves, and the zero-crossing search.
#include "TestHost.h"

#include "editview/SelectionMoves.h"
#include "ui/CommandIds.h"

using namespace commands_test;
using namespace CommandIds;

namespace
{
// Ten seconds of mono silence with the first second in view, so expected positions follow from the
// file length of 441000 and the view width of 44100. Tests put the state in place directly, run
// one or more commands and compare cursor, start and end together.
class MovesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadAudio (host.document, 1, 441000, 44100.0, [] (int, int) { return 0.0f; });
        setView (0, 44100);
    }

    void setView (juce::int64 start, juce::int64 end)
    {
        host.document.setViewStart (start);
        host.document.setViewEnd (end);
    }

    void place (juce::int64 cursor, juce::int64 start, juce::int64 end)
    {
        host.document.setCursor (cursor);
        host.document.setSelectionStart (start);
        host.document.setSelectionEnd (end);
    }

    // The order is cursor, start, end, the same as in place() and in the Positions values the
    // tests compare with.
    std::tuple<juce::int64, juce::int64, juce::int64> positions() const
    {
        return { host.document.getCursor(), host.document.getSelectionStart(), host.document.getSelectionEnd() };
    }

    void run (int id) { commands.perform (id); }

    TestHost host;
    EditCommands commands { host };
};

using Positions = std::tuple<juce::int64, juce::int64, juce::int64>;
} // namespace

TEST (StepSizes, FollowTheVisibleWidth)
{
    EditPositions p;
    p.viewEnd = 44100;
    auto s = StepSizes::of (p);
    // All sizes derive from the visible width, with fractions dropped: a page is the whole width,
    // a step 1/40 (44100 / 40 = 1102.5, so 1102), a fine step 1/200 (220.5, so 220) and a scroll
    // 1/10.
    EXPECT_EQ (s.page, 44100);
    EXPECT_EQ (s.step, 1102);
    EXPECT_EQ (s.fine, 220);
    EXPECT_EQ (s.scroll, 4410);

    p.viewStart = 100;
    // At a width of 30, 30 / 40 and 30 / 200 would both come to 0, so step and fine step are held
    // at 1 and the keys still move something.
    p.viewEnd = 130;
    s = StepSizes::of (p);
    EXPECT_EQ (s.page, 30);
    EXPECT_EQ (s.step, 1);
    EXPECT_EQ (s.fine, 1);
    EXPECT_EQ (s.scroll, 3);

    // With an empty view the page is held at 1 as well, but the scroll size has no such minimum
    // and becomes 0.
    p.viewEnd = p.viewStart;
    EXPECT_EQ (StepSizes::of (p).page, 1);
    EXPECT_EQ (StepSizes::of (p).scroll, 0);
}

TEST_F (MovesTest, CursorMovesCollapseTheSelectionAndStayInTheFile)
{
    struct Case { int id; juce::int64 from; juce::int64 expected; };
    // Moves that would leave the file stop at its ends: a page left from 100 gives 0, and a page
    // right from 441000 stays there.
    const Case cases[] = {
        { goToStart, 5000, 0 },
        { goToEnd, 5000, 441000 },
        { cursorPageLeft, 50000, 50000 - 44100 },
        { cursorPageLeft, 100, 0 },
        { cursorPageRight, 441000, 441000 },
        { cursorLeft, 5000, 5000 - 1102 },
        { cursorRight, 5000, 5000 + 1102 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setView (0, 44100);
        // The old selection of 10 to 20 lies away from the cursor, so a move that forgot to
        // collapse it would be noticed.
        place (c.from, 10, 20);
        run (c.id);
        EXPECT_EQ (positions(), Positions (c.expected, c.expected, c.expected));
    }
}

TEST_F (MovesTest, ACursorMovedOutOfViewCentresTheView)
{
    place (1000, 1000, 1000);
    // Centring on 441000 would run the view 22050 samples past the end. It is pushed back until it
    // ends at the file's end, and its width stays the same.
    run (goToEnd);
    EXPECT_EQ (host.document.getViewEnd(), 441000) << "the view is kept inside the file";
    EXPECT_EQ (host.document.getViewEnd() - host.document.getViewStart(), 44100);

    setView (0, 44100);
    place (40000, 40000, 40000);
    // 40000 + 44100 = 84100 is beyond the view's end at 44100, so the view moves to put the cursor
    // in its middle, half a width after its start.
    run (cursorPageRight);
    EXPECT_EQ (host.document.getCursor(), 84100);
    EXPECT_EQ (host.document.getViewStart(), 84100 - 22050);

    setView (0, 44100);
    place (1000, 1000, 1000);
    run (cursorRight);
    EXPECT_EQ (host.document.getViewStart(), 0) << "inside the view nothing scrolls";
}

TEST_F (MovesTest, CursorMovesStopPlaybackButCursorKeysSkipWhilePlaying)
{
    place (5000, 5000, 5000);
    host.playing = true;
    // During playback the cursor keys ask the host to skip and leave the document's cursor alone.
    // host.skipped adds the skips up: +1 for right, then -1 for left, back to 0.
    run (cursorRight);
    EXPECT_DOUBLE_EQ (host.skipped, 1.0);
    EXPECT_EQ (host.document.getCursor(), 5000);
    run (cursorLeft);
    EXPECT_DOUBLE_EQ (host.skipped, 0.0);
    EXPECT_TRUE (host.playing);

    // Unlike the cursor keys, this move stops playback and then does its normal work.
    run (goToStart);
    EXPECT_FALSE (host.playing);
    EXPECT_EQ (host.document.getCursor(), 0);
}

TEST_F (MovesTest, ExtendingKeepsTheCursorAsTheAnchor)
{
    place (1000, 1000, 1000);
    run (extendToEnd);
    EXPECT_EQ (positions(), Positions (1000, 1000, 441000));
    // The cursor at 1000 was the selection's start and now becomes its end: the selection turns
    // over around it instead of growing to the whole file.
    run (extendToStart);
    EXPECT_EQ (positions(), Positions (1000, 0, 1000));

    setView (0, 20000);           // step 500
    place (10000, 10000, 10000);
    run (extendLeft);
    EXPECT_EQ (positions(), Positions (10000, 9500, 10000));
    run (extendLeft);
    EXPECT_EQ (positions(), Positions (10000, 9000, 10000));
    // The edge away from the cursor is the one that moves, so extending right here shrinks the
    // selection from 9000 to 9500.
    run (extendRight);
    EXPECT_EQ (positions(), Positions (10000, 9500, 10000)) << "the moving edge comes back";

    place (10000, 10000, 10000);
    // Step and page add up on the same edge: 10000 + 500 + 20000 = 30500, and the page left then
    // brings it back to 10500.
    run (extendRight);
    run (extendPageRight);
    EXPECT_EQ (positions(), Positions (10000, 10000, 10500 + 20000));
    run (extendPageLeft);
    EXPECT_EQ (positions(), Positions (10000, 10000, 10500));
}

TEST_F (MovesTest, SelectionEdgeNudgesStayInsideTheFile)
{
    setView (0, 2000);            // fine step 10
    place (5, 5, 5);
    // 5 - 10 would be -5, so the start stops at 0. The next nudge would take it to 10, past the
    // end at 5, so it stops there and leaves an empty selection.
    run (selectionLeftSideLeft);
    EXPECT_EQ (positions(), Positions (0, 0, 5)) << "never below 0";
    run (selectionLeftSideRight);
    EXPECT_EQ (positions(), Positions (5, 5, 5)) << "never past the end";

    // Four samples before the end, a nudge of 10 is cut short at 441000. Going back by 10 would
    // pass the start, so the end stops on it.
    place (441000 - 4, 441000 - 4, 441000 - 4);
    run (selectionRightSideRight);
    EXPECT_EQ (positions(), Positions (441000 - 4, 441000 - 4, 441000));
    run (selectionRightSideLeft);
    EXPECT_EQ (positions(), Positions (441000 - 4, 441000 - 4, 441000 - 4)) << "never before the start";

    // The cursor stands inside the selection here. Nudging the right side moves the end from 200
    // to 210 and also takes the cursor to the start at 50.
    place (100, 50, 200);
    run (selectionRightSideRight);
    EXPECT_EQ (positions(), Positions (50, 50, 210)) << "the cursor goes to the start";
}

TEST_F (MovesTest, ScrollAndEdgeZoom)
{
    struct Case { int id; juce::int64 viewStart; juce::int64 expected; };
    // A scroll moves by a tenth of the width, 4410, and a page by the full 44100. At the file's
    // ends the view stops but keeps its width: a page left from 1000 gives 0, not a narrower view.
    const Case cases[] = {
        { scrollToStart, 100000, 0 },
        { scrollToEnd, 0, 441000 - 44100 },
        { scrollPageRight, 1000, 45100 },
        { scrollPageLeft, 1000, 0 },
        { scrollRight, 1000, 5410 },
        { scrollLeft, 10000, 5590 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setView (c.viewStart, c.viewStart + 44100);
        run (c.id);
        EXPECT_EQ (host.document.getViewStart(), c.expected);
        EXPECT_EQ (host.document.getViewEnd() - host.document.getViewStart(), 44100);
    }

    setView (0, 44100);
    place (0, 20000, 30000);
    // Each edge zoom shows a quarter of the former width: 44100 / 4 = 11025.
    run (zoomToRightEdge);
    EXPECT_EQ (host.document.getViewEnd() - host.document.getViewStart(), 11025);
    EXPECT_LE (host.document.getViewStart(), 30000);
    EXPECT_GE (host.document.getViewEnd(), 30000);
}

TEST_F (MovesTest, EdgeZoomBringsAnEdgeOutOfSightIntoView)
{
    // The whole file selected while the view shows a second near one end:
    // the edge the zoom is about lies off screen and must end up on it,
    // in the middle unless the file's end holds the view back.
    struct Case { int id; juce::int64 viewStart; juce::int64 expectedStart; };
    const Case cases[] = {
        { zoomToRightEdge, 8000, 441000 - 11025 },      // the end is the file's end
        { zoomToLeftEdge, 441000 - 44100, 0 },          // the start is the file's start
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Set again for each case, because the zoom before it has narrowed the view.
        setView (c.viewStart, c.viewStart + 44100);
        place (0, 0, 441000);
        run (c.id);
        EXPECT_EQ (host.document.getViewStart(), c.expectedStart);
        EXPECT_EQ (host.document.getViewEnd() - host.document.getViewStart(), 11025);
    }

    // An edge out of sight inside the file comes to the middle of the view.
    setView (0, 44100);
    place (200000, 200000, 300000);
    run (zoomToRightEdge);
    // Whole-number division makes the half width 5512, so the view starts at 294488.
    EXPECT_EQ (host.document.getViewStart(), 300000 - 11025 / 2);
    // The view around 300000 starts at 294488, so the left edge at 200000 is off screen and has to
    // be brought back.
    run (zoomToLeftEdge);
    EXPECT_LE (host.document.getViewStart(), 200000) << "the left edge was out of sight again";
    EXPECT_GE (host.document.getViewEnd(), 200000);
}

TEST_F (MovesTest, VerticalZoomStepsBetweenZeroAndSix)
{
    // One press more than the six levels, and below two more than needed to come back down, so
    // both limits are pushed against.
    for (int i = 0; i < 7; ++i)
        run (zoomInVertically);
    EXPECT_EQ (host.document.getVerticalZoom(), 6);

    for (int i = 0; i < 8; ++i)
        run (zoomOutVertically);
    EXPECT_EQ (host.document.getVerticalZoom(), 0);
}

//==============================================================================
namespace
{
/** A square wave of period 200 samples: positive on [0, 100), negative on
    [100, 200), so the (sample <= 0) test flips at every multiple of 100;
    silent from 20000 on. */
float square (int, int i)
{
    // Silence counts as (sample <= 0), the same as the negative half that runs from 19900 to
    // 19999. There is therefore no flip at 20000, and 19900 is the last one.
    if (i >= 20000)
        return 0.0f;
    return (i % 200) < 100 ? 0.5f : -0.5f;
}

// This SetUp replaces the one in MovesTest, so these tests work on one second of stereo instead of
// ten of mono silence. The wave ignores the channel number, so both channels agree.
class ZeroCrossingTest : public MovesTest
{
protected:
    void SetUp() override
    {
        loadAudio (host.document, 2, 44100, 44100.0, square);
        setView (0, 44100);
    }
};
} // namespace

TEST_F (ZeroCrossingTest, SearchFindsTheNearestSignChange)
{
    const auto& d = host.document;
    EXPECT_EQ (SelectionMoves::findZeroCrossing (d, 1050, 1), 1100);
    EXPECT_EQ (SelectionMoves::findZeroCrossing (d, 1050, -1), 1000);
    EXPECT_EQ (SelectionMoves::findZeroCrossing (d, 1100, 1), 1200) << "a crossing at the position itself is not tested forward";
    EXPECT_EQ (SelectionMoves::findZeroCrossing (d, 1100, -1), 1000) << "backward, the samples before the position only";
    // The search reaches back a quarter second, 11025 samples: from 30000 that is 18975, far
    // enough to meet 19900. From 40000 it ends at 28975, still in the silence, and the position
    // comes back unchanged.
    EXPECT_EQ (SelectionMoves::findZeroCrossing (d, 30000, -1), 19900) << "the last change before the silence";
    EXPECT_EQ (SelectionMoves::findZeroCrossing (d, 40000, -1), 40000) << "no change within a quarter second";
    EXPECT_EQ (SelectionMoves::findZeroCrossing (d, 44099, 1), 44099) << "fewer than two samples to look at";
    EXPECT_EQ (SelectionMoves::findZeroCrossing (d, 0, -1), 0);
}

TEST_F (ZeroCrossingTest, TheSixCommands)
{
    struct Case { int id; Positions before; Positions after; };
    // When the left side moves, the cursor goes to the new start; when only the right side does,
    // it stays at 7. A crossing beyond the other edge is cut off there: from 1000 the next one is
    // at 1100, but a selection ending at 1050 stops the start at 1050. An end already at 44100 has
    // nowhere further to go.
    const Case cases[] = {
        { zeroAdjustIn,       { 7, 1050, 1950 }, { 1100, 1100, 1900 } },
        { zeroAdjustOut,      { 7, 1050, 1950 }, { 1000, 1000, 2000 } },
        { zeroLeftSideLeft,   { 7, 1000, 1950 }, { 900, 900, 1950 } },
        { zeroLeftSideRight,  { 7, 1000, 1950 }, { 1100, 1100, 1950 } },
        { zeroLeftSideRight,  { 7, 1000, 1050 }, { 1050, 1050, 1050 } },
        { zeroRightSideLeft,  { 7, 1050, 1950 }, { 7, 1050, 1900 } },
        { zeroRightSideLeft,  { 7, 1050, 1080 }, { 7, 1050, 1050 } },
        { zeroRightSideRight, { 7, 1050, 1950 }, { 7, 1050, 2000 } },
        { zeroRightSideRight, { 7, 1050, 44100 }, { 7, 1050, 44100 } },
        // Silence before the start: the search begins one sample earlier and stays there.
        { zeroLeftSideLeft,   { 7, 35000, 36000 }, { 34999, 34999, 36000 } },
        // Nothing selected: nothing moves.
        { zeroAdjustIn,       { 7, 1050, 1050 }, { 7, 1050, 1050 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        place (std::get<0> (c.before), std::get<1> (c.before), std::get<2> (c.before));
        run (c.id);
        EXPECT_EQ (positions(), c.after);
    }
}

TEST_F (ZeroCrossingTest, AdjustInNeverLeavesTheStartAfterTheEnd)
{
    // No crossing inside [1010, 1090): the inward searches would pass each other.
    place (1010, 1010, 1090);
    // Searching forward from 1010 gives 1100 and backward from 1090 gives 1000. The start would
    // land after the end, so the selection is left as it was.
    run (zeroAdjustIn);
    EXPECT_EQ (positions(), Positions (1010, 1010, 1090));

    // One crossing inside: both edges meet on it.
    place (1050, 1050, 1150);
    // From 1050 and from 1150 the searches both arrive at 1100. Meeting is allowed, so the
    // selection becomes empty there.
    run (zeroAdjustIn);
    EXPECT_EQ (positions(), Positions (1100, 1100, 1100));
}

TEST_F (ZeroCrossingTest, ChannelsAreSummedWhateverIsEdited)
{
    // Left and right cancel everywhere but after 500: only the sum's sign counts.
    loadAudio (host.document, 2, 44100, 44100.0,
               [] (int c, int i) { return i < 500 ? (c == 0 ? 0.5f : -0.5f) : 0.25f; });
    // Editing is limited to the left channel, which is positive throughout, 0.5 and then 0.25, and
    // has no sign change of its own. The sum goes from 0 to 0.5 at sample 500, so finding 500
    // proves that both channels were read.
    host.document.setEditChannels (1);
    EXPECT_EQ (SelectionMoves::findZeroCrossing (host.document, 100, 1), 500);
}
