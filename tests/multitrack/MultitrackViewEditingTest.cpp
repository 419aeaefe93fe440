// Mouse editing in the Multitrack View through synthetic mouse events: each
// gesture's effect on the session and the undo steps it leaves.
#include "tests/multitrack/MultitrackViewTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace wavelot::test;

namespace
{
using Mods = juce::ModifierKeys;
const Mods left (Mods::leftButtonModifier);
const Mods right (Mods::rightButtonModifier);
const Mods leftAlt (Mods::leftButtonModifier | Mods::altModifier);
const Mods leftShift (Mods::leftButtonModifier | Mods::shiftModifier);

/** Three tracks on a 1000 x 600 view at 1,000 samples per pixel (x = 190 +
    t / 1000). Clip a on track 0 plays source 50,000 .. 250,000 of a
    400,000-sample source from 100,000 (x 290 .. 490; title strip y 2 .. 16,
    body 16 .. 82, gain badge (432, 2, 50, 14)); clip b on track 1 plays
    600,000 .. 700,000 (x 790 .. 890). No history. */
struct EditFixture : ViewFixture
{
    // Trimming takes start, source offset and length, in that order. The history is cleared after
    // the clips are in place, so that undoSteps counts from 0 in a test.
    EditFixture() : ViewFixture (3, 1000, 600)
    {
        a = addClip (0, 0, 400000);
        session.trimClip (a, 100000, 50000, 200000);
        b = addClip (1, 600000, 100000);
        showRange (0, 810000);
        session.clearHistory();
        session.selectClip (-1);
        session.setCursor (0);
        // Lets the view take in the changes made above before the first mouse event.
        deliverMessages();
    }

    // The inverse of 10^(dB / 20): a gain of 1 reads as 0 dB.
    float gainDb (int id) const { return 20.0f * std::log10 (clip (id).gain); }
    size_t undoSteps() const { return session.getNumUndoSteps(); }

    /** Whether a popup menu is up; closes it. */
    static bool menuWasOpened()
    {
        // Read before the dismissal, which would take the menu off the count. Any modal component
        // counts as a menu here.
        const auto open = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
        juce::PopupMenu::dismissAllActiveMenus();
        // Gives the closing menu time to go, so that it isn't still up for the next test.
        pumpFor (30);
        return open;
    }

    int a = -1, b = -1;
};

// One press, drag and release. The count in undoSteps is absolute, so a prepare function that
// edits the session must clear the history afterwards.
struct GestureCase
{
    const char* what;
    std::function<void (EditFixture&)> prepare;
    juce::Point<float> from, to;
    Mods mods;
    size_t undoSteps;
    std::function<void (EditFixture&)> check;
};
} // namespace

