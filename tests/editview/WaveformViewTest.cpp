// The waveform view's sample/pixel mapping and its view-range operations.
#include "DocumentFixture.h"
#include "EditViewTestSupport.h"

#include "editview/WaveformView.h"

#include <gtest/gtest.h>

using namespace editview_test;

namespace
{
// 1044 x 420 gives a 1000 x 400 waveform area.
struct ViewFixture : public ::testing::Test
{
    // With the whole document in view, 100000 samples over 1000 columns make 100 samples per
    // pixel, which keeps the expected positions round.
    void SetUp() override
    {
        loadSilence (doc, 2, 100000, 10000.0);
        view.setSize (1044, 420);
    }

    // Declared ahead of the view that is built on it: members are destroyed in reverse order, so
    // the document outlives the view.
    AudioDocument doc;
    WaveformView view { doc };
};

using WaveformMapping = ViewFixture;
using WaveformViewRange = ViewFixture;

TEST_F (WaveformMapping, Geometry)
{
    // The level ruler takes 44 px on the right and the time ruler 20 px at the bottom: 1044 - 44 =
    // 1000 and 420 - 20 = 400.
    EXPECT_EQ (view.getWaveWidth(), 1000);
    EXPECT_EQ (view.getWaveHeight(), 400);
    EXPECT_EQ (view.getTimeRulerArea(), juce::Rectangle<int> (0, 400, 1000, 20));
    EXPECT_EQ (view.getLevelRulerArea(), juce::Rectangle<int> (1000, 0, 44, 400));

    // Smaller than both rulers (30 < 44, 12 < 20): the wave area stops at zero instead of going
    // negative, and each ruler shrinks to the space there is.
    WaveformView tiny (doc);
    tiny.setSize (30, 12);
    EXPECT_EQ (tiny.getWaveWidth(), 0);
    EXPECT_EQ (tiny.getWaveHeight(), 0);
    EXPECT_EQ (tiny.getTimeRulerArea(), juce::Rectangle<int> (0, 0, 0, 12));
    EXPECT_EQ (tiny.getLevelRulerArea(), juce::Rectangle<int> (0, 0, 30, 0));
}

TEST_F (WaveformMapping, XToSampleRoundsAndClampsToTheDocument)
{
    struct Case { juce::int64 vs, ve; double x; juce::int64 sample; };
    // In the view 1000..1010 one sample is 100 px wide, so x = 549 means 1005.49 and gives 1005,
    // while x = 551 means 1005.51 and gives 1006.
    const Case cases[] = {
        { 0, 100000, 0, 0 },
        { 0, 100000, 500, 50000 },
        { 0, 100000, 1000, 100000 },
        { 0, 100000, -10, 0 },           // clamped to the start
        { 0, 100000, 1200, 100000 },     // clamped to the length
        { 1000, 1010, 50, 1001 },        // 0.5 sample rounds up
        { 1000, 1010, 549, 1005 },
        { 1000, 1010, 551, 1006 },
        { 99990, 100010, 1000, 100000 }, // a view past the end still clamps
    };
    for (const auto& c : cases)
    {
        setView (doc, c.vs, c.ve);
        EXPECT_EQ (view.xToSample (c.x), c.sample) << c.vs << ".." << c.ve << " x " << c.x;
    }
}

TEST_F (WaveformMapping, SampleToXIsNotClamped)
{
    // Positions outside the view keep their true distance, left of 0 or right of 1000, so a range
    // that is only partly visible still has correct edges.
    struct Case { juce::int64 vs, ve, sample; float x; };
    const Case cases[] = {
        { 0, 100000, 50000, 500.0f },
        { 0, 100000, -100, -1.0f },
        { 0, 100000, 150000, 1500.0f },
        { 1000, 1010, 1005, 500.0f },
        { 500, 500, 501, 1000.0f },      // an empty view counts as one sample wide
    };
    for (const auto& c : cases)
    {
        setView (doc, c.vs, c.ve);
        EXPECT_FLOAT_EQ (view.sampleToX (c.sample), c.x) << c.sample;
    }
}

TEST_F (WaveformMapping, ChannelBands)
{
    // 12 % of the 400 px waveform area is 48 px.
    struct Case { int y; int mask; };
    // Mask 1 is the upper channel, 2 the lower and 3 both. The edges aren't symmetric: the top
    // band is rows 0 to 47, but row 352 (400 - 48) still means both, so the bottom band starts at
    // 353.
    const Case cases[] = { { 0, 1 }, { 47, 1 }, { 48, 3 }, { 200, 3 }, { 352, 3 }, { 353, 2 }, { 399, 2 } };
    for (const auto& c : cases)
        EXPECT_EQ (view.channelAt (c.y), c.mask) << c.y;
}

struct Range { juce::int64 start, end; };

TEST_F (WaveformViewRange, ZoomAboutKeepsTheAnchorAndClamps)
{
    struct Case { Range before; double factor; juce::int64 anchor; Range after; };
    // The new width is the old one times the factor, held between 16 samples and the document
    // length. The start is then placed so that the anchor keeps its share of the width: 10000 x
    // 0.8 = 8000, 20 % of that is 1600, and 12000 - 1600 = 10400.
    const Case cases[] = {
        { { 0, 100000 }, 0.5, 50000, { 25000, 75000 } },
        { { 0, 100000 }, 2.0, 50000, { 0, 100000 } },          // never wider than the document
        { { 1000, 1020 }, 0.5, 1010, { 1002, 1018 } },         // never narrower than 16 samples
        { { 90000, 100000 }, 0.5, 100000, { 95000, 100000 } },
        { { 10000, 20000 }, 0.8, 12000, { 10400, 18400 } },    // the anchor keeps its place (20 %)
        { { 0, 10000 }, 1.25, 0, { 0, 12500 } },
        { { 95000, 100000 }, 1.25, 95000, { 93750, 100000 } }, // pushed back inside the end
        { { 500, 500 }, 0.5, 500, { 492, 508 } },              // an empty view zooms about its middle
    };
    for (const auto& c : cases)
    {
        setView (doc, c.before.start, c.before.end);
        view.zoomAbout (c.factor, c.anchor);
        EXPECT_EQ (doc.getViewStart(), c.after.start) << c.before.start << ".." << c.before.end << " x" << c.factor;
        EXPECT_EQ (doc.getViewEnd(), c.after.end) << c.before.start << ".." << c.before.end << " x" << c.factor;
    }
}

TEST_F (WaveformViewRange, ShowRangeSetViewStartAndZoomToSelection)
{
    struct ShowCase { Range request; Range after; };
    // A reversed request keeps its start and gets the 16-sample minimum. Near the end that minimum
    // is met by moving the start back: 99995..100000 becomes 99984..100000.
    const ShowCase shows[] = {
        { { 100, 50000 }, { 100, 50000 } },
        { { 50000, 100 }, { 50000, 50016 } },
        { { 99995, 100000 }, { 99984, 100000 } },
        { { -50, 200000 }, { 0, 100000 } },
    };
    for (const auto& c : shows)
    {
        // No view is set first, because the result depends on the request alone. The setViewStart
        // cases below do set one, since they keep its width.
        view.showRange (c.request.start, c.request.end);
        EXPECT_EQ (doc.getViewStart(), c.after.start) << c.request.start;
        EXPECT_EQ (doc.getViewEnd(), c.after.end) << c.request.start;
    }

    struct StartCase { Range before; juce::int64 start; Range after; };
    // The width survives and only the position is clamped: 10000 samples starting at 95000 would
    // overrun, so the start becomes 90000. A view of the whole document has no room to move.
    const StartCase starts[] = {
        { { 10000, 20000 }, -5, { 0, 10000 } },
        { { 10000, 20000 }, 95000, { 90000, 100000 } },
        { { 10000, 20000 }, 42000, { 42000, 52000 } },
        { { 0, 100000 }, 500, { 0, 100000 } },
    };
    for (const auto& c : starts)
    {
        setView (doc, c.before.start, c.before.end);
        view.setViewStart (c.start);
        EXPECT_EQ (doc.getViewStart(), c.after.start) << c.start;
        EXPECT_EQ (doc.getViewEnd(), c.after.end) << c.start;
    }

    setView (doc, 0, 100000);
    // Five selected samples are fewer than the minimum, so the view becomes 100..116 and reaches
    // past the selection's end.
    setSelection (doc, 100, 105, 100);
    view.zoomToSelection();
    EXPECT_EQ (doc.getViewStart(), 100);
    EXPECT_EQ (doc.getViewEnd(), 116);

    // An empty selection leaves the view where the previous zoom put it.
    setSelection (doc, 300, 300, 300);
    view.zoomToSelection();
    EXPECT_EQ (doc.getViewStart(), 100);
    EXPECT_EQ (doc.getViewEnd(), 116);

    view.zoomOutFull();
    EXPECT_EQ (doc.getViewStart(), 0);
    EXPECT_EQ (doc.getViewEnd(), 100000);
}

TEST_F (WaveformViewRange, ADocumentShorterThanSixteenSamples)
{
    AudioDocument shortDoc;
    loadSilence (shortDoc, 1, 10, 10000.0);
    WaveformView shortView (shortDoc);
    shortView.setSize (1044, 420);

    // Here the two limits conflict. Zooming lets the 16-sample minimum win, so the view ends 6
    // samples past the audio; showRange below stops at the document's 10 samples.
    shortView.zoomAbout (0.5, 5);
    EXPECT_EQ (shortDoc.getViewStart(), 0);
    EXPECT_EQ (shortDoc.getViewEnd(), 16);

    shortView.showRange (0, 10);
    EXPECT_EQ (shortDoc.getViewStart(), 0);
    EXPECT_EQ (shortDoc.getViewEnd(), 10);
}

TEST_F (WaveformViewRange, WithoutAudioZoomAndShowRangeDoNothing)
{
    AudioDocument empty;
    WaveformView emptyView (empty);
    emptyView.setSize (1044, 420);
    // Gives the view a known state, so that the zeros checked below show that neither call moved
    // it.
    setView (empty, 0, 0);

    emptyView.zoomAbout (0.5, 0);
    emptyView.showRange (0, 1000);
    EXPECT_EQ (empty.getViewStart(), 0);
    EXPECT_EQ (empty.getViewEnd(), 0);
}

TEST_F (WaveformViewRange, EveryChangeSendsOneCoalescedChangeMessage)
{
    // Delivers whatever loading the document left in the queue, before the counter starts
    // listening; otherwise that could be counted too.
    pumpMessages();
    ChangeCounter counter (doc);
    view.zoomAbout (0.5, 100);
    view.setViewStart (50);
    view.showRange (10, 500);
    // Change messages arrive through the message loop, so the calls above are still waiting as a
    // single pending message until this runs.
    pumpMessages();
    EXPECT_EQ (counter.count, 1);
}
} // namespace
