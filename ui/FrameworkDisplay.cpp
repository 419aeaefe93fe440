// The framework declares its X window system only when asked to, with the X
// library's headers; this file is compiled on its own for that.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/FrameworkDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

void* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? static_cast<void*> (windowSystem->getDisplay()) : nullptr;
}
