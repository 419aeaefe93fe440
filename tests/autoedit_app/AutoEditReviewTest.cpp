// The review over the services of a test run with an analysis put in by the
// test: markers, cut selection, Apply with and without the clean-up,
// staleness, and a refused edit; the Auto Edit button on a main component.
#include "tests/autoedit_app/ReviewFixture.h"

#include "app/MainComponent.h"

#include "app/MainLayout.h"
#include "autoedit/CutList.h"
#include "autoedit/SpeechModels.h"
#include "support/Scratch.h"

#include <functional>

using autoedit_app_test::analysedFrom;
using autoedit_app_test::rate;
using autoedit_app_test::ReviewTest;

namespace
{
// Turns seconds within the analysed range into a sample position in the document by adding the
// start of the range. The cast drops the fraction: 100.9 samples become 100.
juce::int64 at (double seconds)
{
    return analysedFrom + (juce::int64) (rate * seconds);
}

// The newest step is the last name in the list. A document without steps gives an empty string
// instead of an index of -1.
juce::String lastUndoName (const AudioDocument& doc)
{
    const auto names = doc.getUndoNames();
    return names.isEmpty() ? juce::String() : names[names.size() - 1];
}
} // namespace

TEST_F (ReviewTest, MarkersShowEveryCutFromTheRangeStart)
{
    auto& panel = review();
    // This is a copy, so it keeps the opening plan while later switches change the panel's own
    // list.
    const auto cuts = panel.getCuts();
    ASSERT_EQ (cuts.size(), 3u);

    // Compares the markers with a list of cuts, one for one and in the same order. The ASSERT
    // leaves only this lambda, which protects the indexing below it, and the test itself carries
    // on.
    const auto check = [&] (const std::vector<autoedit::Cut>& now)
    {
        const auto& markers = waveformView().getMarkers();
        ASSERT_EQ (markers.size(), now.size());
        for (size_t i = 0; i < now.size(); ++i)
        {
            EXPECT_EQ (markers[i].start, at (now[i].start)) << i;
            EXPECT_EQ (markers[i].end, at (now[i].end)) << i;
            EXPECT_EQ (markers[i].colour, autoedit::cutKindColour (now[i].kind)) << i;
            // A ticked cut that can't be applied still shows as off, since Apply would not act on
            // it.
            EXPECT_EQ (markers[i].on, now[i].on && now[i].applicable) << i;
        }
    };
    check (cuts);
    EXPECT_EQ (status(), "Auto Edit: review the cuts, then Apply");

    // Markers truncate where the cut list rounds: an edge may sit a sample early.
    const auto ranges = autoedit::removalRanges (*autoEdit().getAnalysis(), cuts);
    // Only one of the three cuts takes time out, the pause at index 1. The other two change the
    // sound in place and give no removal range.
    ASSERT_EQ (ranges.size(), 1u);
    EXPECT_LE (waveformView().getMarkers()[1].start, ranges[0].first);
    EXPECT_GE (waveformView().getMarkers()[1].start, ranges[0].first - 1);

    // Switching a kind off unticks its cuts but leaves them in the list, so the marker stays in
    // place and only its on flag changes.
    switchOff (autoedit::Pause);
    check (panel.getCuts());
    EXPECT_FALSE (waveformView().getMarkers()[1].on);

    child<juce::ComboBox> ("level").setSelectedItemIndex (2, juce::sendNotificationSync);
    // This destroys the panel, so the reference taken at the top must not be used from here on.
    // The level lives on in the controller, which is how the next review can open with it.
    autoEdit().closeReview();
    EXPECT_TRUE (waveformView().getMarkers().empty());
    EXPECT_EQ (autoEdit().getPanel(), nullptr);
    EXPECT_EQ (autoEdit().getAnalysis(), nullptr);
    EXPECT_EQ (autoEdit().getLevel(), 2);
    EXPECT_EQ (review().getLevelIndex(), 2) << "the next review opens on the level chosen last";
}

