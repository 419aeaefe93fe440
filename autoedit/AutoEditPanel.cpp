/*
 * Lets the user review the cuts planned from a finished analysis and hands the ticked list on.
 * Changes of level, mode or treatment lead to replan(), which builds the cuts afresh from the
 * unchanged analysis and lays the user's own ticks over them. Those ticks are remembered by kind
 * and time, not by row, because rows don't survive a new plan. Every change to the cuts ends in
 * refreshSummary(), which brings the texts, the Apply button, the list and the owner's
 * onCutsChanged into step. Once marked stale, the panel still plans but can't apply.
 */
#include "autoedit/AutoEditPanel.h"

#include "autoedit/CutList.h"
#include "autoedit/CutPlanner.h"
#include "ui/TimeRuler.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
const juce::Colour noteColour (0xffff9f0a);

// Clicks left of this x change the tick. The painted box spans 10 to 24, so there is some slack
// around it, and the kind's colour square at 34 lies outside.
constexpr int tickBoxWidth = 30;

void addItems (juce::ComboBox& box, const juce::StringArray& items)
{
    // Ids start at 1 because a ComboBox uses 0 for no selection. The comparisons with 1 and 2
    // further down rest on this order: in modeBox, 2 is "Voice-over".
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
}

juce::String oneDecimal (double value)
{
    return juce::String (value, 1);
}
} // namespace

// Starting values are set without notification and before the handlers are attached, so the plan
// is made once, by the replan() near the end. An owner can set onCutsChanged only after
// construction, so that first plan doesn't reach it through the callback.
AutoEditPanel::AutoEditPanel (std::shared_ptr<const autoedit::Analysis> analysisToReview, int rememberedLevelIndex)
    : analysis (std::move (analysisToReview))
{
    const auto label = [this] (juce::Label& l, const juce::String& id, juce::Colour colour)
    {
        l.setComponentID (id);
        l.setColour (juce::Label::textColourId, colour);
        addAndMakeVisible (l);
    };
    label (summaryLabel, "summary", Palette::text);
    summaryLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    label (listenedLabel, "listened", Palette::textDim);
    listenedLabel.setJustificationType (juce::Justification::topLeft);
    label (noteLabel, "note", noteColour);
    label (levelLabel, "levelLabel", Palette::textDim);
    levelLabel.setText ("Level", juce::dontSendNotification);

    addItems (levelBox, { "Light", "Standard", "Aggressive" });
    addItems (modeBox, { "Phone-in", "Voice-over" });
    addItems (breathsBox, { "Breaths -15 dB", "Breaths cut out" });
    addItems (swearingBox, { "Swearing bleeped", "Swearing cut out" });
    addItems (personalBox, { "Personal info cut", "Personal info bleeped" });
    addItems (cleanUpBox, { "Level to -23 LUFS", "Level to -16 LUFS", "Level to -14 LUFS", "No clean-up" });
    cleanUpBox.setTooltip ("After the cuts: on a phone-in the caller's turns get the phone clean-up EQ and are brought "
                           "to the presenter's level, then all of it is normalised to this loudness (true peak -1 dBTP). "
                           "Its own undo step.");

    // An index outside 0 to 2 leaves the box without a selection, and replan() then plans at level
    // 0.
    if (rememberedLevelIndex >= 0 && rememberedLevelIndex < levelBox.getNumItems())
        levelBox.setSelectedItemIndex (rememberedLevelIndex, juce::dontSendNotification);
    modeBox.setSelectedId (analysis != nullptr && analysis->singleVoice == 1 ? 2 : 1, juce::dontSendNotification);
    for (auto* box : { &breathsBox, &swearingBox, &personalBox, &cleanUpBox })
        box->setSelectedId (1, juce::dontSendNotification);

    // breathsBox is added without being shown, since updateModeControls() decides from the mode
    // whether it appears.
    const std::pair<juce::ComboBox*, const char*> boxes[] = { { &levelBox, "level" },       { &modeBox, "mode" },
                                                              { &breathsBox, "breaths" },   { &swearingBox, "swearing" },
                                                              { &personalBox, "personal" }, { &cleanUpBox, "cleanUp" } };
    for (auto& [box, id] : boxes)
    {
        box->setComponentID (id);
        if (box == &breathsBox)
            addChildComponent (*box);
        else
            addAndMakeVisible (*box);
    }
    levelBox.onChange = [this] { replan(); };
    // The layout comes last because resized() places only visible boxes and switches, and the mode
    // has just changed which those are.
    modeBox.onChange = [this]
    {
        updateModeControls();
        replan();
        resized();
    };
    for (auto* box : { &breathsBox, &swearingBox, &personalBox })
        box->onChange = [this] { replan(); };

    for (int kind = 0; kind < autoedit::numCutKinds; ++kind)
    {
        // Overlap and Sound start switched off. The button has already flipped when onClick runs,
        // so the handler reads the new state. The switches are added hidden and
        // updateModeControls() shows those that fit the mode.
        auto& toggle = kindToggles[kind];
        toggle.setComponentID ("kind" + juce::String (kind));
        toggle.setToggleState (kind != autoedit::Overlap && kind != autoedit::Sound, juce::dontSendNotification);
        toggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (autoedit::cutKindColour (kind)));
        toggle.setColour (juce::ToggleButton::textColourId, Palette::text);
        toggle.onClick = [this, kind] { setKindOn (kind, kindToggles[kind].getToggleState()); };
        addChildComponent (toggle);
    }
    // With its switch disabled and off, this kind can't be turned on as a whole; a single
    // applicable cut can still be ticked in the list.
    kindToggles[autoedit::Overlap].setEnabled (false);

    updateModeControls();

    cutList.setComponentID ("cuts");
    cutList.setModel (this);
    cutList.setRowHeight (30);
    cutList.setColour (juce::ListBox::backgroundColourId, Palette::panel);
    cutList.setOutlineThickness (0);
    cutList.setWantsKeyboardFocus (false);
    addAndMakeVisible (cutList);

    applyButton.setComponentID ("apply");
    applyButton.onClick = [this]
    {
        // An empty std::function throws when called, so each callback is tested before use.
        if (onApply)
            onApply (cuts);
    };
    closeButton.setComponentID ("close");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (closeButton);

    if (analysis != nullptr)
        listenedLabel.setText (listenedText (*analysis), juce::dontSendNotification);

    replan();
    setSize (580, 580);
}

