#pragma once

#include "editview/UndoHistory.h"

#include <functional>
#include <memory>

/** The "Undo History" window: a floating window around the undo history
    panel of the live document. Its close button only hides it; the owner
    keeps it until the owner goes. */
class UndoHistoryWindow : public juce::DocumentWindow
{
public:
    /** Builds the window (hidden) around a new panel for the document; a
        click on a row other than the current one calls onJump with the row. */
    UndoHistoryWindow (AudioDocument& document, std::function<void (int)> onJump);
    ~UndoHistoryWindow() override;

    void closeButtonPressed() override;

    UndoHistory& getPanel() noexcept { return *panel; }

    /** Shows the window when hidden and hides it when shown; the first call
        builds it, 80 px below the top of the owner's window and ending 20 px
        inside its right edge. The shown window comes to the front without
        taking the keyboard focus. */
    static void toggle (std::unique_ptr<UndoHistoryWindow>& window, AudioDocument& document,
                        juce::Component& owner, std::function<void (int)> onJump);

private:
    UndoHistory* panel = nullptr;   // owned as the content component

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoHistoryWindow)
};
