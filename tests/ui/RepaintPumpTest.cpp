// What keeps an idle editor from waking up: windows are painted only while
// something in them changes, and the tooltips exist only while the mouse moves.
#include "ui/RepaintPump.h"
#include "ui/RestingTooltips.h"

#include "support/MessagePump.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using wavelot::test::pumpUntil;

namespace
{
struct CountingWindow : juce::Component
{
    CountingWindow()
    {
        setOpaque (true);
        setBounds (40, 40, 200, 120);
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }

    void show()
    {
        addToDesktop (0);
        setVisible (true);
    }

    int paints = 0;
};

/** Sends the window an Expose event for its top left corner from a
    connection of the test's own, as the X server does for a part that was
    uncovered. */
bool askForDrawing (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* display = XOpenDisplay (nullptr);
    if (peer == nullptr || display == nullptr)
        return false;

    XEvent event {};
    event.xexpose.type = Expose;
    event.xexpose.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    event.xexpose.width = 50;
    event.xexpose.height = 50;
    const bool sent = XSendEvent (display, event.xexpose.window, False, ExposureMask, &event) != 0;
    XFlush (display);
    XCloseDisplay (display);
    return sent;
}

TEST (RepaintPump, PaintsWhatChangesThenRestsAndLetsTheWindowsGo)
{
    wavelot::test::prepareTestDisplay();

    CountingWindow plain, buffered;
    buffered.setBufferedToImage (true);
    auto* ownImage = buffered.getCachedComponentImage();

    {
        RepaintPump pump;
        plain.show();
        buffered.show();
        pump.watchNewWindows();

        ASSERT_NE (plain.getCachedComponentImage(), nullptr) << "a window made after the pump is not watched";
        EXPECT_EQ (buffered.getCachedComponentImage(), ownImage) << "a window's own cached image was replaced";

        ASSERT_TRUE (pumpUntil ([&] { return plain.paints > 0; })) << "the first paint never came";

        // With nothing changing the pump stops ticking.
        EXPECT_TRUE (pumpUntil ([&] { return ! pump.isFlushing(); })) << "the pump never rests";

        // Each change (a whole repaint, a part, several in a row) reaches the
        // screen, and the pump rests again after it.
        const std::function<void()> changes[] = {
            [&] { plain.repaint(); },
            [&] { plain.repaint (10, 10, 20, 20); },
            [&] { for (int i = 0; i < 5; ++i) plain.repaint (i * 10, 0, 10, 10); },
        };
        for (const auto& change : changes)
        {
            const int before = plain.paints;
            change();
            EXPECT_TRUE (pump.isFlushing()) << "a repaint did not wake the pump";
            EXPECT_TRUE (pumpUntil ([&] { return plain.paints > before; })) << "a repaint never reached the screen";
            EXPECT_TRUE (pumpUntil ([&] { return ! pump.isFlushing(); })) << "the pump never rests";
        }
    }

    // Gone with the pump: the windows that outlive it paint as before.
    EXPECT_EQ (plain.getCachedComponentImage(), nullptr);
    EXPECT_EQ (buffered.getCachedComponentImage(), ownImage);
    const int before = plain.paints;
    plain.repaint();
    EXPECT_TRUE (pumpUntil ([&] { return plain.paints > before; }));
}

TEST (RepaintPump, WhatTheWindowSystemAsksForWakesThePump)
{
    wavelot::test::prepareTestDisplay();
    RepaintPump pump;
    ASSERT_TRUE (pump.hearsWindowSystem());
    ASSERT_TRUE (pumpUntil ([&] { return ! pump.isFlushing(); })) << "the pump never rests";

    // A new window that takes no focus (a menu, a list that drops down):
    // its first picture does not wait for the slowed window timer.
    CountingWindow below;
    below.show();
    EXPECT_TRUE (pumpUntil ([&] { return pump.isFlushing(); })) << "a new window did not wake the pump";
    EXPECT_TRUE (pumpUntil ([&] { return below.paints > 0; })) << "the new window was never painted";
    ASSERT_TRUE (pumpUntil ([&] { return ! pump.isFlushing(); })) << "the pump never rests";

    // The window system asks for a part of it again, as it does when a
    // menu or dialog over it closes on a desktop without compositing: the
    // pump flushes it rather than leave it to the slowed window timer.
    const int before = below.paints;
    ASSERT_TRUE (askForDrawing (below));
    EXPECT_TRUE (pumpUntil ([&] { return pump.isFlushing(); })) << "the window system's request did not wake the pump";
    EXPECT_TRUE (pumpUntil ([&] { return below.paints > before; })) << "the part asked for was never painted";
}

TEST (RepaintPump, ARepaintRightAfterAPaintDoesNotWaitForTheSlowedTimers)
{
    wavelot::test::prepareTestDisplay();
    RepaintPump pump;
    CountingWindow window;
    window.show();
    pump.watchNewWindows();
    ASSERT_TRUE (pumpUntil ([&] { return window.paints > 0; })) << "the first paint never came";
    ASSERT_TRUE (pumpUntil ([&] { return ! pump.isFlushing(); })) << "the pump never rests";

    // A window refuses a new paint until the window system reports the last
    // one shown. Anything that asks the window system a question (here where
    // the mouse is) can take that report in before the program's event loop
    // sees it; the next change must still reach the screen within a few of
    // the pump's ticks, not at the next tick of the slowed window timers.
    // Several rounds, since the slowed timer may come early by chance.
    for (int round = 0; round < 4; ++round)
    {
        int before = window.paints;
        window.repaint();
        ASSERT_TRUE (pumpUntil ([&] { return window.paints > before; })) << "a repaint never reached the screen";
        juce::ignoreUnused (juce::Desktop::getMousePosition());

        before = window.paints;
        const auto asked = juce::Time::getMillisecondCounter();
        window.repaint();
        ASSERT_TRUE (pumpUntil ([&] { return window.paints > before; })) << "the second repaint never reached the screen";
        EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 200u)
            << "round " << round << ": the repaint waited for the slowed window timer";
    }
}

