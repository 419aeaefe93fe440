// The Multitrack View's geometry, its scroll and zoom operations, the header
// rows it keeps in step with the session, and what its painting puts where.
#include "tests/multitrack/MultitrackViewTestSupport.h"

#include "multitrack/TrackColours.h"
#include "support/ChildRun.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <limits>

using namespace wavelot::test;

TEST (MultitrackViewGeometry, MapsTimeAndRowsBothWays)
{
    ViewFixture f (4, 1000, 600); // W = 810, H = 548
    f.showRange (0, 810000);      // 1000 samples per pixel

    EXPECT_EQ (f.view.timelineWidth(), 810);
    EXPECT_EQ (f.view.lanesHeight(), 548);
    EXPECT_EQ (f.view.tracksArea(), juce::Rectangle<int> (190, 0, 810, 548));

    struct { juce::int64 t; float x; } times[] = { { 0, 190.0f }, { 81000, 271.0f }, { 810000, 1000.0f }, { 405500, 595.5f } };
    for (const auto& c : times)
    {
        EXPECT_FLOAT_EQ (f.view.timeToX (c.t), c.x) << c.t;
        EXPECT_EQ (f.view.xToTime (c.x), c.t) << c.x;
    }
    EXPECT_EQ (f.view.xToTime (100.0f), 0) << "left of the lanes reads as 0, never negative";

    struct { int scroll; int y; int row; } rows[] = {
        { 0, -1, -1 }, { 0, 0, 0 }, { 0, 83, 0 }, { 0, 84, 1 }, { 0, 335, 3 }, { 0, 336, -1 },
    };
    for (const auto& c : rows)
        EXPECT_EQ (f.view.trackAtY (c.y), c.row) << c.y;
    EXPECT_EQ (f.view.trackTop (2), 168);

    // A clip from 81,000 samples is drawn from x = 271; a sliver is 2 pixels wide.
    const auto id = f.addClip (1, 81000, 100000);
    const auto shortId = f.addClip (2, 400000, 1500);
    f.showRange (0, 810000);
    EXPECT_EQ (f.view.clipRect (1, f.clip (id)), juce::Rectangle<int> (271, 86, 100, 80));
    EXPECT_EQ (f.view.clipBodyRect (1, f.clip (id)), juce::Rectangle<int> (271, 100, 100, 66));
    EXPECT_EQ (f.view.clipRect (2, f.clip (shortId)).getWidth(), 2);
}

TEST (MultitrackViewGeometry, DeepZoomIntoALongClipKeepsItOnScreen)
{
    // Zoomed to 64 samples two hours into a three-hour clip, its ends lie
    // some 10^10 pixels away: the clip still spans the lanes, and painting
    // it and a view smaller than its strips goes through.
    ViewFixture f (2, 1000, 600);
    const auto id = f.addClip (0, 0, 100000);
    rebuildModel (f.session, [id] (auto& tracks) { clipIn (tracks, id).length = (juce::int64) 3 * 3600 * 48000; });
    const auto* clip = f.session.findClip (id);
    f.showRange ((juce::int64) 2 * 3600 * 48000, (juce::int64) 2 * 3600 * 48000 + 64);

    const auto r = f.view.clipRect (0, *clip);
    EXPECT_LT (r.getX(), 190);
    EXPECT_GT (r.getRight(), 1000);
    EXPECT_TRUE (f.view.gainBadgeBounds (0, *clip).getRight() == 992);
    f.session.setCursor (f.session.getViewStart() + 32);
    EXPECT_FALSE (f.view.createComponentSnapshot (f.view.getLocalBounds(), false).isNull());

    f.view.setSize (100, 30);
    EXPECT_EQ (f.view.getHeader (0)->getParentHeight(), 0);
    EXPECT_FALSE (f.view.createComponentSnapshot (f.view.getLocalBounds()).isNull());
}

