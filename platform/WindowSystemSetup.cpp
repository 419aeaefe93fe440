#include "platform/WindowSystemSetup.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
/** Opens the display and creates the atoms; an empty text when that worked. */
std::string connect()
{
    const char* displayName = std::getenv ("DISPLAY");
    if (displayName == nullptr || *displayName == 0)
        return "DISPLAY is not set";

    const std::string cannotOpen = std::string ("the display \"") + displayName + "\" could not be opened";

    // Loaded the way the framework loads it, so the program needs no link
    // to the X library of its own.
    void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return cannotOpen + " (the X library libX11.so.6 is missing)";

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Flush = int (*) (void*);

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
    auto flush = reinterpret_cast<Flush> (dlsym (library, "XFlush"));

    if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
        return cannotOpen + " (the X library libX11.so.6 is unusable)";

    // A virtual server resets when its last client leaves and refuses
    // connections for that moment; try again for a little while.
    void* display = nullptr;
    for (int attempt = 0; attempt < 20 && display == nullptr; ++attempt)
    {
        display = openDisplay (nullptr);
        if (display == nullptr)
            usleep (50000);
    }

    if (display == nullptr)
        return cannotOpen;

    static const char* const names[] = {
        "WM_STATE", "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_ALLOWED_ACTIONS",
        "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
        "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"
    };

    for (auto* name : names)
        internAtom (display, name, 0);

    flush (display);
    return {};
}
} // namespace

bool platform::connectToDisplay (std::string& problem)
{
    static const std::string answer = connect();
    problem = answer;
    return answer.empty();
}