AutoEditPanel::~AutoEditPanel()
{
    // The list keeps a plain pointer to this panel as its model, so it is detached before the
    // panel's parts go away.
    cutList.setModel (nullptr);
}

juce::String AutoEditPanel::listenedText (const autoedit::Analysis& a)
{
    juce::String sentence;
    // The order matters: a known split by any method other than "bandwidth" is described as told
    // by voice, and singleVoice counts only when the speakers aren't known.
    if (a.speakersKnown && a.speakersMethod == "bandwidth")
        sentence = "Presenter and caller told apart by the phone line.";
    else if (a.speakersKnown)
        sentence = "Presenter and caller told apart by voice.";
    else if (a.singleVoice == 1)
        sentence = "One voice: treated as a voice-over.";
    else
        sentence = "Couldn't tell the presenter from the caller, so presenter cuts are off.";

    // Run on a selection, it names the stretch it listened to: a selection
    // left over from earlier work is easily not what was meant.
    juce::String range;
    // All in samples. For a 60 s recording, start 0 with a length of 60 s names no range, while
    // start 0 with 20 s names the selection. Without a layout to compare with, only a start above
    // 0 shows that it was a selection.
    const bool selectionOnly = a.length > 0 && (a.start > 0 || (a.audio != nullptr && a.length < a.audio->totalLength));
    if (selectionOnly)
        range = "to the selection " + formatTime (a.start, a.rate) + " to " + formatTime (a.start + a.length, a.rate)
              + " (" + formatTime (a.length, a.rate) + ") ";

    auto text = "Listened " + range + "on the " + a.device + " in " + oneDecimal (a.elapsedSeconds) + " s.  " + sentence;
    // What was left out starts a line of its own: the label wraps a text
    // with a line break word by word to its width, which the panel gives it
    // the height for (listenedHeight), so the notes are never cut short.
    if (a.skippedStages.isNotEmpty())
        text << "\n" << a.skippedStages;
    return text;
}

// The level is an index from 0, or -1 when nothing is selected; the mode and the clean-up are ids
// from 1, so clean-up 4 is "No clean-up".
int AutoEditPanel::getLevelIndex() const       { return levelBox.getSelectedItemIndex(); }
int AutoEditPanel::getModeId() const           { return modeBox.getSelectedId(); }
int AutoEditPanel::getCleanUpId() const        { return cleanUpBox.getSelectedId(); }

