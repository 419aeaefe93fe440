#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Launches an asynchronous modal dialog whose content keeps the size it was
    given. The framework's dialog sizes itself around the content before it
    switches to the native title bar, so without this the content is
    stretched by the size of the framework's own title bar and border. */
juce::DialogWindow* launchFittedDialog (juce::DialogWindow::LaunchOptions& options);
