#pragma once

#include "platform/WindowSystemSetup.h"

#include <dlfcn.h>

namespace wavelot::test
{
/** Gets the test's X display ready for windows: the window-manager atoms,
    and an X error handler that lets an error pass instead of ending the
    process. The program gets the framework's own handler, which does the
    same; a test process is no application, so the framework leaves Xlib's
    default there, and a late event for a window that was just destroyed
    (a progress window, a dialog) would end the test. */
inline void prepareTestDisplay()
{
    std::string noDisplay;
    platform::connectToDisplay (noDisplay);

    static bool installed = false;
    if (installed)
        return;
    installed = true;

    if (void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
    }
}
} // namespace wavelot::test
