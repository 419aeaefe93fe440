#pragma once

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#undef KeyPress
#undef None

#include <vector>

namespace keys_test
{
/** Key presses and clicks from the XTest extension for windows of the test
    process itself: the X server delivers them like a real keyboard's and
    mouse's, and the messages are pumped between the events so that the
    windows see each one as it comes, key releases included. */
class OwnWindowsInput
{
public:
    OwnWindowsInput() : display (XOpenDisplay (nullptr)) {}
    ~OwnWindowsInput()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isReady() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor) == True;
    }

    /** Whether the X server sends the keys to this component's window. */
    bool keysGoTo (juce::Component& c) const
    {
        auto* peer = c.getPeer();
        if (peer == nullptr)
            return false;
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return focused == (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    }

    /** A key pressed and let go, the way a hand does it, with the
        modifiers (XK_Control_L, XK_Alt_L, ...) held around it. */
    void press (KeySym symbol, std::vector<KeySym> modifiers = {})
    {
        for (auto m : modifiers)
            key (m, true);
        key (symbol, true);
        key (symbol, false);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            key (*m, false);
    }

    /** Whether the first component's window is stacked above the second's
        on the screen (the X server lists the top-level windows bottom to top). */
    bool isAbove (juce::Component& upper, juce::Component& lower) const
    {
        auto* a = upper.getPeer();
        auto* b = lower.getPeer();
        if (a == nullptr || b == nullptr)
            return false;
        const auto wa = (::Window) (juce::pointer_sized_uint) a->getNativeHandle();
        const auto wb = (::Window) (juce::pointer_sized_uint) b->getNativeHandle();

        ::Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, DefaultRootWindow (display), &rootOut, &parent, &children, &count) == 0)
            return false;
        int ia = -1, ib = -1;
        for (unsigned int i = 0; i < count; ++i)
        {
            if (children[i] == wa) ia = (int) i;
            if (children[i] == wb) ib = (int) i;
        }
        if (children != nullptr)
            XFree (children);
        return ia >= 0 && ib >= 0 && ia > ib;
    }

    /** Types plain text, one key per character (letters, digits, "/", "." and the like). */
    void type (const juce::String& text)
    {
        for (auto c : text)
        {
            const bool upper = juce::CharacterFunctions::isUpperCase (c);
            if (upper)
                key (XK_Shift_L, true);
            press (symbolFor (c));
            if (upper)
                key (XK_Shift_L, false);
        }
    }

    /** Gives the keyboard focus to the component's window, as a window
        manager does when the window above it goes. */
    void focusWindowOf (juce::Component& c)
    {
        if (auto* peer = c.getPeer())
        {
            XSetInputFocus (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), RevertToParent, CurrentTime);
            XSync (display, False);
        }
    }

    /** Types plain text at once, as a quick hand does, before the program
        has taken in any of it: the X server sends every key to the window
        that has the focus now. */
    void typeAhead (const juce::String& text)
    {
        for (auto c : text)
        {
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, symbolFor (c)), True, CurrentTime);
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, symbolFor (c)), False, CurrentTime);
        }
        XSync (display, False);
    }

    /** A left click at a point on the screen, sent before the program has
        taken in anything (see typeAhead). */
    void clickAhead (juce::Point<int> onScreen)
    {
        XTestFakeMotionEvent (display, -1, onScreen.x, onScreen.y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    /** A left click at a point on the screen. */
    void click (juce::Point<int> onScreen)
    {
        XTestFakeMotionEvent (display, -1, onScreen.x, onScreen.y, CurrentTime);
        settle();
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        settle();
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        settle();
        // Past the double-click time, so the next click is a click of its own.
        wavelot::test::pumpFor (450);
    }

private:
    static KeySym symbolFor (juce::juce_wchar c)
    {
        switch (c)
        {
            case '/': return XK_slash;
            case '.': return XK_period;
            case '-': return XK_minus;
            case '_': return XK_underscore;
            case ' ': return XK_space;
            default:  break;
        }
        char name[2] = { (char) juce::CharacterFunctions::toLowerCase (c), 0 };
        return XStringToKeysym (name);
    }

    void key (KeySym symbol, bool down)
    {
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, symbol), down ? True : False, CurrentTime);
        settle();
    }

    void settle()
    {
        XSync (display, False);
        wavelot::test::pumpFor (60);
    }

    Display* display = nullptr;
};
} // namespace keys_test
