// The review panel on made-up transcripts: the mode it opens in, the ticks
// that survive a new plan, the counts and the Apply button.
#include "autoedit/AutoEditPanel.h"
#include "autoedit/WordListAnalysis.h"
#include "ui/Palette.h"
#include "document/Layout.h"
#include "ui/TimeRuler.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>

namespace
{
autoedit::WordListLine caller (const char* text) { return { text, false }; }

// Builds a one-line transcript. singleVoice goes straight into the analysis and decides the
// panel's opening mode: 0 opens mode 1, 1 opens mode 2.
std::shared_ptr<const autoedit::Analysis> analysisOf (const char* text, int singleVoice = 0)
{
    return std::make_shared<autoedit::Analysis> (autoedit::makeWordListAnalysis ({ caller (text) }, true, singleVoice));
}

// Looks up a direct child of the panel by component ID and returns it as the wanted type. A
// missing ID and a child of another type both give a null cast and throw, so a test ends there
// instead of using a null reference.
template <typename Type>
Type& child (AutoEditPanel& panel, const juce::String& id)
{
    auto* c = dynamic_cast<Type*> (panel.findChildWithID (id));
    if (c == nullptr)
        throw std::runtime_error (("no " + id).toStdString());
    return *c;
}

juce::String text (AutoEditPanel& panel, const juce::String& id)   { return child<juce::Label> (panel, id).getText(); }
juce::Button& button (AutoEditPanel& panel, const juce::String& id) { return child<juce::Button> (panel, id); }
// The number in the button's ID is the same one that setKindOn takes and Cut::kind holds, so kind
// (panel, 4) is the child "kind4" and the switch for cuts whose kind is 4.
juce::Button& kind (AutoEditPanel& panel, int k)            { return button (panel, "kind" + juce::String (k)); }

// Makes a single left click that was not dragged. Only x varies, because the tests use it to
// choose between a row's tick box (12) and the rest of the row (200); y stays at 10.
juce::MouseEvent clickAt (juce::Component& component, float x)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             { x, 10.0f }, now, 1, false);
}

/** Switches a kind as a click on its switch does. */
void switchKind (AutoEditPanel& panel, int k, bool on)
{
    // Setting the button without a notification keeps its own listeners quiet, so the direct call
    // below is the only one that tells the panel.
    kind (panel, k).setToggleState (on, juce::dontSendNotification);
    panel.setKindOn (k, on);
}

// Returns the index of the first cut of the kind, or -1 if the plan has none. Cast to size_t, -1
// would become a huge index, which is why the tests assert on the row before they use it.
int firstOfKind (const AutoEditPanel& panel, int k)
{
    const auto& cuts = panel.getCuts();
    for (size_t i = 0; i < cuts.size(); ++i)
        if (cuts[i].kind == k)
            return (int) i;
    return -1;
}

class AutoEditPanelTest : public ::testing::Test
{
protected:
    // Components need the display prepared before they are made, and the palette is shared state,
    // so both are set again ahead of each test.
    void SetUp() override
    {
        wavelot::test::prepareTestDisplay();
        setPalette (true);
    }
};
} // namespace

