/*
 * Sends synthetic mouse and wheel events to a real overview bar and checks the view range it
 * writes to the document, its hit zones and its pixels. The shared document holds 100000 silent
 * samples, which makes one pixel 100 samples. A gesture has to run press, drag, release, because
 * the press fixes the mode and grab point that the drags use. Two tests set the shared document
 * aside, one for audio with sound in it and one for no audio at all.
 */
#include "DocumentFixture.h"
#include "EditViewTestSupport.h"

#include "ui/Palette.h"
#include "editview/OverviewBar.h"

#include <gtest/gtest.h>

using namespace editview_test;

namespace
{
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

// A 1002 px bar: inner width 1000, so sample p sits at x = p / 100 + 1.
struct OverviewFixture : public ::testing::Test
{
    // The load comes before setView so that the range 20000 to 40000 lies inside existing audio.
    void SetUp() override
    {
        setPalette (true);
        loadSilence (doc, 2, 100000, 10000.0);
        view.setSize (1044, 420);
        bar.setSize (1002, 42);
        setView (doc, 20000, 40000);   // box from x 201 to 401
    }

    // Carries the x of the last press as the down position, as a real drag or release would, so
    // press has to come first. The y of 20 is about half the bar's height.
    juce::MouseEvent at (float x) { return makeMouseEvent (bar, { x, 20 }, left, { downX, 20 }); }
    void press (float x) { downX = x; bar.mouseDown (at (x)); }
    void drag (float x) { bar.mouseDrag (at (x)); }
    void release (float x) { bar.mouseUp (at (x)); }

    void expectView (juce::int64 start, juce::int64 end)
    {
        EXPECT_EQ (doc.getViewStart(), start);
        EXPECT_EQ (doc.getViewEnd(), end);
    }

