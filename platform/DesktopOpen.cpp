/*
 * Hands a non-empty path or address to xdg-open as a detached process, dropping the error text.
 */
#include "platform/DesktopOpen.h"

#include "platform/ChildProcessRunner.h"

namespace platform
{
bool openInDesktop (const juce::String& pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;

    juce::String error;
    return startDetachedProcess ({ "xdg-open", pathOrUrl }, error);
}
} // namespace platform