TEST (MultitrackViewGeometry, GainBadgeNeedsMoreThan75VisiblePixels)
{
    ViewFixture f (2, 1000, 600);
    f.showRange (0, 810000);

    // Clips whose right end lies in the lanes and whose left end is hidden
    // behind the headers: only 75 or 76 pixels of each are visible.
    struct { juce::int64 end; bool shown; } cases[] = { { 75000, false }, { 76000, true }, { 200000, true } };
    for (const auto& c : cases)
    {
        const auto r = juce::Rectangle<int> (100, 2, (int) (190 + c.end / 1000) - 100, 80);
        const auto badge = f.view.gainBadgeRect (r);
        EXPECT_EQ (! badge.isEmpty(), c.shown) << c.end;
        if (c.shown)
        {
            EXPECT_EQ (badge, juce::Rectangle<int> (r.getRight() - 58, 2, 50, 14));
        }
    }

    // The badge sits 8 pixels left of the visible right end of a clip running past the lanes.
    EXPECT_EQ (f.view.gainBadgeRect ({ 500, 86, 900, 80 }), juce::Rectangle<int> (942, 86, 50, 14));
    // A title strip above the lanes (scrolled off) shows no badge.
    EXPECT_TRUE (f.view.gainBadgeRect ({ 300, -40, 300, 80 }).isEmpty());
}

TEST (MultitrackViewGeometry, FadeHandlesEnvelopesAndSnapping)
{
    ViewFixture f (2, 1000, 600);
    const auto id = f.addClip (0, 100000, 200000);
    f.showRange (0, 810000);
    rebuildModel (f.session, [id] (auto& tracks) { clipIn (tracks, id).fadeIn = 50000; });
    const auto* clip = f.session.findClip (id);

    EXPECT_EQ (f.view.fadeHandlePosition (0, *clip, true), juce::Point<float> (340.0f, 20.0f));
    EXPECT_EQ (f.view.fadeHandlePosition (0, *clip, false), juce::Point<float> (486.0f, 20.0f)) << "a zero fade-out sits at the end, inside by 4";

    // Volume: 0 at the bottom, 1.5 at the top; pan: centred, right lower.
    const juce::Rectangle<int> body (0, 100, 50, 66);
    struct { bool pan; float value; float y; } rows[] = {
        { false, 0.0f, 164.0f }, { false, 1.5f, 102.0f }, { false, 0.75f, 133.0f }, { false, 3.0f, 102.0f },
        { true, 0.0f, 133.0f }, { true, 1.0f, 164.0f }, { true, -1.0f, 102.0f },
    };
    for (const auto& r : rows)
    {
        EXPECT_FLOAT_EQ (MultitrackView::envelopeY (r.pan, r.value, body), r.y) << r.pan << " " << r.value;
        EXPECT_NEAR (MultitrackView::envelopeValueFromY (r.pan, r.y, body), juce::jlimit (r.pan ? -1.0f : 0.0f, 1.5f, r.value), 1e-5f);
    }
    EXPECT_FLOAT_EQ (MultitrackView::envelopeValueFromY (false, 500.0f, body), 0.0f);
    EXPECT_FLOAT_EQ (MultitrackView::envelopeValueFromY (true, -500.0f, body), -1.0f);

    // A point is found within 7 pixels of where it is drawn; none on an empty envelope.
    EXPECT_EQ (f.view.envelopePointAt (0, *clip, false, { 200.0f, 50.0f }), -1);
    rebuildModel (f.session, [id] (auto& tracks) {
        clipIn (tracks, id).offset = 1000;
        clipIn (tracks, id).volumeEnv = { { 1000, 1.0f }, { 101000, 0.5f } };
    });
    clip = f.session.findClip (id);
    const auto b = f.view.clipBodyRect (0, *clip);
    const auto y = MultitrackView::envelopeY (false, 0.5f, b);
    EXPECT_EQ (f.view.envelopePointAt (0, *clip, false, { 390.0f + 4.0f, y + 5.0f }), 1);
    EXPECT_EQ (f.view.envelopePointAt (0, *clip, false, { 390.0f + 6.0f, y + 5.0f }), -1);

    // Snapping: 8 pixels are 8,000 samples; 0, the cursor, then clip edges, the
    // nearest strictly closer wins; the excluded clip is never a candidate.
    const auto other = f.addClip (1, 400000, 50000);
    f.showRange (0, 810000);
    f.session.setCursor (330000);
    struct { juce::int64 p; int exclude; juce::int64 snapped; } snaps[] = {
        { 7000, -1, 0 }, { 8000, -1, 8000 }, { 325000, -1, 330000 }, { 303000, -1, 300000 },
        { 303000, id, 303000 }, { 446000, -1, 450000 }, { 446000, other, 446000 }, { 395000, -1, 400000 },
    };
    for (const auto& s : snaps)
        EXPECT_EQ (f.view.snapPosition (s.p, s.exclude), s.snapped) << s.p;
}