TEST_F (ReviewTest, ClosingTheReviewWithoutApplyTakesItsRequestOffTheStatusLine)
{
    const juce::String asksForReview = "Auto Edit: review the cuts, then Apply";
    // The buttons and the window exist only while a review is open, so each row holds a function
    // that looks them up when it is called, not when the table is built.
    const struct
    {
        const char* name;
        std::function<void()> close;
    } endings[] = {
        { "Close", [this] { child<juce::Button> ("close").onClick(); } },
        { "the window's close button", [this] { autoEdit().getWindow()->closeButtonPressed(); } },
    };

    for (const auto& ending : endings)
    {
        SCOPED_TRACE (ending.name);
        const auto before = samples();
        review();
        // Seeing the request first matters: otherwise the changed status after closing would prove
        // nothing about the closing.
        ASSERT_EQ (status(), asksForReview);

        ending.close();
        EXPECT_EQ (autoEdit().getPanel(), nullptr);
        EXPECT_EQ (status(), "Auto Edit review closed: nothing was cut");
        EXPECT_EQ (samples(), before);
    }
}

TEST_F (ReviewTest, ACutClickSelectsItsStretchAndBringsItIntoView)
{
    auto& panel = review();
    const auto swearing = panel.getCuts()[2];
    ASSERT_EQ (swearing.kind, autoedit::Swearing);
    // The view and the edit channels are set to values that selectCut has to deal with: a view
    // 16000 samples wide at the start, and channels 1, which must read 3 afterwards.
    doc().setView (0, 16000);
    doc().setEditChannels (1);

    autoEdit().selectCut (swearing);
    const auto s = at (swearing.start), e = at (swearing.end);
    EXPECT_EQ (doc().getSelectionStart(), s);
    EXPECT_EQ (doc().getSelectionEnd(), e);
    EXPECT_EQ (doc().getCursor(), s);
    EXPECT_EQ (doc().getEditChannels(), 3);
    EXPECT_LE (doc().getViewStart(), s);
    EXPECT_GE (doc().getViewEnd(), e);
    // The view may scroll to reach the cut, but its width must stay at 16000 samples, so selecting
    // never zooms.
    EXPECT_EQ (doc().getViewEnd() - doc().getViewStart(), 16000);
}

TEST_F (ReviewTest, ATurnDownAndABleepAreOneStepOfTwoEdits)
{
    const auto before = samples();
    review();
    // Without the pause only the two cuts that work in place are left, which is why the length
    // further down must not change.
    switchOff (autoedit::Pause);
    // Id 4 applies the cuts with no clean-up step after them, as the table in the next test shows.
    // A clean-up would add a second undo step here.
    child<juce::ComboBox> ("cleanUp").setSelectedId (4, juce::dontSendNotification);
    const auto steps = doc().getUndoNames().size();

    // A successful apply closes the review, so the panel and its list of cuts are gone afterwards.
    autoEdit().apply (autoEdit().getPanel()->getCuts());

    EXPECT_EQ (doc().getUndoNames().size(), steps + 1);
    EXPECT_EQ (lastUndoName (doc()), "Auto Edit (2 edits)");
    EXPECT_EQ (doc().getLength(), (juce::int64) before.size());
    EXPECT_NE (samples(), before);
    EXPECT_EQ (status(), "Auto Edit: 2 cuts, 0.0 s shorter (Ctrl+Z undoes it)");
    EXPECT_EQ (autoEdit().getPanel(), nullptr);
    EXPECT_FALSE (doc().hasSelection());

    // Both edits went in as one step, so a single undo has to bring back each sample.
    doc().undo();
    EXPECT_EQ (samples(), before);
}