void AutoEditPanel::markStale()
{
    noteLabel.setText (staleText, juce::dontSendNotification);
    applyButton.setEnabled (false);
    // The flag is needed besides disabling the button: any later replan or tick runs
    // refreshSummary(), which would enable the button again.
    stale = true;
}

std::pair<int, int> AutoEditPanel::tickKey (const autoedit::Cut& cut)
{
    // Rounding to hundredths of a second lets a tick find its cut again after a small shift:
    // 12.341 and 12.344 both give 1234, but 12.346 gives 1235 and counts as another cut. Two cuts
    // of one kind within the same hundredth share a tick.
    return { cut.kind, (int) std::round (cut.start * 100.0) };
}

//==============================================================================
void AutoEditPanel::updateModeControls()
{
    // A voice-over hides the Presenter and Overlap switches, a phone-in hides Breath. A hidden
    // switch keeps its state, and replan() still passes that state to the planner.
    const bool voiceOver = modeBox.getSelectedId() == 2;
    for (int kind = 0; kind < autoedit::numCutKinds; ++kind)
    {
        const bool shown = voiceOver ? (kind != autoedit::Presenter && kind != autoedit::Overlap)
                                     : kind != autoedit::Breath;
        kindToggles[kind].setVisible (shown);
    }
    breathsBox.setVisible (voiceOver);
}

void AutoEditPanel::replan()
{
    if (analysis == nullptr)
        return;

    autoedit::PlanOptions options;
    // The boxes list their choices in different orders: bleeping is the first item for swearing
    // but the second for personal info.
    options.breathsCutOut = breathsBox.getSelectedId() == 2 ? 1 : 0;
    options.swearingBleeped = swearingBox.getSelectedId() == 1;
    options.personalBleeped = personalBox.getSelectedId() == 2;
    for (int kind = 0; kind < autoedit::numCutKinds; ++kind)
        options.kindOn[kind] = kindToggles[kind].getToggleState();

    const int level = juce::jmax (0, levelBox.getSelectedItemIndex());
    cuts = autoedit::planCuts (*analysis, level, modeBox.getSelectedId() == 2 ? 1 : 0, options);

    for (auto& cut : cuts)
    {
        // The planner's own choice holds only if the cut is applicable and its kind is switched
        // on. The clamp keeps an unexpected kind from reading outside the array.
        cut.on = cut.on && cut.applicable && options.kindOn[juce::jlimit (0, autoedit::numCutKinds - 1, cut.kind)];
        // Applied last, so a tick set by hand wins over both the planner and the kind's switch. A
        // cut that isn't applicable stays off whatever was remembered.
        const auto remembered = rememberedTicks.find (tickKey (cut));
        if (remembered != rememberedTicks.end() && cut.applicable)
            cut.on = remembered->second;
    }

    refreshSummary();
}

void AutoEditPanel::setKindOn (int kind, bool on)
{
    // Flipping a kind's switch forgets the ticks set by hand for that kind; otherwise the next
    // replan() would bring them back against the switch. erase() returns the next element, which
    // keeps the loop valid while it removes.
    for (auto it = rememberedTicks.begin(); it != rememberedTicks.end();)
        it = it->first.first == kind ? rememberedTicks.erase (it) : std::next (it);

    // These three kinds get a whole new plan. For the others the rows stay as they are and only
    // their ticks change.
    if (kind == autoedit::Swearing || kind == autoedit::PersonalInfo || kind == autoedit::IntroOutro)
    {
        replan();
        return;
    }

    for (auto& cut : cuts)
        if (cut.kind == kind && cut.applicable)
            cut.on = on && ! cut.offByDefault;

    refreshSummary();
}

