#pragma once

#include "document/AudioDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the "Undo History" window: the states of the open
    document, from the file as opened (row 0) through every undo step (rows 1
    to U, row U being the current state) to the undone steps that can be
    redone (dimmed). Clicking another row asks the owner to move there; the
    panel itself only reads step names and follows the document's change
    messages. The owner calls refresh() once the window is shown. */
class UndoHistory : public juce::Component,
                    public juce::ListBoxModel,
                    public juce::ChangeListener
{
public:
    explicit UndoHistory (AudioDocument& documentToShow);
    ~UndoHistory() override;

    /** Called with the row to move to when a row other than the current one is clicked. */
    std::function<void (int)> onJump;

    /** Reloads the step names, updates the list and selects the current row. */
    void refresh();

    /** The text a row shows. */
    juce::String getRowText (int row) const;

    /** The current state's row: the number of undo steps. */
    int getCurrentRow() const noexcept { return undoNames.size(); }

    juce::ListBox& getList() noexcept { return list; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    AudioDocument& document;
    juce::ListBox list;
    juce::StringArray undoNames, redoNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoHistory)
};