/** A window with a one-menu bar, as the editor's main window has. */
struct MenuBarWindow : juce::Component, juce::MenuBarModel
{
    MenuBarWindow()
    {
        setOpaque (true);
        setBounds (60, 60, 300, 160);
        addAndMakeVisible (bar);
        bar.setBounds (0, 0, 300, 24);
    }

    ~MenuBarWindow() override { bar.setModel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    juce::StringArray getMenuBarNames() override { return { "File" }; }

    juce::PopupMenu getMenuForIndex (int, const juce::String&) override
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Open");
        return menu;
    }

    void menuItemSelected (int, int) override {}

    juce::MenuBarComponent bar { this };
};

TEST (RepaintPump, AClickTheXLibraryTookInWhileWaitingForAnAnswerIsHandled)
{
    wavelot::test::prepareTestDisplay();
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE (XTestQueryExtension (display, &event, &error, &major, &minor)) << "no XTest on the test display";

    {
        RepaintPump pump;
        MenuBarWindow window;
        window.addToDesktop (0);
        window.setVisible (true);
        pump.watchNewWindows();
        const auto title = window.bar.getChildComponent (0)->getScreenBounds().getCentre();

        // The mouse goes to the title and rests there until the pump rests too.
        XTestFakeMotionEvent (display, -1, title.x, title.y, CurrentTime);
        XSync (display, False);
        ASSERT_TRUE (pumpUntil ([&] { return window.bar.isMouseOver (true); })) << "the mouse never reached the title";
        ASSERT_TRUE (pumpUntil ([&] { return ! pump.isFlushing(); })) << "the pump never rests";

        // A click; before the program's event loop looks at its connection,
        // the program asks the X server where the mouse is (the tooltip
        // window does so eight times a second), and the X library takes the
        // click in with the answer.
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        juce::ignoreUnused (juce::Desktop::getMousePosition());

        // Nothing else happens on the display: the click must still open the menu.
        EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }))
            << "the click stayed in the X library's queue";
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    }
    XCloseDisplay (display);
}

TEST (RestingTooltips, TheTooltipWindowLivesOnlyWhileTheMouseMoves)
{
    wavelot::test::prepareTestDisplay();

    CountingWindow tree;
    tree.setBounds (0, 0, 400, 300);
    tree.show();
    RestingTooltips tooltips (tree, 300);
    ASSERT_TRUE (pumpUntil ([&] { return tree.paints > 0; })) << "the window never showed";

    // Started with the mouse still: nothing polls it.
    EXPECT_FALSE (tooltips.isWatching());

    // Movements as the window system hands them to the window.
    auto* peer = tree.getPeer();
    ASSERT_NE (peer, nullptr);
    for (const auto offset : { 0.0f, 7.0f, 14.0f })
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 100.0f + offset, 80.0f + offset },
                                {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        EXPECT_TRUE (tooltips.isWatching()) << "a movement over the tree made no tooltip window";

        // At rest again, the tooltip window goes.
        EXPECT_TRUE (pumpUntil ([&] { return ! tooltips.isWatching(); })) << "the tooltip window stayed at rest";
    }
}
} // namespace