TEST (MultitrackViewEditing, GesturesChangeTheSessionWithAtMostOneUndoStep)
{
    const auto nothing = [] (EditFixture&) {};
    // Start, length and gain as the fixture left them.
    const auto unchanged = [] (EditFixture& f)
    {
        EXPECT_EQ (f.clip (f.a).start, 100000);
        EXPECT_EQ (f.clip (f.a).length, 200000);
        EXPECT_EQ (f.clip (f.a).gain, 1.0f);
    };
    const auto envelopeOn = [] (EditFixture& f) { f.view.setEnvelopeMode (1); };
    const auto withPoints = [] (EditFixture& f)
    {
        // Positions count in source samples: 50,000 is the clip's offset and so its left edge, x
        // 290. The history is cleared so that only the gesture's own step is counted.
        f.view.setEnvelopeMode (1);
        // Drawn at x 290, 390, 490; the middle one at value 0.75 (y 49).
        f.session.setClipEnvelope (f.a, false, { { 50000, 1.0f }, { 150000, 0.75f }, { 250000, 1.0f } });
        f.session.clearHistory();
    };

    // The badge gives 0.25 dB a pixel, so 24 pixels make 6 dB, and with Shift 0.05 dB a pixel,
    // making 1.2 dB. In the snapping row 3 pixels add 0.75 dB to -1 dB, and the resulting -0.25 dB
    // is near enough to become 0. At this zoom a pixel is 1,000 samples, so a title-strip drag of
    // 100 pixels moves the clip by 100,000.
    const GestureCase cases[] = {
        { "badge dragged up 24 px raises the gain by 6 dB", nothing, { 457, 9 }, { 457, -15 }, left, 1,
          [] (EditFixture& f) { EXPECT_NEAR (f.gainDb (f.a), 6.0f, 1e-4f); } },
        { "with Shift the same drag gives 1.2 dB", nothing, { 457, 9 }, { 457, -15 }, leftShift, 1,
          [] (EditFixture& f) { EXPECT_NEAR (f.gainDb (f.a), 1.2f, 1e-4f); } },
        { "a gain drag ending within 0.3 dB of 0 gives exactly 0 dB",
          [] (EditFixture& f) { f.session.setClipGainDb (f.a, -1.0f); f.session.clearHistory(); },
          { 457, 9 }, { 457, 6 }, left, 1, [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).gain, 1.0f); } },
        { "a press on the badge alone changes nothing", nothing, { 457, 9 }, { 458, 9 }, left, 0, unchanged },
        { "a title-strip drag moves the clip", nothing, { 350, 9 }, { 450, 9 }, left, 1,
          [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).start, 200000); } },
        { "a move of less than 3 pixels changes nothing", nothing, { 350, 9 }, { 352, 9 }, left, 0, unchanged },
        { "a move to another track snaps the start to a clip end within 8 pixels", nothing, { 350, 9 }, { 955, 93 }, left, 1,
          [] (EditFixture& f)
          {
              // The pointer moves 605 pixels, which would put the start at 705,000. The end of
              // clip b at 700,000 is 5 pixels away, so the start lands there. A y of 93 lies in
              // the second row, which begins at 84.
              int track = -1;
              EXPECT_EQ (f.session.findClip (f.a, &track)->start, 700000);
              EXPECT_EQ (track, 1);
              // A clip that changes track goes to the end of the new track's list.
              EXPECT_EQ (f.session.getTracks()[1].clips.back().id, f.a);
          } },
        { "out of reach the clip follows the pointer exactly", nothing, { 350, 9 }, { 540, 9 }, left, 1,
          [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).start, 290000); } },
        { "the clip never snaps to itself", nothing, { 350, 9 }, { 355, 9 }, left, 1,
          [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).start, 105000); } },
        { "Alt starts a move anywhere on the clip", nothing, { 350, 50 }, { 450, 50 }, leftAlt, 1,
          [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).start, 200000); } },
        { "a body drag selects the clip and a time range", nothing, { 350, 50 }, { 400, 50 }, left, 0,
          [] (EditFixture& f)
          {
              // The press at x 350 is 160,000 and the release at x 400 is 210,000. The cursor goes
              // to the press point, and the clip stays where it is.
              EXPECT_EQ (f.session.getSelectedClip(), f.a);
              EXPECT_EQ (f.session.getSelectionStart(), 160000);
              EXPECT_EQ (f.session.getSelectionEnd(), 210000);
              EXPECT_EQ (f.session.getCursor(), 160000);
              EXPECT_EQ (f.clip (f.a).start, 100000);
          } },
        { "trimming the start keeps the end", nothing, { 291, 50 }, { 250, 50 }, left, 1,
          [] (EditFixture& f)
          {
              // The start goes to the pointer's own time, 60,000 at x 250, rather than moving by
              // the 41 pixels dragged. The offset drops by the same 40,000 samples as the start,
              // so the audio stays in place on the timeline.
              EXPECT_EQ (f.clip (f.a).start, 60000);
              EXPECT_EQ (f.clip (f.a).offset, 10000);
              EXPECT_EQ (f.clip (f.a).end(), 300000);
          } },
        { "the start stops where the source begins", nothing, { 291, 50 }, { 202, 50 }, left, 1,
          [] (EditFixture& f)
          {
              // The pointer asks for 12,000, but only 50,000 source samples lie before the clip's
              // offset, so the start can go back no further than 100,000 - 50,000.
              EXPECT_EQ (f.clip (f.a).start, 50000);
              EXPECT_EQ (f.clip (f.a).offset, 0);
          } },
        { "the start stops a sample before the end", nothing, { 291, 50 }, { 700, 50 }, left, 1,
          [] (EditFixture& f)
          {
              // The pointer is at 510,000, past the end at 300,000. The end is kept and one sample
              // remains.
              EXPECT_EQ (f.clip (f.a).start, 299999);
              EXPECT_EQ (f.clip (f.a).length, 1);
          } },
        { "the end stops at the source's end", nothing, { 489, 50 }, { 760, 50 }, left, 1,
          [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).end(), 450000); } },
        { "the end never makes the clip shorter than a sample", nothing, { 489, 50 }, { 200, 50 }, left, 1,
          [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).length, 1); } },
        { "the fade-in handle drags the fade", nothing, { 294, 20 }, { 340, 20 }, left, 1,
          [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).fadeIn, 50000); } },
        { "a fade-in past the fade-out's start shortens the fade-out",
          [] (EditFixture& f) { f.session.setClipFades (f.a, 0, 100000); f.session.clearHistory(); },
          { 294, 20 }, { 450, 20 }, left, 1,
          [] (EditFixture& f)
          {
              // The two fades may not add up to more than the clip's length. The pointer at
              // 260,000 makes a fade-in of 160,000, leaving 200,000 - 160,000 = 40,000 of the
              // former 100,000 for the fade-out.
              EXPECT_EQ (f.clip (f.a).fadeIn, 160000);
              EXPECT_EQ (f.clip (f.a).fadeOut, 40000);
          } },
        { "the fade-out handle drags the fade-out", nothing, { 486, 20 }, { 440, 20 }, left, 1,
          [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).fadeOut, 50000); } },
        { "a click with volume envelopes on adds three points", envelopeOn, { 350, 49 }, { 350, 49 }, left, 1,
          [] (EditFixture& f)
          {
              // The first click on an empty envelope also adds a point of value 1 at either end of
              // the clip. The clicked one is at 160,000 on the timeline, 60,000 into the clip,
              // hence source position 110,000.
              const auto& env = f.clip (f.a).volumeEnv;
              ASSERT_EQ (env.size(), 3u);
              EXPECT_EQ (env[0].pos, 50000);
              EXPECT_EQ (env[0].value, 1.0f);
              EXPECT_EQ (env[1].pos, 110000);
              EXPECT_NEAR (env[1].value, 0.75f, 1e-5f);
              EXPECT_EQ (env[2].pos, 250000);
              // The three points are one step, so a single undo empties the envelope again.
              f.session.undo();
              EXPECT_TRUE (f.clip (f.a).volumeEnv.empty());
          } },
        { "a point dragged more than 30 px below the clip goes on release", withPoints, { 390, 49 }, { 390, 120 }, left, 1,
          [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).volumeEnv.size(), 2u); } },
        { "a point dragged back before the release stays", withPoints, { 390, 49 }, { 390, 60 }, left, 1,
          [] (EditFixture& f)
          {
              // The pointer ends at y 60, inside the body, so the point is kept. The expected
              // value is (80 - 60) / 62 * 1.5, about 0.48, as the envelope's range is drawn 2
              // pixels inside the body's edges.
              ASSERT_EQ (f.clip (f.a).volumeEnv.size(), 3u);
              EXPECT_NEAR (f.clip (f.a).volumeEnv[1].value, MultitrackView::envelopeValueFromY (false, 60.0f, { 290, 16, 200, 66 }), 1e-5f);
          } },
        { "a point stops a sample short of its neighbour", withPoints, { 390, 49 }, { 600, 49 }, left, 1,
          [] (EditFixture& f) { EXPECT_EQ (f.clip (f.a).volumeEnv[1].pos, 249999); } },
        { "a right-click on a point removes it", withPoints, { 390, 49 }, { 390, 49 }, right, 1,
          [] (EditFixture& f)
          {
              // The press is used up by removing the point, so the release must not open the
              // clip's menu as well.
              EXPECT_EQ (f.clip (f.a).volumeEnv.size(), 2u);
              EXPECT_FALSE (EditFixture::menuWasOpened());
          } },
        { "a right-click elsewhere with envelopes on does nothing", withPoints, { 350, 70 }, { 350, 70 }, right, 0,
          [] (EditFixture& f)
          {
              // The press is about 45 pixels from the nearest point, so none is hit, and envelope
              // editing keeps the menu closed.
              EXPECT_EQ (f.clip (f.a).volumeEnv.size(), 3u);
              EXPECT_FALSE (EditFixture::menuWasOpened());
          } },
        { "a right-click on a clip opens its menu on release", nothing, { 350, 50 }, { 350, 50 }, right, 0,
          [] (EditFixture& f)
          {
              // The right press also selects the clip, which leaves no undo step.
              EXPECT_TRUE (EditFixture::menuWasOpened());
              EXPECT_EQ (f.session.getSelectedClip(), f.a);
          } },
        { "a right-button drag of 3 px or more moves the clip and opens no menu", nothing, { 350, 50 }, { 360, 50 }, right, 1,
          [] (EditFixture& f)
          {
              // The menu has to wait for the release, because only then is it known that the press
              // didn't become a drag.
              EXPECT_FALSE (EditFixture::menuWasOpened());
              EXPECT_EQ (f.clip (f.a).start, 110000);
          } },
        { "a press in the header column or the bottom strip is ignored", nothing, { 100, 50 }, { 400, 50 }, left, 0,
          [] (EditFixture& f) { EXPECT_EQ (f.session.getSelectionEnd(), 0); } },
    };

    // Each row gets a new fixture, so edits, envelope mode and history don't carry over to the
    // next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditFixture f;
        c.prepare (f);
        gesture (f.view, c.from, c.to, c.mods);
        // Counted before the row's check, since a check may itself call undo.
        EXPECT_EQ (f.undoSteps(), c.undoSteps);
        c.check (f);
    }
}