TEST_F (AutoEditPanelTest, OpensInTheModeTheAnalysisHeard)
{
    // Each row places all ten kinds, 0 to 9, in either shown or hidden, so a kind that changes
    // sides fails whichever way it moves. A new kind has to be added to both rows.
    const struct
    {
        int singleVoice;
        int modeId;
        const char* repeats;
        std::vector<int> shown, hidden;
        bool breathsBox;
    } rows[] = {
        { 1, 2, "Retakes 0", { 0, 1, 2, 5, 6, 7, 8, 9 }, { 3, 4 }, true },
        { 0, 1, "Repeats 0", { 0, 1, 2, 3, 4, 5, 7, 8, 9 }, { 6 }, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.singleVoice);
        // The second argument is the level index the panel opens on; it comes back from
        // getLevelIndex below, as the 2 does for the later panel.
        AutoEditPanel panel (analysisOf ("hello there my friend", row.singleVoice), 1);
        EXPECT_EQ (panel.getWidth(), 580);
        EXPECT_EQ (panel.getHeight(), 580);
        EXPECT_EQ (panel.getModeId(), row.modeId);
        EXPECT_EQ (kind (panel, 1).getButtonText(), row.repeats);
        for (int k : row.shown)
            EXPECT_TRUE (kind (panel, k).isVisible()) << k;
        for (int k : row.hidden)
            EXPECT_FALSE (kind (panel, k).isVisible()) << k;
        EXPECT_EQ (child<juce::ComboBox> (panel, "breaths").isVisible(), row.breathsBox);
        // Kind 4 is hidden in the first row and visible in the second, yet it is disabled and off
        // in both: being shown does not mean it can be used.
        EXPECT_FALSE (kind (panel, 4).isEnabled());
        EXPECT_FALSE (kind (panel, 4).getToggleState());
        EXPECT_FALSE (kind (panel, 5).getToggleState());
        EXPECT_EQ (panel.getLevelIndex(), 1);
        EXPECT_EQ (panel.getCleanUpId(), 1);
    }

    // Switching the mode lays the options row out again with the breaths box.
    AutoEditPanel panel (analysisOf ("hello there my friend"), 2);
    auto& swearing = child<juce::ComboBox> (panel, "swearing");
    // The width has to be read now, while the breaths box is hidden, because the reference follows
    // the same box through the new layout.
    const auto wide = swearing.getWidth();
    // A synchronous notification runs the panel's handler before this call returns, so the new
    // layout can be checked on the next lines without a message loop.
    child<juce::ComboBox> (panel, "mode").setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (child<juce::ComboBox> (panel, "breaths").isVisible());
    EXPECT_LT (swearing.getWidth(), wide);
    EXPECT_EQ (kind (panel, 1).getButtonText(), "Retakes 0");
    EXPECT_EQ (panel.getLevelIndex(), 2);
}

TEST_F (AutoEditPanelTest, SingleTicksSurviveANewPlanUntilTheirKindIsSwitched)
{
    AutoEditPanel panel (analysisOf ("well um I think that um the weather is fine"), 1);
    std::vector<int> shownCounts;
    // The callback receives the whole list of cuts, not just the changed one. Recording one size
    // per call lets the test count how often the panel reports.
    panel.onCutsChanged = [&] (const std::vector<autoedit::Cut>& cuts) { shownCounts.push_back ((int) cuts.size()); };

    const int row = firstOfKind (panel, autoedit::Filler);
    ASSERT_GE (row, 0);
    ASSERT_TRUE (panel.getCuts()[(size_t) row].on);
    // The start time is copied because a new plan replaces the list: the row number may then point
    // at another cut, while the time still finds the same filler.
    const auto start = panel.getCuts()[(size_t) row].start;

    panel.listBoxItemClicked (row, clickAt (panel, 12.0f));
    EXPECT_FALSE (panel.getCuts()[(size_t) row].on);
    EXPECT_EQ (shownCounts.size(), 1u);

    // Every level re-plans; the filler at the same hundredth stays unticked.
    for (int level : { 0, 1 })
    {
        // The panel opened on level 1, so going to 0 and then back to 1 makes each step a real
        // change. A combo box sends nothing when the chosen item stays the same.
        child<juce::ComboBox> (panel, "level").setSelectedItemIndex (level, juce::sendNotificationSync);
        // Without this flag a plan that dropped the filler would pass, since the check inside the
        // loop would then never run.
        bool found = false;
        // Half a hundredth of a second is the tolerance: a filler remembered at 0.51 matches one
        // at 0.512 but not one at 0.52.
        for (const auto& cut : panel.getCuts())
            if (cut.kind == autoedit::Filler && std::abs (cut.start - start) < 0.005)
            {
                found = true;
                EXPECT_FALSE (cut.on) << "level " << level;
            }
        EXPECT_TRUE (found) << "level " << level;
    }

    // Off and on again: every filler is ticked, the single tick is forgotten.
    switchKind (panel, autoedit::Filler, false);
    for (const auto& cut : panel.getCuts())
    {
        if (cut.kind == autoedit::Filler)
        {
            EXPECT_FALSE (cut.on);
        }
    }
    // Switching the kind back on must tick its cuts from scratch, including the one unticked by
    // hand at the start.
    switchKind (panel, autoedit::Filler, true);
    for (const auto& cut : panel.getCuts())
    {
        if (cut.kind == autoedit::Filler)
        {
            EXPECT_TRUE (cut.on);
        }
    }
    // One more plan shows that the single untick has left the panel's memory too. If it had only
    // been painted over in the current list, it would come back here.
    child<juce::ComboBox> (panel, "level").setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_TRUE (panel.getCuts()[(size_t) firstOfKind (panel, autoedit::Filler)].on);
}