TEST (MultitrackViewGeometry, ScrollAndZoom)
{
    ViewFixture f (2, 1000, 600);
    rebuildModel (f.session, [] (auto&) {}, 48000.0);

    struct Case
    {
        const char* what;
        juce::int64 start, end;
        std::function<void (MultitrackView&)> act;
        juce::int64 newStart, newEnd;
    };
    const Case cases[] = {
        { "a 70-sample view zoomed in by 0.8 gives 64 samples", 1000, 1070, [] (MultitrackView& v) { v.zoomAbout (0.8, 1035); }, 1003, 1067 },
        { "zooming in keeps the anchor's place", 0, 100000, [] (MultitrackView& v) { v.zoomAbout (0.5, 50000); }, 25000, 75000 },
        { "zooming out stops at 600 s of an empty session", 0, 20000000, [] (MultitrackView& v) { v.zoomAbout (2.0, 0); }, 0, 28800000 },
        { "a start below 1 becomes 0", 100, 10100, [] (MultitrackView& v) { v.zoomAbout (4.0, 5100); }, 0, 40000 },
        { "scrolling to a negative start shows from 0 with the same width", 5000, 9000, [] (MultitrackView& v) { v.scrollTo (-300); }, 0, 4000 },
        { "scrolling keeps the width", 5000, 9000, [] (MultitrackView& v) { v.scrollTo (12000); }, 12000, 16000 },
        { "the whole of an empty session at 48 kHz is a minute", 5, 9, [] (MultitrackView& v) { v.zoomOutFull(); }, 0, 2880000 },
        { "without a selection zooming to it does nothing", 5, 9, [] (MultitrackView& v) { v.zoomToSelection(); }, 5, 9 },
    };
    for (const auto& c : cases)
    {
        f.showRange (c.start, c.end);
        c.act (f.view);
        EXPECT_EQ (f.session.getViewStart(), c.newStart) << c.what;
        EXPECT_EQ (f.session.getViewEnd(), c.newEnd) << c.what;
    }

    f.session.setSelection (2000, 2010);
    f.view.zoomToSelection();
    EXPECT_EQ (f.session.getViewStart(), 2000);
    EXPECT_EQ (f.session.getViewEnd(), 2064);

    f.addClip (0, 0, 100000);
    f.session.setDirty (false);
    f.view.zoomOutFull();
    EXPECT_EQ (f.session.getViewEnd(), 105000);
    EXPECT_FALSE (f.session.isDirty()) << "the view range never marks the session changed";
    EXPECT_FALSE (f.session.canUndo());
}