TEST (MultitrackViewEditing, DoubleClicksWheelAndTheClipMenu)
{
    EditFixture f;
    // Stays at -1 until the view asks for a clip to be opened, which shows that the first double
    // click on the body did nothing.
    int opened = -1;
    int cursorMoves = 0;
    f.view.onOpenClip = [&] (int id) { opened = id; };
    f.view.onCursorMoved = [&] { ++cursorMoves; };

    click (f.view, { 350, 50 });
    EXPECT_EQ (cursorMoves, 1);

    // Double clicks: the badge resets the gain (one step); the body opens the
    // clip, except with envelope editing on.
    f.session.setClipGainDb (f.a, 3.0f);
    // Setting the gain is an edit too, so its history goes before the reset is counted.
    f.session.clearHistory();
    f.view.mouseDoubleClick (mouseAt (f.view, { 457, 9 }, {}, { 457, 9 }, 2));
    EXPECT_EQ (f.clip (f.a).gain, 1.0f);
    EXPECT_EQ (f.undoSteps(), 1u);
    f.view.setEnvelopeMode (2);
    f.view.mouseDoubleClick (mouseAt (f.view, { 350, 50 }, {}, { 350, 50 }, 2));
    EXPECT_EQ (opened, -1);
    f.view.setEnvelopeMode (0);
    f.view.mouseDoubleClick (mouseAt (f.view, { 350, 50 }, {}, { 350, 50 }, 2));
    EXPECT_EQ (opened, f.a);

    // Ctrl with the wheel up zooms in by 0.8 around the pointer; a sideways
    // wheel scrolls by half the span times its delta.
    juce::MouseWheelDetails wheel {};
    // The pointer at x 595 is 405,000, the middle of the view. The span shrinks from 810,000 to
    // 648,000 with 324,000 on either side, giving 81,000 to 729,000.
    wheel.deltaY = 0.5f;
    f.view.mouseWheelMove (mouseAt (f.view, { 595, 50 }, Mods (Mods::ctrlModifier), { 595, 50 }), wheel);
    EXPECT_EQ (f.session.getViewStart(), 81000);
    EXPECT_EQ (f.session.getViewEnd(), 729000);
    wheel.deltaY = 0.0f;
    // Half the span of 648,000 times 0.25 is 81,000, and a negative delta scrolls toward later
    // times.
    wheel.deltaX = -0.25f;
    f.view.mouseWheelMove (mouseAt (f.view, { 595, 50 }, {}, { 595, 50 }), wheel);
    EXPECT_EQ (f.session.getViewStart(), 162000);
    EXPECT_EQ (f.session.getViewEnd(), 810000);
    f.showRange (0, 810000);

    // The clip menu: what is enabled where, and what each item does.
    auto enabled = [&] (juce::int64 at)
    {
        // Maps item ids to their enabled state. Entries with id 0, such as separators, can't be
        // chosen and are left out.
        std::map<int, bool> items;
        const auto menu = f.view.clipMenu (f.a, at);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID != 0)
                items[it.getItem().itemID] = it.getItem().isEnabled;
        return items;
    };
    // A split at the clip's start would leave an empty left part, so both split items must be off.
    f.session.setCursor (100000);
    auto items = enabled (100000);
    // Checked first because items[n] gives false for an id that isn't in the map, and the checks
    // for disabled items would then pass on a missing one.
    EXPECT_EQ (items.size(), 5u);
    EXPECT_FALSE (items[1]) << "Split Here at the clip's start";
    EXPECT_FALSE (items[2]) << "Split at Cursor at the clip's start";
    EXPECT_FALSE (items[5]) << "Reset Clip Volume at exactly 0 dB";
    EXPECT_TRUE (items[3] && items[4]);
    f.session.setCursor (150000);
    f.session.setClipGainDb (f.a, -2.0f);
    items = enabled (150000);
    EXPECT_TRUE (items[1]);
    EXPECT_TRUE (items[2]);
    EXPECT_TRUE (items[5]);
    // An id that no clip has gives an empty menu.
    EXPECT_TRUE (f.view.clipMenu (12345, 0).getNumItems() == 0);

    f.session.clearHistory();
    f.view.performClipMenuItem (5, f.a, 0);
    EXPECT_EQ (f.clip (f.a).gain, 1.0f);
    EXPECT_EQ (f.undoSteps(), 1u);
    // The split leaves the left part under the old id, so clip a now ends at 200,000.
    f.view.performClipMenuItem (1, f.a, 200000);
    EXPECT_EQ (f.undoSteps(), 2u);
    EXPECT_EQ (f.clip (f.a).end(), 200000);
    f.view.performClipMenuItem (3, f.a, 0);
    // Item 3 leaves the history as it was, while item 4 removes the clip as one step.
    EXPECT_EQ (f.undoSteps(), 2u);
    f.view.performClipMenuItem (4, f.a, 0);
    EXPECT_EQ (f.undoSteps(), 3u);
    EXPECT_EQ (f.session.findClip (f.a), nullptr);

    // A gesture on a clip that went away meanwhile does nothing.
    f.view.mouseDown (mouseAt (f.view, { 850, 93 }, left, { 850, 93 }));
    // The clip goes between press and drag, so the view is left holding the id of a clip that no
    // longer exists.
    f.session.deleteClip (f.b);
    // Read after the deletion, so that only steps left by the drag or the release would change the
    // count.
    const auto steps = f.undoSteps();
    f.view.mouseDrag (mouseAt (f.view, { 700, 93 }, left, { 850, 93 }));
    f.view.mouseUp (mouseAt (f.view, { 700, 93 }, {}, { 850, 93 }));
    EXPECT_EQ (f.undoSteps(), steps);
}

