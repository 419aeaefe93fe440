#pragma once

#include "autoedit/Analysis.h"
#include "autoedit/Cut.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

/** The content of the Auto Edit review window: what the analysis found, the
    choices of level, mode and treatments, and the proposed cuts with a tick
    box each. Every change of a choice plans the cuts again; ticks the user
    set on single cuts survive a new plan that keeps the cut's kind and its
    start to the hundredth of a second. The panel never edits the document:
    its callbacks hand the cut list to whoever shows it.

    Controls carry component ids for tests: "summary", "listened", "note",
    "level", "mode", "breaths", "swearing", "personal", "cleanUp", "kind0"
    to "kind9", "cuts", "apply" and "close". Message thread only.
*/
class AutoEditPanel : public juce::Component,
                      public juce::ListBoxModel
{
public:
    /** Builds the controls with the level the last review ended on (0 Light,
        1 Standard, 2 Aggressive; anything else selects none), plans once and
        takes its size of 580 x 580. The callbacks are set afterwards, so this
        first plan calls none of them. */
    AutoEditPanel (std::shared_ptr<const autoedit::Analysis> analysis, int rememberedLevelIndex);
    ~AutoEditPanel() override;

    /** After every refresh of the summary, with the whole cut list. */
    std::function<void (const std::vector<autoedit::Cut>&)> onCutsChanged;

    /** A click on a row outside its tick box, or on the tick box of a cut
        that only shows (not applicable). */
    std::function<void (const autoedit::Cut&)> onCutClicked;

    /** The Apply button, with the cut list. */
    std::function<void (const std::vector<autoedit::Cut>&)> onApply;

    /** The Close button. */
    std::function<void()> onClose;

    //==========================================================================
    /** The current plan with the user's ticks, in planner order. */
    const std::vector<autoedit::Cut>& getCuts() const noexcept          { return cuts; }

    /** The chosen level's index (0..2), -1 when none is chosen. */
    int getLevelIndex() const;

    /** The mode box's id: 1 Phone-in, 2 Voice-over. */
    int getModeId() const;

    /** The clean-up box's id: 1 to 3 the loudness targets, 4 "No clean-up". */
    int getCleanUpId() const;

    /** Says that the file changed under the review: the note tells the user,
        Apply is disabled, for good. */
    void markStale();
    bool isStale() const noexcept                                       { return stale; }

    /** The note shown once the file changed under the review. */
    static constexpr const char* staleText = "The file has changed since Auto Edit listened. Run it again to apply.";

    //==========================================================================
    /** Shows the kind switches of the chosen mode and the breaths box in Voice-over only. */
    void updateModeControls();

    /** Plans the cuts from the choices, then puts the user's ticks back. */
    void replan();

    /** Counts, summary, Apply's text and state, the list; then onCutsChanged. */
    void refreshSummary();

    /** A kind switch: forgets that kind's single ticks; the planner's own
        kinds (swearing, personal info, intro/outro) plan again, the others
        tick or untick their applicable cuts (switching on leaves the cuts
        that are off by default off). */
    void setKindOn (int kind, bool on);

    //==========================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    juce::String getTooltipForRow (int row) override;

    /** The key a single tick is remembered under: the kind and the start in
        hundredths of a second (rounded half away from zero). */
    static std::pair<int, int> tickKey (const autoedit::Cut& cut);

    /** The listened line: device, time, how the speakers were told apart,
        and, on a line of its own, the stages a missing helper left out. */
    static juce::String listenedText (const autoedit::Analysis& analysis);

private:
    /** The height the listened line needs at a width to show every word:
        as many lines as it wraps to, and never less than two. */
    int listenedHeight (int width);

    std::shared_ptr<const autoedit::Analysis> analysis;
    std::vector<autoedit::Cut> cuts;

    juce::Label summaryLabel, listenedLabel, noteLabel, levelLabel;
    juce::ComboBox levelBox, modeBox, breathsBox, swearingBox, personalBox, cleanUpBox;
    juce::ToggleButton kindToggles[autoedit::numCutKinds];
    std::map<std::pair<int, int>, bool> rememberedTicks;
    juce::ListBox cutList;
    juce::TextButton applyButton, closeButton { "Close" };
    bool stale = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoEditPanel)
};