TEST_F (AutoEditPanelTest, TheSummaryAndApplyCountWhatIsTicked)
{
    // The second row's cut changes the sound without removing time, so it counts as one edit while
    // the length stays 0.0 s shorter. The rows also cover the singular and plural wording, and
    // Apply being disabled at a count of zero.
    const struct
    {
        const char* text;
        const char* summary;
        const char* apply;
        bool enabled;
    } rows[] = {
        { "hello there my friend", "0 cuts, 0.0 s shorter", "Apply 0 cuts", false },
        { "it was fucking great weather", "1 edit, 0.0 s shorter", "Apply 1 edit", true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        AutoEditPanel panel (analysisOf (row.text), 1);
        EXPECT_EQ (text (panel, "summary"), row.summary);
        EXPECT_EQ (button (panel, "apply").getButtonText(), row.apply);
        EXPECT_EQ (button (panel, "apply").isEnabled(), row.enabled);
    }

    // A stale review never enables Apply again.
    AutoEditPanel panel (analysisOf ("it was fucking great weather"), 1);
    panel.markStale();
    EXPECT_EQ (text (panel, "note"), AutoEditPanel::staleText);
    // Index 0 differs from the opening level 1, so this really plans again. The table above shows
    // Apply enabled for this text at level 1, and the new plan must not bring that back after
    // markStale.
    child<juce::ComboBox> (panel, "level").setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_FALSE (button (panel, "apply").isEnabled());
    EXPECT_TRUE (panel.isStale());
}

TEST_F (AutoEditPanelTest, ATickBoxOfACutThatOnlyShowsSelectsIt)
{
    // The analysis is held by value here, unlike the one from analysisOf, which is const, so that
    // an overlap can be added before the panel plans its cuts.
    auto analysis = autoedit::makeWordListAnalysis ({ caller ("hello there my good friend how are you") }, true, 0);
    analysis.overlaps.push_back ({ 1.0, 1.6 });
    AutoEditPanel panel (std::make_shared<autoedit::Analysis> (analysis), 1);
    std::vector<autoedit::Cut> clicked;
    panel.onCutClicked = [&] (const autoedit::Cut& cut) { clicked.push_back (cut); };

    const int row = firstOfKind (panel, autoedit::Overlap);
    ASSERT_GE (row, 0);
    // This is the precondition of the test: a cut that can be applied would be ticked or unticked
    // by the click at 12 instead.
    ASSERT_FALSE (panel.getCuts()[(size_t) row].applicable);

    // The first click lands in the tick box and the second well to the right of it. For a cut that
    // can't be applied both must act alike: report the cut and leave it off.
    for (float x : { 12.0f, 200.0f })
    {
        panel.listBoxItemClicked (row, clickAt (panel, x));
        EXPECT_FALSE (panel.getCuts()[(size_t) row].on) << x;
    }
    // Two clicks must give two reports. This is an ASSERT because the next lines index the list.
    ASSERT_EQ (clicked.size(), 2u);
    EXPECT_EQ (clicked[0].kind, autoedit::Overlap);
    EXPECT_DOUBLE_EQ (clicked[0].start, panel.getCuts()[(size_t) row].start);
}

TEST_F (AutoEditPanelTest, TheListenedLineSaysHowTheSpeakersWereFoundAndWhatWasLeftOut)
{
    // The method matters once the speakers are known. If they are not, singleVoice chooses between
    // the voice-over sentence and the one saying presenter cuts are off. A skipped stage follows
    // on a line of its own.
    const struct
    {
        bool known;
        const char* method;
        int singleVoice;
        const char* skipped;
        const char* text;
    } rows[] = {
        { true, "bandwidth", 0, "", "Listened on the CPU in 12.3 s.  Presenter and caller told apart by the phone line." },
        { true, "diarization", 0, "", "Listened on the CPU in 12.3 s.  Presenter and caller told apart by voice." },
        { false, "", 1, "", "Listened on the CPU in 12.3 s.  One voice: treated as a voice-over." },
        { false, "", 0, "The second listen was left out.",
          "Listened on the CPU in 12.3 s.  Couldn't tell the presenter from the caller, so presenter cuts are off.\n"
          "The second listen was left out." },
    };
    for (const auto& row : rows)
    {
        // No audio is set, so the text starts with "Listened on" and names no selection. The 12.34
        // seconds below must come out with one decimal, as 12.3.
        autoedit::Analysis a;
        a.device = "CPU";
        a.elapsedSeconds = 12.34;
        a.speakersKnown = row.known;
        a.speakersMethod = row.method;
        a.singleVoice = row.singleVoice;
        a.skippedStages = row.skipped;
        EXPECT_EQ (AutoEditPanel::listenedText (a), row.text);
    }
}

TEST_F (AutoEditPanelTest, TheListenedLineNamesTheSelectionItListenedTo)
{
    autoedit::Analysis a;
    a.device = "CPU";
    a.elapsedSeconds = 3.14;
    a.singleVoice = 1;
    a.rate = 16000.0;
    // The piece has no store behind it; the text needs only the total length, here 320000 samples.
    a.audio = makeLayout ({ { nullptr, 0, 20 * 16000 } }, 1); // a 20-second file

    // A 4-second selection from 12 s into the file.
    a.start = 12 * 16000;
    // With the start at sample 192000 this ends at 256000, which is 16 s and inside the 20-second
    // file, so the range is a true part of it.
    a.length = 4 * 16000;
    // The expected times go through formatTime as well, so this checks which three times are named
    // and in what order, not how a time is written.
    EXPECT_EQ (AutoEditPanel::listenedText (a), "Listened to the selection " + formatTime (a.start, a.rate) + " to "
                                                    + formatTime (a.start + a.length, a.rate) + " (" + formatTime (a.length, a.rate)
                                                    + ") on the CPU in 3.1 s.  One voice: treated as a voice-over.");

    // The whole file: nothing more to say.
    a.start = 0;
    // A range that starts at 0 and has the layout's full length counts as the whole file, and the
    // selection wording goes away.
    a.length = a.audio->totalLength;
    EXPECT_EQ (AutoEditPanel::listenedText (a), "Listened on the CPU in 3.1 s.  One voice: treated as a voice-over.");
}

TEST_F (AutoEditPanelTest, ALongRowNoteWrapsOntoASecondLineInsteadOfBeingCut)
{
    AutoEditPanel panel (analysisOf ("extraordinarily incomprehensible characteristically um unquestionably "
                                     "institutionalisation counterrevolutionaries"), 1);
    int row = -1;
    // Stops at the first cut whose note is longer than 60 characters. The row stays -1 if there is
    // none, and the ASSERT below then blames the fixture rather than the painting.
    for (size_t i = 0; i < panel.getCuts().size() && row < 0; ++i)
        if (panel.getCuts()[i].detail.length() > 60)
            row = (int) i;
    ASSERT_GE (row, 0) << "the fixture needs a cut with a long note";

    // A one-line note sits in the middle rows of the 30-pixel row; a
    // wrapped one also reaches its top and bottom rows.
    juce::Image image (juce::Image::ARGB, 580, 30, true);
    {
        // The Graphics lives in its own block so that drawing has ended before any pixel is read.
        juce::Graphics g (image);
        // The row is painted as not selected, because a highlight behind it would count as ink
        // below.
        panel.paintListBoxItem (row, g, image.getWidth(), image.getHeight(), false);
    }
    // Counts painted pixels from x = 318 to the right edge in rows fromY up to, but not including,
    // toY. The image starts fully transparent, so alpha tells ink from background; the threshold
    // leaves out faint edges of letters.
    const auto inked = [&image] (int fromY, int toY)
    {
        int count = 0;
        for (int y = fromY; y < toY; ++y)
            for (int x = 318; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0x40 ? 1 : 0;
        return count;
    };
    EXPECT_GT (inked (0, 8), 0) << "no first line above the middle";
    EXPECT_GT (inked (22, 30), 0) << "no second line below the middle";
}

TEST_F (AutoEditPanelTest, TheListenedLineShowsEveryWordOfWhatWasLeftOut)
{
    // A selection, no voices told apart and both helpers missing: the
    // longest listened line a review shows.
    auto analysis = std::make_shared<autoedit::Analysis> (autoedit::makeWordListAnalysis ({ caller ("well um yes") }, true, 0));
    analysis->device = "CPU";
    analysis->elapsedSeconds = 123.4;
    analysis->rate = 16000.0;
    // Two hours of audio with a selection from 3000 s to 4000 s, so the line has to carry long
    // times as well as the two skipped stages.
    analysis->audio = makeLayout ({ { nullptr, 0, 7200 * 16000 } }, 1);
    analysis->start = 3000 * 16000;
    analysis->length = 1000 * 16000;
    analysis->skippedStages = "The second listen for ums and ahs was left out: whisper-cli isn't installed. "
                              "Speaker separation was left out: sherpa-onnx-offline-speaker-diarization isn't installed.";
    AutoEditPanel panel (analysis, 1);

    // What the label draws: its text fitted into its area as the look and
    // feel lays it out, a line for each line of height.
    const auto& label = child<juce::Label> (panel, "listened");
    const auto drawnWords = [&panel, &label]
    {
        auto& look = panel.getLookAndFeel();
        const auto font = look.getLabelFont (const_cast<juce::Label&> (label));
        // The label draws inside its border, so measuring with the full bounds would allow more
        // text than it really shows.
        const auto area = look.getLabelBorderSize (const_cast<juce::Label&> (label)).subtractedFrom (label.getLocalBounds());
        juce::GlyphArrangement glyphs;
        // The line limit is the number of whole font heights that fit, and at least one: an area
        // 40 high with a font 15 high allows two lines. Text that still doesn't fit is cut short,
        // so its last words would be missing from the glyphs.
        glyphs.addFittedText (font, label.getText(), (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                              (float) area.getHeight(), label.getJustificationType(),
                              juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());
        juce::String drawn;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            drawn += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
        // Wrapping can swallow spaces and line breaks, so they are removed here and from the
        // label's text before the two are compared.
        return drawn.removeCharacters (" \n");
    };

    // 580 is the opening width, so the first pass checks the panel as it opens and the second lays
    // it out again in less room.
    for (const int width : { 580, 480 })
    {
        SCOPED_TRACE (width);
        panel.setSize (width, 580);
        // The drawn words are compared only with the label's own text, so this first makes sure
        // that text reaches the end of the last message.
        EXPECT_TRUE (label.getText().endsWith ("sherpa-onnx-offline-speaker-diarization isn't installed."));
        EXPECT_EQ (drawnWords(), label.getText().removeCharacters (" \n"));
        // Both are direct children of the panel, so their positions share one coordinate system
        // and can be compared.
        EXPECT_LE (label.getBottom(), child<juce::Button> (panel, "close").getY()) << "above the buttons";
        EXPECT_GT (child<juce::Component> (panel, "cuts").getHeight(), 100) << "the list keeps its room";
    }
}
