#pragma once

#include <dlfcn.h>

namespace wavelot::test
{
/** Under a bare X server (xvfb-run starts no window manager) atoms such as
    "WM_PROTOCOLS" and "WM_STATE" do not exist yet, and the framework uses
    them on every new window by atoms it only looks up: the server answers
    with BadAtom and Xlib ends the process. Interning the atoms here first, on a
    connection kept open so the server never resets and forgets them, lets
    windows open. On a real desktop the window manager has made them long ago. */
inline void prepareBareXServerForWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Flush = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
    if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
        return;

    if (void* display = openDisplay (nullptr))
    {
        for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE", "WM_CHANGE_STATE" })
            internAtom (display, name, 0); // a round trip: the atom exists when it returns
        flush (display); // the connection stays open for the life of the process
    }
}
} // namespace wavelot::test
