// Mouse gestures of the waveform view, driven by synthetic events: place,
// select, extend, channel bands, scrub, auto-scroll, wheel.
#include "DocumentFixture.h"
#include "EditViewTestSupport.h"

#include "editview/WaveformView.h"

#include <gtest/gtest.h>

using namespace editview_test;

namespace
{
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto shiftLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// 1000 x 400 waveform area over 100 000 samples: x * 100 is the sample.
struct MouseFixture : public ::testing::Test
{
    // The 1044 x 420 view leaves 44 px at the right for the level ruler and 20 px at the bottom
    // for the time ruler, which gives the 1000 x 400 wave area. The callbacks only record, so
    // tests can also prove that a gesture stayed silent.
    void SetUp() override
    {
        loadSilence (doc, 2, 100000, 10000.0);
        view.setSize (1044, 420);
        view.onCursorPlaced = [this] { ++cursorPlaced; };
        view.onContextMenu = [this] { ++contextMenus; };
        view.onScrub = [this] (juce::int64 p, WaveformView::Scrub phase) { scrubs.push_back ({ p, phase }); };
    }

    juce::MouseEvent at (float x, float y, juce::ModifierKeys mods, bool dragged = false)
    {
        // Each event carries the position of the last press as well as its own, as a real drag or
        // release does.
        return makeMouseEvent (view, { x, y }, mods, downPosition, dragged);
    }

    void press (float x, float y, juce::ModifierKeys mods = left)
    {
        // Set before the event is built, because at() reads it as the press position.
        downPosition = { x, y };
        view.mouseDown (at (x, y, mods));
    }
    void drag (float x, float y, juce::ModifierKeys mods = left) { view.mouseDrag (at (x, y, mods, true)); }
    // By default no button or modifier is held any more when the release arrives.
    void release (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys()) { view.mouseUp (at (x, y, mods)); }

    void click (float x, float y, juce::ModifierKeys mods = left)
    {
        press (x, y, mods);
        release (x, y);
    }

    void expectSelection (juce::int64 start, juce::int64 end, juce::int64 cursor)
    {
        EXPECT_EQ (doc.getSelectionStart(), start);
        EXPECT_EQ (doc.getSelectionEnd(), end);
        EXPECT_EQ (doc.getCursor(), cursor);
    }

    void wheel (float x, float dx, float dy)
    {
        // The two deltas are horizontal, then vertical; the three flags (reversed, smooth,
        // inertial) stay off.
        juce::MouseWheelDetails details { dx, dy, false, false, false };
        view.mouseWheelMove (at (x, 200, {}), details);
    }

    struct ScrubCall { juce::int64 position; WaveformView::Scrub phase; };

