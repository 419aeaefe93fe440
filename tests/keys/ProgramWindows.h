#pragma once

#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress
#undef None

#include <vector>

namespace keys_test
{
/** WM_NAME as the window system holds it (the editor writes UTF-8). */
inline juce::String windowTitle (Display* display, ::Window w)
{
    XTextProperty property {};
    juce::String text;
    if (XGetWMName (display, w, &property) != 0 && property.value != nullptr)
    {
        text = juce::String::fromUTF8 (reinterpret_cast<const char*> (property.value), (int) property.nitems);
        XFree (property.value);
    }
    return text;
}

/** The top-level windows another program (the editor under test) shows on
    the test's X display, told apart from every other window by the process
    id the framework writes on each (_NET_WM_PID); and what a window manager
    does to them, for a bare display that has none. */
class ProgramWindows
{
public:
    ProgramWindows() : display (XOpenDisplay (nullptr)) {}
    ~ProgramWindows()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const noexcept    { return display != nullptr; }

    /** The program's top-level windows, mapped or not. */
    std::vector<::Window> windowsOf (int pid) const
    {
        std::vector<::Window> result;
        ::Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, DefaultRootWindow (display), &rootOut, &parent, &children, &count) == 0)
            return result;
        for (unsigned int i = 0; i < count; ++i)
            if (processOf (children[i]) == pid)
                result.push_back (children[i]);
        if (children != nullptr)
            XFree (children);
        return result;
    }

    /** The program's viewable window with exactly this title; 0 when none. */
    ::Window shownWindow (int pid, const juce::String& title) const
    {
        for (auto w : windowsOf (pid))
            if (isViewable (w) && titleOf (w) == title)
                return w;
        return 0;
    }

    /** The program's window whose title is or ends with " - Wavelot" or is
        "Wavelot": its main window, viewable or not; 0 when none. */
    ::Window mainWindow (int pid) const
    {
        for (auto w : windowsOf (pid))
        {
            const auto title = titleOf (w);
            if (title == "Wavelot" || title.endsWith (" - Wavelot"))
                return w;
        }
        return 0;
    }

    bool isViewable (::Window w) const
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    juce::String titleOf (::Window w) const    { return windowTitle (display, w); }

    bool hasKeyboardFocus (::Window w) const
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return focused == w;
    }

    /** Minimises the window as a window manager does when the user asks it
        to: the window is unmapped and its WM_STATE says iconic. */
    void minimise (::Window w)
    {
        const auto state = XInternAtom (display, "WM_STATE", False);
        const long value[2] = { IconicState, 0 };
        XChangeProperty (display, w, state, state, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (value), 2);
        XUnmapWindow (display, w);
        XSync (display, False);
    }

private:
    int processOf (::Window w) const
    {
        const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);
        if (pidAtom == 0)
            return -1;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        int pid = -1;
        if (XGetWindowProperty (display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
            && data != nullptr)
        {
            if (items == 1 && format == 32)
                pid = (int) *reinterpret_cast<const unsigned long*> (data);
            XFree (data);
        }
        return pid;
    }

    Display* display = nullptr;
};
} // namespace keys_test