TEST (MultitrackViewHeaders, FollowTheTrackListAndTheMasterVolume)
{
    ViewFixture f (3, 1000, 400); // H = 348: 3 rows fit, 6 do not
    ASSERT_EQ (f.view.getNumHeaders(), 3);
    EXPECT_EQ (f.view.getHeader (1)->getBounds(), juce::Rectangle<int> (0, 84, 190, 84));

    // Renaming refreshes the headers in place; adding a track rebuilds them all.
    auto* first = f.view.getHeader (0);
    f.session.setTrackName (0, "Host");
    deliverMessages();
    EXPECT_EQ (f.view.getHeader (0), first);
    EXPECT_EQ (first->nameLabel.getText(), "Host");

    f.session.addTrack();
    f.session.addTrack();
    f.session.addTrack();
    deliverMessages();
    ASSERT_EQ (f.view.getNumHeaders(), 6);
    EXPECT_EQ (f.view.getHeader (0)->nameLabel.getText(), "Host");

    // Scrolling the rows by the wheel moves the headers, within the rows there are.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -1.0f;
    f.view.mouseWheelMove (mouseAt (f.view, { 400.0f, 100.0f }, {}, { 400.0f, 100.0f }), wheel);
    EXPECT_EQ (f.view.getScrollY(), 6 * 84 - 348);
    EXPECT_EQ (f.view.getHeader (0)->getY(), -(6 * 84 - 348));
    EXPECT_EQ (f.view.trackAtY (0), 1);

    // The master strip: placed in the bottom strip, following the session.
    EXPECT_EQ (f.view.getMasterLabel().getBounds(), juce::Rectangle<int> (8, 353, 64, 22));
    EXPECT_EQ (f.view.getMasterSlider().getBounds(), juce::Rectangle<int> (72, 353, 278, 22));
    EXPECT_EQ (f.view.getMasterLabel().getText(), "Master");
    f.session.setMasterVolumeDb (6.0f);
    deliverMessages();
    EXPECT_DOUBLE_EQ (f.view.getMasterSlider().getValue(), 6.0);
    EXPECT_EQ (f.view.getMasterSlider().getTextFromValue (6.0), "Master 6.0 dB");
    EXPECT_EQ (f.view.getMasterSlider().getTextFromValue (-60.0), "Master -inf");

    // Changing the master marks the session changed but is no undo step.
    f.session.setDirty (false);
    f.session.clearHistory();
    f.view.getMasterSlider().setValue (-3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (f.session.getMasterVolumeDb(), -3.0f);
    EXPECT_TRUE (f.session.isDirty());
    EXPECT_FALSE (f.session.canUndo());
}

TEST (MultitrackViewDrops, FilesAndOpenFileRowsLandOnTheTrackUnderThePointer)
{
    ViewFixture f (3, 1000, 600);
    f.showRange (0, 810000);
    f.session.selectTrack (2);

    juce::StringArray gotFiles;
    int gotTrack = -9, gotIndex = -9;
    juce::int64 gotPosition = -9;
    f.view.onFilesDropped = [&] (const juce::StringArray& files, int track, juce::int64 position)
    {
        gotFiles = files;
        gotTrack = track;
        gotPosition = position;
    };
    f.view.onOpenFileDropped = [&] (int index, int track, juce::int64 position)
    {
        gotIndex = index;
        gotTrack = track;
        gotPosition = position;
    };

    EXPECT_TRUE (f.view.isInterestedInFileDrag ({ "/x/a.wav" }));
    f.view.filesDropped ({ "/x/a.wav" }, 290, 100);
    EXPECT_EQ (gotFiles, juce::StringArray ({ "/x/a.wav" }));
    EXPECT_EQ (gotTrack, 1);
    EXPECT_EQ (gotPosition, 100000);
    f.view.filesDropped ({ "/x/b.wav" }, 290, 400);
    EXPECT_EQ (gotTrack, 2) << "below the last row goes to the selected track";

    // The row number after the prefix: leading digits only, 0 with none,
    // and a number past the int range saturates instead of overflowing.
    struct { const char* description; bool interested; int index; } rows[] = {
        { "wavelot-open-file:7", true, 7 },
        { "wavelot-open-file:12abc", true, 12 },
        { "wavelot-open-file:", true, 0 },
        { "wavelot-open-file:-3", true, 0 },
        { "wavelot-open-file:2147483647", true, std::numeric_limits<int>::max() },
        { "wavelot-open-file:99999999999999999999999", true, std::numeric_limits<int>::max() },
        { "some-other-drag:4", false, -1 },
    };
    juce::Component source;
    for (const auto& r : rows)
    {
        const juce::DragAndDropTarget::SourceDetails details (juce::var (r.description), &source, { 290, 10 });
        EXPECT_EQ (f.view.isInterestedInDragSource (details), r.interested) << r.description;
        EXPECT_EQ (MultitrackView::openFileIndexFromDescription (r.description), r.index) << r.description;
        gotIndex = -9;
        if (r.interested)
        {
            f.view.itemDropped (details);
            EXPECT_EQ (gotIndex, r.index) << r.description;
            EXPECT_EQ (gotTrack, 0);
        }
    }
}

TEST (MultitrackViewPaint, HintRowOverlapAndSchemes)
{
    ViewFixture f (6, 1000, 600);
    setPalette (true);
    f.showRange (0, 810000);

    auto hintRows = [&]
    {
        const auto image = f.view.createComponentSnapshot (f.view.getLocalBounds(), false);
        int inFirst = 0, inSecond = 0;
        for (int y = 0; y < 168; ++y)
            for (int x = 195; x < 1000; ++x)
                if (image.getPixelAt (x, y).getGreen() > 60)
                    ++(y < 84 ? inFirst : inSecond);
        return std::pair<int, int> (inFirst, inSecond);
    };

    // An empty session with six tracks shows the hint in the second row, with one track in the first.
    auto rows = hintRows();
    EXPECT_EQ (rows.first, 0);
    EXPECT_GT (rows.second, 50);
    keepTracks (f.session, 1);
    deliverMessages();
    rows = hintRows();
    EXPECT_GT (rows.first, 50);
    EXPECT_EQ (rows.second, 0);

    // A clip overlapping an earlier one is painted at 72 %: its body is
    // darker where it covers nothing than the same clip alone would be.
    keepTracks (f.session, 2);
    rebuildModel (f.session, [] (auto& tracks) { tracks[1].colour = 9; }); // beyond the table: the last colour
    const auto a = f.addClip (0, 0, 300000, 0.0f);
    const auto b = f.addClip (0, 200000, 300000, 0.0f);
    const auto c = f.addClip (1, 0, 300000, 0.0f);
    f.session.selectClip (-1);
    f.session.selectTrack (1);
    f.showRange (0, 810000);
    deliverMessages();
    const auto image = f.view.createComponentSnapshot (f.view.getLocalBounds(), false);
    const auto bodyOf = [&] (int id, int track, int dx)
    {
        const auto r = f.view.clipBodyRect (track, f.clip (id));
        return image.getPixelAt (r.getX() + dx, r.getY() + 20);
    };
    EXPECT_EQ (bodyOf (a, 0, 40), juce::Colour (0xFF0B220B)) << "the green scheme";
    const auto beyond = bodyOf (b, 0, 200);
    const auto blended = juce::Colour (0xFF0A0A0A).interpolatedWith (juce::Colour (0xFF0B220B), 0.72f);
    EXPECT_NEAR (beyond.getGreen(), blended.getGreen(), 2);
    EXPECT_LT (beyond.getGreen(), 0x22);
    const auto teal = juce::Colour (trackColourNames()[7].argb);
    const auto derived = juce::Colours::black.interpolatedWith (teal, 0.14f);
    EXPECT_NEAR (bodyOf (c, 1, 40).getBlue(), derived.getBlue(), 1) << "a colour index past the table draws the last colour";
}

TEST (MultitrackViewPaint, FarPositionsAndMillionClipRowsPaint)
{
    // A clip at 2^53 and a view out to it, and a row of a million clips:
    // each paints by the view's width, not by the positions or the count.
    // In a child with a limit on its processor time, since what this guards
    // against is a paint that does not come back; the wall-clock limit only
    // catches a child that stops working altogether, and is generous, as a
    // busy machine may give the child a small share of a core.
    wavelot::test::ChildLimits limits;
    limits.cpuSeconds = 20.0;
    limits.seconds = 300.0;
    struct Case
    {
        const char* label;
        int clips;
        juce::int64 spacing, start;
    };
    const Case cases[] = {
        { "one clip at 2^53", 1, 0, (juce::int64) 1 << 53 },
        { "a million clips one after another", 1000000, 100, 0 },
        { "a million clips on one place", 1000000, 0, 5000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto outcome = runInChild ([&c] (juce::String& text)
        {
            ViewFixture f (2, 1000, 300);
            setPalette (true);
            const auto id = f.addClip (0, 0, 100);
            const auto model = f.clip (id);
            rebuildModel (f.session, [&c, &model] (auto& tracks) {
                auto& clips = tracks[0].clips;
                clips.clear();
                clips.reserve ((size_t) c.clips);
                for (int i = 0; i < c.clips; ++i)
                {
                    auto clip = model;
                    clip.id = i + 1;
                    clip.start = c.start + (juce::int64) i * c.spacing;
                    clip.volumeEnv = { { 0, 0.5f }, { 50, 1.0f } };
                    clips.push_back (std::move (clip));
                }
            });
            f.view.setEnvelopeMode (1);
            f.session.selectTrack (1);
            f.session.selectClip (-1);
            const auto end = c.start + (juce::int64) c.clips * c.spacing + 100;
            f.showRange (0, end + end / 10);

            const auto image = f.view.createComponentSnapshot (f.view.getLocalBounds(), false);
            // Something of the clips is on screen (a column of the green scheme's outline or body).
            int clipPixels = 0;
            for (int x = 190; x < 1000; ++x)
                if (image.getPixelAt (x, 40).getGreen() > image.getPixelAt (x, 40).getRed() + 16)
                    ++clipPixels;
            text = juce::String (clipPixels);
            return clipPixels > 0 ? 0 : 1;
        }, limits);
        EXPECT_TRUE (outcome.succeeded()) << outcome.describe() << " " << outcome.text;
    }
}