TEST_F (ReviewTest, TheCleanUpIsASecondStepOverTheEditedStretch)
{
    // Each row names the full undo history expected after Apply. Id 4 leaves just the edits, while
    // ids 1 and 3 add a clean-up step that names its loudness target.
    const struct
    {
        int cleanUpId;
        std::vector<const char*> steps;
    } rows[] = {
        { 4, { "Auto Edit (3 edits)" } },
        { 1, { "Auto Edit (3 edits)", "Auto Edit clean-up, -23 LUFS" } },
        { 3, { "Auto Edit (3 edits)", "Auto Edit clean-up, -14 LUFS" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.cleanUpId);
        // GoogleTest calls SetUp once for the whole test, so it is called again here to give each
        // row a fresh document and an empty undo history.
        SetUp();
        const auto firstSecond = doc().readRange (0, analysedFrom);
        review();
        child<juce::ComboBox> ("cleanUp").setSelectedId (row.cleanUpId, juce::dontSendNotification);
        // Worked out before Apply, because the panel that holds the cuts is closed by it.
        const auto removed = (juce::int64) std::llround (autoedit::removedSeconds (autoEdit().getPanel()->getCuts()) * rate);

        autoEdit().apply (autoEdit().getPanel()->getCuts());

        juce::StringArray wanted;
        for (auto* step : row.steps)
            wanted.add (step);
        // Joining the names compares their number, order and wording in one go, and a failure
        // prints both histories whole.
        EXPECT_EQ (doc().getUndoNames().joinIntoString (" | "), wanted.joinIntoString (" | "));
        // The document starts as the lead-in of analysedFrom samples plus 7.2 s of audio. Two
        // samples of slack allow for rounding, since cut edges are rounded one by one but the
        // removed time is rounded as a sum.
        EXPECT_NEAR ((double) doc().getLength(), (double) (analysedFrom + (juce::int64) (7.2 * rate) - removed), 2.0);

        // The second before the analysed range is never levelled.
        const auto after = doc().readRange (0, analysedFrom);
        // Every 97th sample is enough to notice a change of level, and the ASSERT stops at the
        // first difference instead of reporting hundreds.
        for (int i = 0; i < (int) analysedFrom; i += 97)
            ASSERT_EQ (after.getSample (0, i), firstSecond.getSample (0, i)) << i;
    }
}

TEST_F (ReviewTest, AReviewGoesStaleWhenTheAudioChanges)
{
    const struct
    {
        const char* name;
        std::function<void (AudioDocument&)> before;
        // The functions in before run ahead of the review, so what they change is already part of
        // the analysed audio. Those in changes run while the review is open.
        std::vector<std::function<void (AudioDocument&)>> changes; // each followed by its change message
    } rows[] = {
        { "an edit", [] (AudioDocument&) {}, { [] (AudioDocument& d) { d.deleteRange (0, 100); } } },
        { "an edit undone again", [] (AudioDocument&) {},
          { [] (AudioDocument& d) { d.deleteRange (0, 100); }, [] (AudioDocument& d) { d.undo(); } } },
        { "an undo", [] (AudioDocument& d) { d.deleteRange (0, 100); }, { [] (AudioDocument& d) { d.undo(); } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SetUp();
        // The "an undo" row needs an edit to take back, and it has to be made before the analysis
        // so that the undo is the only change the review sees.
        row.before (doc());
        auto& panel = review();
        // A change message with no change since the analysis must leave the review usable; being
        // told is not enough to make it stale.
        documentChanged();
        ASSERT_FALSE (panel.isStale());

        for (const auto& change : row.changes)
        {
            change (doc());
            // The review hears of a change through this message, so it is sent after each change.
            // In the row that undoes its edit, the message in between is what marks the review
            // stale.
            documentChanged();
        }
        // True when the document has moved away from the analysed audio. The row that undoes its
        // own edit ends up back on it and takes the other branch.
        if (doc().getLayout() != autoEdit().getAnalysis()->audio)
        {
            EXPECT_TRUE (panel.isStale());
            EXPECT_FALSE (child<juce::Button> ("apply").isEnabled());
            EXPECT_EQ (child<juce::Label> ("note").getText(), AutoEditPanel::staleText);

            const auto length = doc().getLength();
            const auto steps = doc().getUndoNames();
            // Clears the selection, so that a selection found below could only have come from
            // selectCut.
            doc().setSelection (0, 0);
            autoEdit().selectCut (panel.getCuts()[0]);
            // Called directly, past the disabled button, to show that the controller itself
            // refuses a stale review: length, undo names and selection all stay as they were.
            autoEdit().apply (panel.getCuts());
            EXPECT_FALSE (doc().hasSelection());
            EXPECT_EQ (doc().getLength(), length);
            EXPECT_EQ (doc().getUndoNames(), steps);
        }
        else
        {
            // Back on the analysed audio: the review was marked stale for good on the way.
            EXPECT_TRUE (panel.isStale());
        }
    }
}

TEST_F (ReviewTest, ARefusedEditChangesNothingAndKeepsTheReview)
{
    const auto before = samples();
    review();
    switchOff (autoedit::Pause);
    // A clean-up is chosen on purpose: when the edit is refused, the clean-up must not run by
    // itself either, and the unchanged undo names show that.
    child<juce::ComboBox> ("cleanUp").setSelectedId (1, juce::dontSendNotification);
    const auto steps = doc().getUndoNames();
    {
        // With a limit of 0 the store takes no new samples, as on a full disk. The block ends the
        // limit right after Apply, before the document is read back.
        ScopedStoreWriteLimit full (0);
        autoEdit().apply (autoEdit().getPanel()->getCuts());
    }
    EXPECT_EQ (status(), AudioDocument::diskFullMessage);
    EXPECT_EQ (doc().getUndoNames(), steps);
    EXPECT_EQ (samples(), before);
    // After a successful Apply both would be null. Here the review stays open with its analysis,
    // so the cuts and ticks are not lost.
    EXPECT_NE (autoEdit().getPanel(), nullptr);
    EXPECT_NE (autoEdit().getAnalysis(), nullptr);
}

TEST_F (ReviewTest, TheCommandSaysWhyItCannotListen)
{
    const auto emptyHelpers = wavelot::test::makeScratchSubfolder ("no-helpers");
    const auto fakeModel = wavelot::test::makeScratchSubfolder ("models").getChildFile ("scenario.txt");
    fakeModel.replaceWithText ("wavelot-asr scenario\n");

    // Each row takes away one thing the command needs and leaves the other two in place, so the
    // message can only come from that one. The first row answers on the status line, the other two
    // with a warning.
    const struct
    {
        const char* name;
        bool loaded;
        bool helpers;
        bool recogniser;
        const char* status;
        const char* warning;
    } rows[] = {
        { "no audio", false, true, true, "Auto Edit works on a call in the Edit View: open one first", "" },
        { "no worker", true, false, true, "",
          "Auto Edit: This copy of Wavelot doesn't have Auto Edit's helpers (wavelot-asr). Reinstall Wavelot." },
        { "no recogniser model", true, true, false, "", "pocketsphinx-en-us" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SetUp();
        if (! row.loaded)
            doc().clear();
        // Points the helper search at the folder of the built program, which is its path up to the
        // last slash, or at an empty folder. The setting lasts until the end of this pass through
        // the loop.
        wavelot::test::ScopedEnv helpers ("WAVELOT_AUTOEDIT_HELPERS",
                                          row.helpers ? juce::String (WAVELOT_ASR_PROGRAM).upToLastOccurrenceOf ("/", false, false)
                                                      : emptyHelpers.getFullPathName());
        autoedit::setRecogniserModelFolderForTests (row.recogniser ? fakeModel : emptyHelpers.getChildFile ("none"));
        // Clears what the fixture may have left on the status line, so that text found there
        // afterwards was written by run.
        parts->fake.status.setStatus ({});
        autoEdit().run();
        // The model folder is a setting outside the fixture, so it is put back at once; otherwise
        // it would carry over into the next row and later tests.
        autoedit::setRecogniserModelFolderForTests ({});

        EXPECT_EQ (status(), row.status);
        // Looks for a part of the text because the last row gives only the model's name, not the
        // whole warning.
        EXPECT_TRUE (lastWarning().contains (row.warning)) << lastWarning();
        EXPECT_EQ (autoEdit().getPanel(), nullptr);
    }
}

TEST_F (ReviewTest, MarkersCloserThanThePixelColumnsStillTintWhatTheyCover)
{
    auto& view = waveformView();
    view.setSize (600, 200);
    // Showing the whole document makes the columns run evenly over its length, so the left half of
    // the wave is the marked half.
    doc().setView (0, doc().getLength());
    const auto paint = [&view]
    {
        juce::Image image (juce::Image::RGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paint (g);
        return image;
    };
    // A picture without markers is taken first, to compare the unmarked half with later.
    const auto plain = paint();

    // Twice as many markers as columns over the first half, red and blue by turns.
    std::vector<WaveformView::Marker> markers;
    const auto half = doc().getLength() / 2;
    const int count = 2 * view.getWidth();
    // Each marker ends where the next begins, so the first half has no gaps. Multiplying before
    // dividing keeps the positions apart: with half = 3600 and count = 1200, marker 5 runs from 15
    // to 18, while 5 / 1200 on its own would be 0.
    for (int i = 0; i < count; ++i)
        markers.push_back ({ half * i / count, half * (i + 1) / count, i % 2 == 0 ? 0xffff0000u : 0xff0000ffu, true });
    view.setMarkers (markers);
    const auto marked = paint();

    int tinted = 0, untouched = 0;
    // A quarter of the wave's width is the middle of the marked half and three quarters the middle
    // of the other, so both windows of 40 columns stay well away from the border between them.
    const int quarter = view.getWaveWidth() / 4;
    for (int x = quarter - 20; x < quarter + 20; ++x)
    {
        // Row 1 is at the top edge of the view. Red and blue markers share a column here, so
        // either colour being strong counts as tinted.
        const auto strip = marked.getPixelAt (x, 1);
        tinted += (strip.getRed() > 150 || strip.getBlue() > 150) ? 1 : 0;
    }
    for (int x = 3 * quarter - 20; x < 3 * quarter + 20; ++x)
        untouched += marked.getPixelAt (x, 100) == plain.getPixelAt (x, 100) ? 1 : 0;
    // All 40 columns must count: a marker narrower than a column may not vanish and leave a hole
    // in the tint.
    EXPECT_EQ (tinted, 40);
    EXPECT_EQ (untouched, 40);
}

TEST_F (ReviewTest, AListeningRunThatEndsWithoutAnAnalysisSaysHow)
{
    // Both rows pass the same error text to finished. A cancelled run must keep it to itself and
    // show only the status, while a failed run also warns with it.
    const struct
    {
        bool cancelled;
        const char* status;
        const char* warning;
    } rows[] = {
        { false, "Auto Edit failed", "Auto Edit: There is less than a second of audio to look at." },
        { true, "Auto Edit cancelled", "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.status);
        // Starts over for each row, since the second expects no warning although the first has
        // just raised one.
        SetUp();
        const auto steps = doc().getUndoNames();
        autoEdit().finished (std::make_shared<autoedit::Analysis>(), "There is less than a second of audio to look at.",
                                    false, row.cancelled);
        EXPECT_EQ (status(), row.status);
        EXPECT_EQ (lastWarning(), row.warning);
        EXPECT_EQ (autoEdit().getPanel(), nullptr);
        EXPECT_EQ (doc().getUndoNames(), steps);
    }
}

// This is a plain TEST with no fixture behind it, so it prepares the display and the palette
// itself before it makes the main component.
TEST (AutoEditButton, TheAutoEditButtonSitsInItsPlaceAndRunsTheCommand)
{
    // The button is the main window's: its place, its tooltip, the views it shows in.
    wavelot::test::prepareTestDisplay();
    setPalette (true);
    auto mc = std::make_unique<MainComponent> (true);
    mc->getDocument().loadStore (storeFromBuffer (autoedit_app_test::makeVoiceOver()), rate, 16, juce::File(), false);
    const auto doc = [&mc]() -> AudioDocument& { return mc->getDocument(); };

    juce::Button* button = nullptr;
    // Finds the button by its text among the direct children of the main component. The ASSERT
    // below stops the test if it isn't there, before the pointer is used.
    for (auto* c : mc->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == "Auto Edit")
            button = b;
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->isVisible());
    EXPECT_FALSE (button->getWantsKeyboardFocus());
    // The expected place comes from the same layout function at the component's present size, so
    // moving the button in the layout needs no change here.
    EXPECT_EQ (button->getBounds(), MainLayout::compute (mc->getWidth(), mc->getHeight(), false).autoEditButton);
    EXPECT_TRUE (button->getTooltip().startsWith ("Auto Edit Call: find the ums"));

    // The Multitrack View has no Auto Edit button.
    mc->setView (EditorView::multitrack);
    EXPECT_FALSE (button->isVisible());
    mc->setView (EditorView::edit);
    EXPECT_TRUE (button->isVisible());

    // With the document cleared the command stops at its first check and says so on the status
    // line. That proves the button runs the command without starting a listening run.
    doc().clear();
    button->onClick();
    EXPECT_EQ (mc->getTransportPanel().getStatus(), "Auto Edit works on a call in the Edit View: open one first");
}