TEST (MultitrackViewEditing, HoverCursorsAndHeaderWiring)
{
    EditFixture f;
    using C = juce::MouseCursor;
    // Where areas overlap the smaller one decides: the badge lies in the title strip and the fade
    // handle on the body, yet both show their own cursor.
    struct { const char* what; juce::Point<float> at; int mode; C::StandardCursorType cursor; } rows[] = {
        { "gain badge", { 457, 9 }, 0, C::UpDownResizeCursor },
        { "fade-in handle", { 294, 20 }, 0, C::LeftRightResizeCursor },
        { "right edge", { 488, 60 }, 0, C::LeftRightResizeCursor },
        { "title strip", { 350, 9 }, 0, C::DraggingHandCursor },
        { "body", { 350, 60 }, 0, C::NormalCursor },
        { "body with envelopes on", { 350, 60 }, 1, C::CrosshairCursor },
        { "empty lane", { 700, 60 }, 0, C::NormalCursor },
        { "below the last row", { 350, 400 }, 0, C::NormalCursor },
        { "header column", { 100, 60 }, 0, C::NormalCursor },
    };
    for (const auto& r : rows)
    {
        // Set for each row, so the row with envelopes on doesn't affect those after it.
        f.view.setEnvelopeMode (r.mode);
        f.view.mouseMove (mouseAt (f.view, r.at, {}, r.at));
        EXPECT_TRUE (f.view.getMouseCursor() == C (r.cursor)) << r.what;
    }

    // The view hands its input choices and the FX button's track to the headers.
    int fxTrack = -1;
    f.view.onShowTrackFx = [&] (int track) { fxTrack = track; };
    // Each label goes with a pair of left and right inputs, where -1 means no right input.
    f.view.setInputChoices ({ "In 1+2", "In 1" }, { { 0, 1 }, { 0, -1 } });
    ASSERT_EQ (f.view.getNumHeaders(), 3);
    EXPECT_EQ (f.view.getHeader (2)->inputBox.getNumItems(), 2);
    // Item ids start at 1, so id 2 is the second choice, { 0, -1 }. The synchronous notification
    // updates the session before the next line reads it.
    f.view.getHeader (2)->inputBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (f.session.getTracks()[2].inRight, -1);
    // A triggered click arrives through the message loop, so messages must run before the result
    // is read.
    f.view.getHeader (2)->fxButton.triggerClick();
    pumpFor (30);
    EXPECT_EQ (fxTrack, 2);

    // A session change does not pull the master slider from under a held mouse.
    auto& master = f.view.getMasterSlider();
    const juce::Point<float> onBar (100.0f, 11.0f);
    master.mouseDown (mouseAt (master, onBar, juce::ModifierKeys::leftButtonModifier, onBar));
    // Read after the press, which may itself move the slider.
    const auto held = master.getValue();
    f.session.setMasterVolumeDb (-30.0f);
    f.session.sendChangeMessage();
    // Delivers the change to the view while the button is still down. Without this the next check
    // would pass simply because the view hadn't heard of it.
    deliverMessages();
    EXPECT_EQ (master.getValue(), held);
    master.mouseUp (mouseAt (master, onBar, {}, onBar));
}
