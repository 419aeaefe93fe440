/*
 * Wraps the undo history panel in a floating window that is built on the first toggle and from
 * then on only shown or hidden. The caller's unique_ptr holds the window between calls, so its
 * position and panel survive closing.
 */
#include "app/UndoHistoryWindow.h"

#include "ui/Palette.h"

UndoHistoryWindow::UndoHistoryWindow (AudioDocument& document, std::function<void (int)> onJump)
    : juce::DocumentWindow ("Undo History", Palette::window, juce::DocumentWindow::closeButton, true)
{
    auto content = std::make_unique<UndoHistory> (document);
    content->onJump = std::move (onJump);
    // The plain pointer is taken before release() hands the panel to the window, which deletes it.
    panel = content.get();

    setUsingNativeTitleBar (true);
    setContentOwned (content.release(), true);
    setResizable (true, false);
    setAlwaysOnTop (true);
}

UndoHistoryWindow::~UndoHistoryWindow()
{
    clearContentComponent();
}

void UndoHistoryWindow::closeButtonPressed()
{
    setVisible (false);
}

void UndoHistoryWindow::toggle (std::unique_ptr<UndoHistoryWindow>& window, AudioDocument& document,
                                juce::Component& owner, std::function<void (int)> onJump)
{
    // Later calls ignore document and onJump, as the window keeps those it was built with.
    if (window == nullptr)
    {
        window = std::make_unique<UndoHistoryWindow> (document, std::move (onJump));

        auto* top = owner.getTopLevelComponent();
        const auto area = top->getScreenBounds();
        // An owner at x 100, y 50 and 1200 wide puts the window at 980, 130.
        window->setTopLeftPosition (area.getX() + area.getWidth() - 320, area.getY() + 80);
        window->getPanel().refresh();
    }

    window->setVisible (! window->isVisible());

    if (window->isVisible())
        window->toFront (false);
}
