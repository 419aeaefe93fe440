/*
 * Launches a dialog, then sets it back to the content's own size and centres it again, since the
 * resize changes its bounds.
 */
#include "ui/FittedDialog.h"

juce::DialogWindow* launchFittedDialog (juce::DialogWindow::LaunchOptions& options)
{
    // Read before the launch, which can take the content out of the options and resize it.
    auto* content = options.content.get();
    const int width = content != nullptr ? content->getWidth() : 0;
    const int height = content != nullptr ? content->getHeight() : 0;
    auto* centreAround = options.componentToCentreAround;

    auto* window = options.launchAsync();
    if (window != nullptr && content != nullptr)
    {
        window->setContentComponentSize (width, height);
        window->centreAroundComponent (centreAround, window->getWidth(), window->getHeight());
    }
    return window;
}