    // The view is built from the document and the bar from both, so this order matters;
    // destruction runs in reverse and the document goes last.
    AudioDocument doc;
    WaveformView view { doc };
    OverviewBar bar { doc, view };
    float downX = 0;
};

using OverviewBarTest = OverviewFixture;

// Sample 50000 lands at 50000 / 100 + 1 = 501, and the way back takes the same pixel off.
// Positions beyond the bar clamp to 0 and 100000.
TEST_F (OverviewBarTest, Mapping)
{
    EXPECT_FLOAT_EQ (bar.sampleToX (0), 1.0f);
    EXPECT_FLOAT_EQ (bar.sampleToX (50000), 501.0f);
    EXPECT_EQ (bar.xToSample (1), 0);
    EXPECT_EQ (bar.xToSample (501), 50000);
    EXPECT_EQ (bar.xToSample (-20), 0);
    EXPECT_EQ (bar.xToSample (2000), 100000);
    EXPECT_EQ (bar.visibleBox(), juce::Rectangle<float> (201.0f, 1.0f, 200.0f, 40.0f));
}

// The 1 px view spans x 501 to 502 and grows by 3 px each way from its middle, 501.5. The 15 px
// view spans 101 to 116, and x 97 is outside it although an edge zone would reach that far.
TEST_F (OverviewBarTest, HitZones)
{
    struct Case { juce::int64 vs, ve; float x; int zone; };
    const Case cases[] = {
        // A 200 px box from 201 to 401: edges win over the inside within 5 px.
        { 20000, 40000, 195, OverviewBar::outside },
        { 20000, 40000, 196, OverviewBar::leftEdge },
        { 20000, 40000, 206, OverviewBar::leftEdge },
        { 20000, 40000, 207, OverviewBar::inside },
        { 20000, 40000, 300, OverviewBar::inside },
        { 20000, 40000, 395, OverviewBar::inside },
        { 20000, 40000, 396, OverviewBar::rightEdge },
        { 20000, 40000, 406, OverviewBar::rightEdge },
        { 20000, 40000, 407, OverviewBar::outside },
        // A 1 px view widens to a 6 px box (498.5 to 504.5) without edges.
        { 50000, 50100, 498, OverviewBar::outside },
        { 50000, 50100, 499, OverviewBar::inside },
        { 50000, 50100, 504, OverviewBar::inside },
        { 50000, 50100, 505, OverviewBar::outside },
        // Exactly 15 px: still no edges.
        { 10000, 11500, 101, OverviewBar::inside },
        { 10000, 11500, 97, OverviewBar::outside },
        // 16 px: edges.
        { 10000, 11600, 101, OverviewBar::leftEdge },
        { 10000, 11600, 117, OverviewBar::rightEdge },
    };
    for (const auto& c : cases)
    {
        setView (doc, c.vs, c.ve);
        EXPECT_EQ (bar.hitZone (c.x), c.zone) << c.vs << ".." << c.ve << " x " << c.x;
    }
}

// The press puts half of the 20000 sample view on each side of sample 80000. From then on it
// counts as a grab at the middle, so 100 px to the left moves the view by 10000 samples.
TEST_F (OverviewBarTest, PressOutsideCentresTheViewAndGoesOnAsAMove)
{
    press (801);                       // sample 80000
    expectView (70000, 90000);
    EXPECT_EQ (bar.getDragMode(), OverviewBar::inside);
    drag (701);
    expectView (60000, 80000);
    release (701);
    EXPECT_EQ (bar.getDragMode(), OverviewBar::outside);
}

// A move keeps the length: x 501 is sample 50000, less the grab offset of 10000, giving a start of
// 40000. At the end of the audio the view stops at full length instead of shrinking. An edge drag
// moves one end and leaves the other fixed.
TEST_F (OverviewBarTest, DraggingTheBoxAndItsEdges)
{
    press (301);                       // inside, grabbed 10000 after the view start
    drag (501);
    expectView (40000, 60000);
    drag (2000);                       // clamped at the end
    expectView (80000, 100000);
    release (2000);

    setView (doc, 20000, 40000);
    press (201);                       // left edge
    drag (101);
    expectView (10000, 40000);
    drag (601);                        // past the right edge: stops 16 samples before it
    expectView (39984, 40000);
    release (601);

    setView (doc, 20000, 40000);
    press (401);                       // right edge
    drag (101);
    expectView (20000, 20016);
    release (101);
}

// A wheel step of 1 cuts the length from 20000 to 16000, and the anchor keeps its relative place:
// 25000 - 16000 / 4 = 21000. The sideways step of -0.5 then shifts the view by 4000, a quarter of
// its length.
TEST_F (OverviewBarTest, WheelAndDoubleClick)
{
    juce::MouseWheelDetails up { 0, 1, false, false, false };
    bar.mouseWheelMove (at (801), up);  // outside the box: about the view centre
    expectView (22000, 38000);

    setView (doc, 20000, 40000);
    bar.mouseWheelMove (at (251), up);  // inside: about the pointer (a quarter into the view)
    expectView (21000, 37000);

    juce::MouseWheelDetails sideways { -0.5f, 0, false, false, false };
    bar.mouseWheelMove (at (251), sideways);
    expectView (25000, 41000);

    bar.mouseDoubleClick (at (251));
    expectView (0, 100000);
}

// The address of the pixel data tells a kept picture from a new one. Cursor, selection and view
// must not replace it, while a new layout must, even at equal length, so the length alone cannot
// decide.
TEST_F (OverviewBarTest, PictureIsRedrawnOnlyForNewAudioOrSize)
{
    auto render = [this] { return bar.createComponentSnapshot (bar.getLocalBounds(), false, 1.0f); };

    render();
    const auto* first = bar.getOverviewImage().getPixelData();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (bar.getOverviewImage().getWidth(), 1000);
    EXPECT_EQ (bar.getOverviewImage().getHeight(), 40);

    doc.setCursor (5000);
    setSelection (doc, 1000, 9000, 1000);
    setView (doc, 0, 5000);
    render();
    EXPECT_EQ (bar.getOverviewImage().getPixelData(), first);

    doc.setLayout (makeLayout (doc.getLayout()->slice (0, doc.getLength())));   // same length, new layout
    render();
    const auto* second = bar.getOverviewImage().getPixelData();
    EXPECT_NE (second, first);

    bar.setSize (800, 42);
    render();
    EXPECT_NE (bar.getOverviewImage().getPixelData(), second);
    EXPECT_EQ (bar.getOverviewImage().getWidth(), 798);
}

// Columns 200 and 800 are samples 20000 and 80000, one in each half. At each of them one channel
// is silent, so the far side of the centre stays transparent.
TEST_F (OverviewBarTest, PictureShowsEveryChannelInOneBand)
{
    // Left +0.5 in the first half, right -0.5 in the second half.
    AudioDocument stereo;
    loadAudio (stereo, 2, 100000, 10000.0, [] (int c, int i) { return c == 0 ? (i < 50000 ? 0.5f : 0.0f)
                                                                            : (i >= 50000 ? -0.5f : 0.0f); });
    WaveformView v (stereo);
    OverviewBar b (stereo, v);
    b.setSize (1002, 42);
    b.updateImage();
    const auto& image = b.getOverviewImage();

    // half = 20, amplitude 19: +0.5 reaches y = 10.5, -0.5 reaches 29.5; every column touches the centre.
    EXPECT_GT (image.getPixelAt (200, 15).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (200, 25).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (800, 15).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (800, 25).getAlpha(), 200);
    EXPECT_GT (image.getPixelAt (800, 20).getAlpha(), 200);
}

// The mode stays at outside after the press, so no drag has begun.
TEST_F (OverviewBarTest, WithoutAudioOnlyTheStripIsDrawnAndTheMouseIsIgnored)
{
    AudioDocument empty;
    WaveformView v (empty);
    OverviewBar b (empty, v);
    b.setSize (400, 42);
    const auto image = b.createComponentSnapshot (b.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (image.getPixelAt (200, 20), juce::Colour (0xff0a0f0b));
    EXPECT_TRUE (b.getOverviewImage().isNull());

    b.mouseDown (makeMouseEvent (b, { 200, 20 }, left, { 200, 20 }));
    EXPECT_EQ (b.getDragMode(), OverviewBar::outside);
}
} // namespace