void AutoEditPanel::refreshSummary()
{
    // Counts every planned cut, ticked or not, so a switch still shows how many there are when it
    // is off.
    int counts[autoedit::numCutKinds] = {};
    for (const auto& cut : cuts)
        if (cut.kind >= 0 && cut.kind < autoedit::numCutKinds)
            ++counts[cut.kind];

    const bool voiceOver = modeBox.getSelectedId() == 2;
    for (int kind = 0; kind < autoedit::numCutKinds; ++kind)
    {
        const auto name = kind == autoedit::Repeat && voiceOver ? juce::String ("Retakes") : autoedit::cutKindName (kind, true);
        kindToggles[kind].setButtonText (name + " " + juce::String (counts[kind]));
    }

    int n = 0;
    bool levelChange = false;
    for (const auto& cut : cuts)
        if (cut.on && cut.applicable)
        {
            ++n;
            // One ticked cut that lowers the level or bleeps is enough to call them all edits: two
            // removals and one bleep read "3 edits", three removals "3 cuts".
            levelChange = levelChange || cut.gainDb < 0.0f || cut.bleep;
        }

    const juce::String noun = levelChange ? (n == 1 ? "edit" : "edits") : (n == 1 ? "cut" : "cuts");
    summaryLabel.setText (juce::String (n) + " " + noun + ", " + oneDecimal (autoedit::removedSeconds (cuts)) + " s shorter",
                          juce::dontSendNotification);
    applyButton.setButtonText ("Apply " + juce::String (n) + " " + noun);
    // Needs at least one ticked, applicable cut and a panel that isn't stale.
    applyButton.setEnabled (n >= 1 && ! stale);

    // A changed tick leaves the number of rows as it was, so the list is repainted as well as told
    // to count its rows again.
    cutList.updateContent();
    cutList.repaint();

    if (onCutsChanged)
        onCutsChanged (cuts);
}

//==============================================================================
int AutoEditPanel::getNumRows()
{
    return (int) cuts.size();
}

void AutoEditPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for a row beyond the data, and the time column needs the analysis for its
    // start and rate.
    if (row < 0 || row >= (int) cuts.size() || analysis == nullptr)
        return;

    const auto& cut = cuts[(size_t) row];
    const auto h = (float) height;
    const auto kindColour = juce::Colour (autoedit::cutKindColour (cut.kind));

    if (selected)
        g.fillAll (Palette::accent.withAlpha ((juce::uint8) 0x24));

    // The outline is the tick box, filled in the kind's colour while the cut is on. The smaller
    // square to its right shows that colour whether the cut is on or off.
    g.setColour (cut.applicable ? Palette::text.withAlpha ((juce::uint8) 0x99) : Palette::textDim.withAlpha ((juce::uint8) 0x66));
    g.drawRoundedRectangle (10.0f, h / 2.0f - 7.0f, 14.0f, 14.0f, 3.0f, 1.2f);

    g.setColour (kindColour);
    if (cut.on)
        g.fillRoundedRectangle (12.5f, h / 2.0f - 4.5f, 9.0f, 9.0f, 2.0f);
    g.fillRoundedRectangle (34.0f, h / 2.0f - 4.0f, 8.0f, 8.0f, 2.0f);

    // Cut times count from the start of the analysed range, but the row shows the place in the
    // document. At 44100 Hz, with a range from sample 441000, a cut at 2.5 s lands on 551250,
    // which is 12.5 s.
    const auto at = analysis->start + (juce::int64) (analysis->rate * cut.start);
    const auto justification = juce::Justification::centredLeft;
    g.setColour (Palette::textDim);
    g.setFont (12.0f);
    g.drawText (formatTime (at, analysis->rate), juce::Rectangle<float> (50.0f, 0.0f, 70.0f, h), justification, true);

    g.setColour (cut.applicable ? Palette::text : Palette::textDim);
    g.setFont (13.0f);
    // The label and the note wrap onto a second line rather than being cut;
    // the row's tooltip holds the whole of a note too long even for that.
    g.drawFittedText (cut.label, juce::Rectangle<int> (124, 0, 190, height), justification, 2, 1.0f);

    // A cut held back says why in place of its context while it stays off.
    const bool showReason = ! cut.on && cut.offReason.isNotEmpty();
    g.setColour (showReason ? Palette::text.withAlpha ((juce::uint8) 0xb0) : Palette::textDim);
    g.setFont (12.0f);
    g.drawFittedText (showReason ? cut.offReason : cut.detail, juce::Rectangle<int> (318, 0, juce::jmax (0, width - 324), height),
                      justification, 2, 1.0f);
}

juce::String AutoEditPanel::getTooltipForRow (int row)
{
    if (row < 0 || row >= (int) cuts.size())
        return {};
    const auto& cut = cuts[(size_t) row];
    // Unlike the row, which shows either the reason or the detail, the tooltip gives both, even
    // after the cut has been ticked.
    return cut.offReason.isNotEmpty() ? cut.offReason + ". " + cut.detail : cut.detail;
}

