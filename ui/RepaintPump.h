#pragma once

#include "platform/WindowExposure.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints the windows only while something in them changes.

    On Linux the framework gives every window a timer at the display's
    refresh rate (100 Hz where the display names none, as under Xvfb) that
    hands the window's pending repaints to the window system. It runs for as
    long as the window exists, changed or not, and its wake-ups were most of
    what an idle editor cost.

    The pump slows those window timers to one tick a second (by the
    refresh rate the windows read from the display list when they are made
    or moved) and flushes the windows itself, at the display's rate, only
    while repaints are being asked for: it watches every window's repaints
    through a stand-in cached image on the window's top component, and keeps
    flushing for a second after the last one. Make it before the first
    window; it watches the windows made later from its own ticks and from
    every keyboard focus change (a new window takes the focus).

    What the window system asks for by itself (a new window mapped, a part
    uncovered when a menu or dialog closes on a desktop without compositing)
    never passes the windows' top components; the pump hears of it from the
    window system directly and flushes then too, so that nothing waits for
    the slowed window timers or the next mouse movement.

    A window refuses to paint while the window system has not reported its
    last paint shown, and that report can be left in the framework's queue
    for the slowed window timer to find; on each of its ticks the pump wakes
    the framework's event loop to handle it. Input can be left in that queue
    the same way whenever the program asks the window system a question
    (the tooltip window asks where the mouse is eight times a second); the
    pump has the event loop handle it once the message thread is free, at
    rest too, so that a click never waits for the next mouse movement. */
class RepaintPump : private juce::Timer,
                    private juce::FocusChangeListener
{
public:
    RepaintPump();
    ~RepaintPump() override;

    /** The rate the windows' own timers run at while the pump is there. */
    static constexpr int restingHz = 1;

    /** Watches the windows on the desktop that are not watched yet, and
        slows the window timers again after the display list was refreshed. */
    void watchNewWindows();

    /** Whether the pump is flushing now (it rests once nothing changes). */
    bool isFlushing() const { return isTimerRunning(); }

    /** Whether the pump hears the window system's own drawing requests. */
    bool hearsWindowSystem() const noexcept { return exposure.isOpen(); }

private:
    class Watch;

    void kick();
    void timerCallback() override;
    void globalFocusChanged (juce::Component*) override;
    void slowDisplays();

    platform::WindowExposure exposure { [this] { kick(); } };

    static RepaintPump* current;
    int flushingHz = 100;
    int quietTicks = 0;

    JUCE_DECLARE_NON_COPYABLE (RepaintPump)
};