    AudioDocument doc;
    // Declared after doc, because it is constructed from it and must be destroyed before it.
    WaveformView view { doc };
    juce::Point<float> downPosition;
    int cursorPlaced = 0, contextMenus = 0;
    std::vector<ScrubCall> scrubs;
};

using WaveformMouse = MouseFixture;

TEST_F (WaveformMouse, PlainClickPlacesTheCursorAndChoosesTheChannels)
{
    struct Case { float y; int mask; };
    // Bit 0 is the first channel and bit 1 the second. On the 400 px height, y 47 still picks the
    // first channel alone, while y 48 picks both.
    const Case cases[] = { { 10, 1 }, { 200, 3 }, { 390, 2 }, { 47, 1 }, { 48, 3 } };

    int expectedCalls = 0;
    for (const auto& c : cases)
    {
        // Starts from a real selection, so the check shows that a plain click collapses it to the
        // clicked sample, 250 * 100 = 25000.
        setSelection (doc, 100, 900, 100);
        click (250, c.y);
        expectSelection (25000, 25000, 25000);
        EXPECT_EQ (doc.getEditChannels(), c.mask) << c.y;
        EXPECT_EQ (cursorPlaced, ++expectedCalls);
        EXPECT_FALSE (view.isDragging());
    }

    AudioDocument mono;
    loadSilence (mono, 1, 100000, 10000.0);
    WaveformView monoView (mono);
    monoView.setSize (1044, 420);
    // Starts at 1 so the change is visible. With one channel, even a press at y 10, which picks
    // only the first channel in stereo, gives 3. The press alone decides this; no release is sent.
    mono.setEditChannels (1);
    monoView.mouseDown (makeMouseEvent (monoView, { 250, 10 }, left, { 250, 10 }));
    EXPECT_EQ (mono.getEditChannels(), 3);
}

TEST_F (WaveformMouse, PressAndDragSelectsAndSwapsEdgesAroundTheAnchor)
{
    // The press fixes the anchor at sample 20000. Each drag spans anchor to pointer in sorted
    // order, so going left to x 50 gives 5000 to 20000, and the cursor sits at whichever edge
    // comes first.
    press (200, 200);
    EXPECT_TRUE (view.isDragging());
    drag (600, 200);
    expectSelection (20000, 60000, 20000);
    drag (50, 200);
    expectSelection (5000, 20000, 5000);
    drag (1000, 200);
    expectSelection (20000, 100000, 20000);
    release (1000, 200);
    EXPECT_FALSE (view.isDragging());

    // A drag after the release changes nothing.
    drag (300, 200);
    // Without the release ending the gesture, this drag would have given 20000 to 30000.
    expectSelection (20000, 100000, 20000);
}

TEST_F (WaveformMouse, ShiftClickExtendsTheSelection)
{
    struct Case
    {
        // selStart, selEnd and cursor are the state before the click. The cursor matters only in
        // the last two rows, where the selection is empty and the cursor becomes the anchor.
        juce::int64 selStart, selEnd, cursor;
        float clickX;
        juce::int64 start, end;      // after the click; the cursor goes to start
        float dragX;
        juce::int64 dragStart, dragEnd;
    };
    // The edge that stays put at the click is the anchor for the drag that follows. In the first
    // row the click at 10000 moves the start and anchors 60000; dragging to 80000 then crosses the
    // anchor and gives 60000 to 80000. In the middle case 40000 is 20000 away from both edges, and
    // the tie goes to the end.
    const Case cases[] = {
        { 20000, 60000, 0, 100, 10000, 60000, 800, 60000, 80000 },  // left of it: start moves, end anchors
        { 20000, 60000, 0, 700, 20000, 70000, 100, 10000, 20000 },  // right of it: end moves
        { 20000, 60000, 0, 300, 30000, 60000, 900, 60000, 90000 },  // nearer the start
        { 20000, 60000, 0, 500, 20000, 50000, 150, 15000, 20000 },  // nearer the end
        { 20000, 60000, 0, 400, 20000, 40000, 150, 15000, 20000 },  // exactly in the middle: the end moves
        { 30000, 30000, 30000, 500, 30000, 50000, 200, 20000, 30000 }, // no selection: from the cursor
        { 0, 0, 30000, 100, 10000, 30000, 600, 30000, 60000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clickX);
        setSelection (doc, c.selStart, c.selEnd, c.cursor);
        // A plain click at y 200 would set both channels (3), so a 2 that survives shows that
        // shift-clicks leave the choice alone.
        doc.setEditChannels (2);
        press (c.clickX, 200, shiftLeft);
        expectSelection (c.start, c.end, c.start);
        drag (c.dragX, 200, shiftLeft);
        expectSelection (c.dragStart, c.dragEnd, c.dragStart);
        release (c.dragX, 200);
        EXPECT_EQ (doc.getEditChannels(), 2);   // the channel choice stays
    }
    // Shift-clicks move the cursor in the document but do not report it as placed.
    EXPECT_EQ (cursorPlaced, 0);
}

TEST_F (WaveformMouse, RightClickAndPressesOutsideTheWaveArea)
{
    setSelection (doc, 100, 900, 100);

    click (300, 200, right);
    EXPECT_EQ (contextMenus, 1);

    // The same spot starts a scrub with the left button, so the button is tested as well as the
    // area.
    click (300, 410, right);          // on the time ruler: nothing at all
    click (1020, 100);                // in the level ruler: nothing
    click (1020, 410);                // below the level ruler: nothing

    EXPECT_EQ (contextMenus, 1);
    EXPECT_TRUE (scrubs.empty());
    EXPECT_EQ (cursorPlaced, 0);
    expectSelection (100, 900, 100);
}

TEST_F (WaveformMouse, ScrubAlongTheRulerNeverTouchesTheSelection)
{
    setSelection (doc, 100, 900, 100);

    press (300, 410);
    EXPECT_TRUE (view.isScrubbing());
    EXPECT_FALSE (view.isDragging());
    // The press decides what the gesture is. Later events use only x, so y 300, inside the wave
    // area, still scrubs to 500 * 100 = 50000 and does not begin a selection.
    drag (500, 300);                  // the drag may leave the ruler
    drag (700, 415);
    release (600, 415);
    EXPECT_FALSE (view.isScrubbing());

    // One begin, one move per drag and one end; the end carries the release position, not that of
    // the last drag. The exact count is asserted first because the lines below index the list.
    ASSERT_EQ (scrubs.size(), 4u);
    EXPECT_EQ (scrubs[0].position, 30000);
    EXPECT_EQ (scrubs[0].phase, WaveformView::Scrub::begin);
    EXPECT_EQ (scrubs[1].position, 50000);
    EXPECT_EQ (scrubs[1].phase, WaveformView::Scrub::move);
    EXPECT_EQ (scrubs[2].position, 70000);
    EXPECT_EQ (scrubs[2].phase, WaveformView::Scrub::move);
    EXPECT_EQ (scrubs[3].position, 60000);
    EXPECT_EQ (scrubs[3].phase, WaveformView::Scrub::end);
    expectSelection (100, 900, 100);
    EXPECT_EQ (cursorPlaced, 0);
}

TEST_F (WaveformMouse, ScrubPastTheEdgeScrollsTheView)
{
    setView (doc, 10000, 20000);
    press (500, 410);
    drag (1100, 410);
    // With 10000 samples over 1000 px, one pixel is 10 samples. Being 100 px past the edge scrolls
    // by a quarter of the view, 2500 samples.
    EXPECT_EQ (doc.getViewStart(), 12500);
    // Taken from the view after it scrolled: 12500 + 1100 * 10 = 23500.
    EXPECT_EQ (scrubs.back().position, 23500);   // the pointer's own sample, past the view
}

TEST_F (WaveformMouse, DragBeyondAnEdgeAutoScrollsFasterFartherOut)
{
    // (pointer x, view start after one drag event) from a view [10000, 20000).
    struct Case { float x; juce::int64 viewStart; };
    // The expected scroll grows by 1 % of the view length per 4 px beyond the edge, held between 1
    // % and 25 %. At x 1040, 40 px give 10 %, or 1000 samples; at 1002 the 0.5 % is raised to 1 %,
    // and at 1500 the 125 % is cut to 25 %.
    const Case cases[] = {
        { 1000, 10000 },    // on the edge: no scroll
        { 1002, 10100 },    // 1 % at least
        { 1004, 10100 },
        { 1040, 11000 },    // 10 %
        { 1100, 12500 },    // a quarter
        { 1500, 12500 },    // never more than a quarter
        { -40, 9000 },
        { -400, 7500 },
    };
    for (const auto& c : cases)
    {
        // Each case needs the view back at 10000, both for its expected start and so that the
        // press at x 500 anchors sample 15000.
        setView (doc, 10000, 20000);
        press (500, 200);
        drag (c.x, 200);
        EXPECT_EQ (doc.getViewStart(), c.viewStart) << c.x;
        EXPECT_EQ (doc.getViewEnd(), c.viewStart + 10000) << c.x;
        // The selection follows the pointer clamped to the wave area, so it
        // reaches the edge of the scrolled view.
        EXPECT_EQ (doc.getSelectionStart(), c.x > 500 ? 15000 : doc.getViewStart()) << c.x;
        // For x 1040 the view ends at 21000, so the selection is 15000 to 21000. For x -40 it runs
        // from the new view start, 9000, back to the anchor.
        EXPECT_EQ (doc.getSelectionEnd(), c.x > 500 ? doc.getViewEnd() : 15000) << c.x;
        release (c.x, 200);
    }

    // Repeated drag events keep scrolling and keep selecting.
    setView (doc, 0, 25000);
    // At 25 samples per pixel this anchors 300 * 25 = 7500, which must hold while the view moves
    // away from it.
    press (300, 200);
    for (int i = 0; i < 12; ++i)
        drag (1080, 200);
    release (1080, 200);
    EXPECT_GT (doc.getViewStart(), 0);
    EXPECT_EQ (doc.getSelectionStart(), 7500);
    EXPECT_EQ (doc.getSelectionEnd(), doc.getViewEnd());
}

TEST_F (WaveformMouse, WheelZoomsAboutThePointerOrScrolls)
{
    struct R { juce::int64 s, e; };
    // Zooming in shrinks the view to 0.8 of its length and zooming out stretches it to 1.25,
    // keeping the pointer's share of the view. In the first row sample 25000 lies a quarter in; of
    // the new 80000 samples a quarter is 20000, so the view starts at 5000. For scrolling, dx 0.5
    // moves the view back by 0.5 * 0.5 * 10000 = 2500.
    const struct { R before; float x, dx, dy; R after; } cases[] = {
        { { 0, 100000 }, 250, 0, 1, { 5000, 85000 } },           // up: zoom in, pointer sample stays under it
        { { 10000, 20000 }, 500, 0, -1, { 8750, 21250 } },        // down: zoom out
        { { 10000, 20000 }, 500, 0, 0, { 8750, 21250 } },         // zero deltas zoom out
        { { 10000, 20000 }, 500, 0.5f, 0.1f, { 7500, 17500 } },   // mostly horizontal: scroll half a view per unit
        { { 10000, 20000 }, 500, -1.0f, 0, { 15000, 25000 } },
    };
    for (const auto& c : cases)
    {
        setView (doc, c.before.s, c.before.e);
        // Read before the wheel event, since the mapping from x to sample changes with the view.
        const auto underPointer = view.xToSample (c.x);
        wheel (c.x, c.dx, c.dy);
        EXPECT_EQ (doc.getViewStart(), c.after.s) << c.x << " " << c.dx << " " << c.dy;
        EXPECT_EQ (doc.getViewEnd(), c.after.e) << c.x << " " << c.dx << " " << c.dy;
        // Only zooming holds the sample under the pointer; the rows with a horizontal delta scroll
        // it away.
        if (c.dx == 0)
        {
            EXPECT_EQ (view.xToSample (c.x), underPointer);
        }
    }
}

TEST_F (WaveformMouse, PointerShowsTheScrubCursorOverTheRuler)
{
    view.mouseMove (at (300, 410, {}));
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    view.mouseMove (at (300, 200, {}));
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // Same height as the first move but right of x 1000, so y alone is not enough to show the
    // scrub cursor.
    view.mouseMove (at (1020, 410, {}));   // below the level ruler: not the time ruler
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (WaveformMouse, DoubleClickSelectsTheVisibleRange)
{
    setView (doc, 12000, 34000);
    view.mouseDoubleClick (at (500, 200, left));
    // The range comes from the view and not from the pointer, which is over sample 23000; the
    // cursor goes to the view start.
    expectSelection (12000, 34000, 12000);
}

TEST_F (WaveformMouse, GesturesAnnounceTheirChange)
{
    // Delivers the messages left over from loading the audio, which would otherwise reach the
    // counter and spoil the first count.
    pumpMessages();
    ChangeCounter counter (doc);
    click (250, 200);
    pumpMessages();
    // The click changes selection, cursor and channels before any message is pumped, yet the
    // listener hears of it once. The press and drag below likewise add just one.
    EXPECT_EQ (counter.count, 1);
    press (100, 200);
    drag (200, 200);
    pumpMessages();
    EXPECT_EQ (counter.count, 2);
}

TEST_F (WaveformMouse, WithoutAudioEveryGestureIsIgnored)
{
    AudioDocument empty;
    WaveformView emptyView (empty);
    emptyView.setSize (1044, 420);
    int calls = 0;
    emptyView.onCursorPlaced = emptyView.onContextMenu = [&calls] { ++calls; };
    emptyView.onScrub = [&calls] (juce::int64, WaveformView::Scrub) { ++calls; };

    // One point in the wave area and one on the time ruler, so both selecting and scrubbing are
    // tried with a full press, drag and release.
    for (auto p : { juce::Point<float> (300, 200), juce::Point<float> (300, 410) })
    {
        emptyView.mouseDown (makeMouseEvent (emptyView, p, left, p));
        emptyView.mouseDrag (makeMouseEvent (emptyView, p + juce::Point<float> (50, 0), left, p, true));
        emptyView.mouseUp (makeMouseEvent (emptyView, p, {}, p));
    }
    emptyView.mouseDown (makeMouseEvent (emptyView, { 300, 200 }, right, { 300, 200 }));
    emptyView.mouseDoubleClick (makeMouseEvent (emptyView, { 300, 200 }, left, { 300, 200 }));

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (empty.getCursor(), 0);
    EXPECT_EQ (empty.getSelectionEnd(), 0);
    EXPECT_FALSE (emptyView.isScrubbing());
    EXPECT_FALSE (emptyView.isDragging());
}
} // namespace
