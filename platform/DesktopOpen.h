#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Asks the desktop to open a folder, file or web address with its default
    program (xdg-open). The text is passed as one argument, never through a
    shell, so characters such as $ or ` in it are never run. Returns false
    when the opener could not be started; does not wait for it. */
bool openInDesktop (const juce::String& pathOrUrl);
} // namespace platform