void AutoEditPanel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= (int) cuts.size())
        return;

    auto& cut = cuts[(size_t) row];
    // A click on the tick box of a cut that can't be applied is reported to the owner like a click
    // elsewhere in the row, and no tick changes.
    if (event.x >= tickBoxWidth || ! cut.applicable)
    {
        if (onCutClicked)
            onCutClicked (cut);
        return;
    }

    cut.on = ! cut.on;
    // Stored so that the next replan() can set it again on the freshly planned cut.
    rememberedTicks[tickKey (cut)] = cut.on;
    refreshSummary();
}

//==============================================================================
void AutoEditPanel::paint (juce::Graphics& g)
{
    // Opaque on its own, as the review's picture shows it over the main window.
    g.fillAll (Palette::window);
}

int AutoEditPanel::listenedHeight (int width)
{
    // The line ends with what the review lacks (a helper that isn't
    // installed, models not downloaded): cut off, it would hide just that.
    // It gets a line of height for every line its words wrap to.
    auto& look = getLookAndFeel();
    const auto font = look.getLabelFont (listenedLabel);
    const auto border = look.getLabelBorderSize (listenedLabel);
    juce::GlyphArrangement words;
    // Lays the text out at the width left inside the label's border; at least 1 keeps that width
    // positive before the panel has a size.
    words.addJustifiedText (font, listenedLabel.getText(), 0.0f, 0.0f,
                            (float) juce::jmax (1, width - border.getLeftAndRight()), juce::Justification::topLeft);
    // The height of the laid-out text divided by the font's gives the lines, at least two. With a
    // 15 px font, a border of 2 in all and three lines, the label gets 45 + 2 + 1 = 48.
    const auto lines = juce::jmax (2, juce::roundToInt (words.getBoundingBox (0, -1, true).getHeight() / font.getHeight()));
    return juce::jmax (36, (int) std::ceil ((float) lines * font.getHeight()) + border.getTopAndBottom() + 1);
}

void AutoEditPanel::resized()
{
    // Rows are sliced off the edges of what is left, so the order of the calls is the layout. In a
    // panel too small for everything, upTo() lets the later rows shrink to nothing.
    auto area = getLocalBounds().reduced (16, 12);
    if (area.getWidth() < 0 || area.getHeight() < 0)
        area = {};
    const auto upTo = [&area] (int wanted) { return juce::jmin (wanted, area.getHeight()); };

    auto top = area.removeFromTop (upTo (28));
    levelBox.setBounds (top.removeFromRight (120));
    levelLabel.setBounds (top.removeFromRight (40));
    top.removeFromRight (8);
    modeBox.setBounds (top.removeFromRight (110));
    summaryLabel.setBounds (top);

    area.removeFromTop (upTo (6));
    auto options = area.removeFromTop (upTo (26));
    juce::Array<juce::ComboBox*> shownBoxes;
    for (auto* box : { &breathsBox, &swearingBox, &personalBox, &cleanUpBox })
        if (box->isVisible())
            shownBoxes.add (box);
    // The divisor can't be 0, since only breathsBox is ever hidden. At the panel's 580 width, 548
    // remain inside the margins: three boxes get (548 - 12) / 3 = 178 each, four get (548 - 18) /
    // 4 = 132.
    const int boxWidth = (options.getWidth() - 6 * (shownBoxes.size() - 1)) / shownBoxes.size();
    for (auto* box : shownBoxes)
    {
        box->setBounds (options.removeFromLeft (boxWidth));
        options.removeFromLeft (6);
    }

    area.removeFromTop (upTo (6));
    const int switchWidth = area.getWidth() / 5;
    int column = 0;
    juce::Rectangle<int> switchRow;
    for (auto& toggle : kindToggles)
    {
        if (! toggle.isVisible())
            continue;
        // A new row is taken only when a visible switch needs it, five to a row. Hidden ones are
        // skipped before the column advances, so they leave no gaps.
        if (column == 0)
            switchRow = area.removeFromTop (upTo (26));
        toggle.setBounds (switchRow.removeFromLeft (switchWidth));
        column = (column + 1) % 5;
    }

    area.removeFromTop (upTo (6));
    auto bottom = area.removeFromBottom (upTo (30));
    closeButton.setBounds (bottom.removeFromRight (90));
    bottom.removeFromRight (8);
    applyButton.setBounds (bottom.removeFromRight (150));
    noteLabel.setBounds (bottom);

    area.removeFromBottom (upTo (6));
    // Measured and taken before the list, which gets whatever remains: a longer note makes the
    // list shorter.
    listenedLabel.setBounds (area.removeFromBottom (upTo (listenedHeight (area.getWidth()))));
    cutList.setBounds (area);
}
