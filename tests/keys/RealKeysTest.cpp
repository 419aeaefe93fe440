// Starts the real editor on the test's X display and types at it the way a
// user does: key presses and clicks from the XTest extension, which the X
// server delivers like those of a real keyboard and mouse. The effects are
// read back from what the editor shows: the window title's modified mark
// (an added cue sets it, undo back to the opened file clears it) and the
// waveform's pixels (a zoom redraws them).
#include "support/Scratch.h"
#include "app/MainLayout.h"
#include "document/TempFolder.h"
#include "editview/TransportPanel.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include "tests/keys/ProgramWindows.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#ifndef WAVELOT_PROGRAM
 #error "WAVELOT_PROGRAM names the editor under test"
#endif

using namespace wavelot::test;

namespace
{
/** Waits for a condition, checking every 20 ms; false when it never held. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return condition();
}

juce::File writeTestWav (const juce::File& folder)
{
    const auto file = folder.getChildFile ("keys.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();

    // Two seconds of a tone whose level rises, so each zoom step looks different.
    juce::AudioBuffer<float> buffer (1, 88200);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) i / 88200.0f * std::sin ((float) i * 0.031f));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

/** The test's own connection to the X server, and the editor's window on it. */
class Screen
{
public:
    Screen() : display (XOpenDisplay (nullptr)) {}
    ~Screen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    bool hasXTest() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension (display, &event, &error, &major, &minor) == True;
    }

    /** The viewable top-level window whose title ends with " - Wavelot". */
    bool findEditorWindow()
    {
        window = 0;
        ::Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, DefaultRootWindow (display), &rootOut, &parent, &children, &count) == 0)
            return false;

        for (unsigned int i = 0; i < count && window == 0; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable
                && titleOf (children[i]).endsWith (" - Wavelot"))
                window = children[i];
        }

        if (children != nullptr)
            XFree (children);
        return window != 0;
    }

    juce::String title() const { return window != 0 ? titleOf (window) : juce::String(); }

    /** Whether a viewable top-level window has exactly this title. */
    bool showsWindowTitled (const juce::String& wanted) const
    {
        ::Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        bool found = false;
        if (XQueryTree (display, DefaultRootWindow (display), &rootOut, &parent, &children, &count) == 0)
            return false;
        for (unsigned int i = 0; i < count && ! found; ++i)
        {
            XWindowAttributes attributes;
            found = XGetWindowAttributes (display, children[i], &attributes) != 0
                    && attributes.map_state == IsViewable && titleOf (children[i]) == wanted;
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    bool editorHasKeyboardFocus() const
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return focused == window;
    }

    /** The window's area on the screen. */
    juce::Rectangle<int> windowArea() const
    {
        XWindowAttributes attributes;
        XGetWindowAttributes (display, window, &attributes);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }

    /** A key pressed as a hand presses it: the modifiers held a moment
        before the key goes down, the key held a moment before it comes up. */
    void press (KeySym symbol, std::vector<KeySym> modifiers = {})
    {
        for (auto m : modifiers)
            key (m, true);
        pause();
        key (symbol, true);
        pause();
        key (symbol, false);
        pause();
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            key (*m, false);
        XSync (display, False);
    }

    /** A left click at a point of the window. */
    void click (juce::Point<int> inWindow)
    {
        const auto area = windowArea();
        XTestFakeMotionEvent (display, -1, area.getX() + inWindow.x, area.getY() + inWindow.y, CurrentTime);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (60));
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        // Past the double-click time, so the next click is a click of its own.
        std::this_thread::sleep_for (std::chrono::milliseconds (450));
    }

    /** The pixels of an area of the window, as the screen shows them. */
    std::vector<unsigned long> pixels (juce::Rectangle<int> inWindow) const
    {
        std::vector<unsigned long> result;
        auto* image = XGetImage (display, window, inWindow.getX(), inWindow.getY(),
                                 (unsigned int) inWindow.getWidth(), (unsigned int) inWindow.getHeight(),
                                 AllPlanes, ZPixmap);
        if (image == nullptr)
            return result;
        for (int y = 0; y < inWindow.getHeight(); ++y)
            for (int x = 0; x < inWindow.getWidth(); ++x)
                result.push_back (XGetPixel (image, x, y));
        XDestroyImage (image);
        return result;
    }

private:
    void pause()
    {
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (40));
    }

    void key (KeySym symbol, bool down)
    {
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, symbol), down ? True : False, CurrentTime);
    }

    juce::String titleOf (::Window w) const    { return keys_test::windowTitle (display, w); }

    Display* display = nullptr;
    ::Window window = 0;
};

/** The editor, started on a file in a work folder of its own and stopped
    again at the end of the test. With ownTempFolder false it finds its temp
    audio folder as a user's editor does, from the settings. */
class RunningEditor
{
public:
    explicit RunningEditor (const juce::File& file, bool ownTempFolder = true)
        : RunningEditor (file.getFullPathName(), ownTempFolder)
    {
    }

    /** Started with the argument as typed (a path relative to the current folder, say). */
    explicit RunningEditor (const juce::String& argument, bool ownTempFolder = true)
        : temp (makeScratchSubfolder ("editor-temp")),
          env ("WAVELOT_TEMP_DIR", ownTempFolder ? temp.getFullPathName() : juce::String())
    {
        started = process.start (juce::StringArray { WAVELOT_PROGRAM, argument }, 0);
    }

    ~RunningEditor()
    {
        if (process.isRunning())
            process.kill();
        temp.deleteRecursively();
    }

    bool started = false;
    juce::ChildProcess process;

private:
    juce::File temp;
    ScopedEnv env;
};

constexpr int waitMs = 10000;

/** Waits for a line in the log of an editor this test started. */
bool waitForLogLine (const juce::String& line)
{
    return waitFor ([&]
    {
        for (const auto& log : scratchFolder().findChildFiles (juce::File::findFiles, true, "Wavelot_*.log"))
            if (log.loadFileAsString().contains (line))
                return true;
        return false;
    }, waitMs);
}

class RealKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (screen.isOpen()) << "no X display (run under xvfb-run)";
        ASSERT_TRUE (screen.hasXTest()) << "the X server lacks the XTest extension";

        file = writeTestWav (makeScratchSubfolder ("keys"));
        ASSERT_TRUE (file.existsAsFile());

        editor = std::make_unique<RunningEditor> (file);
        ASSERT_TRUE (editor->started);

        ASSERT_TRUE (waitFor ([this] { return screen.findEditorWindow() && screen.title() == savedTitle(); }, 20000))
            << "the editor never showed keys.wav; title: " << screen.title();

        // A new user types at once: the editor must have taken the keyboard
        // focus by itself, without a click.
        ASSERT_TRUE (waitFor ([this] { return screen.editorHasKeyboardFocus(); }, waitMs))
            << "the editor window never took the keyboard focus";

        const auto area = screen.windowArea();
        layout = MainLayout::compute (area.getWidth(), area.getHeight(), false);
    }

    void TearDown() override
    {
        if (editor == nullptr || ! editor->process.isRunning())
            return;

        // Ctrl+Q on an unchanged file quits at once, with no question.
        screen.press (XK_q, { XK_Control_L });
        EXPECT_TRUE (editor->process.waitForProcessToFinish (waitMs)) << "Ctrl+Q did not quit the editor";
    }

    juce::String savedTitle() const    { return "keys.wav - Wavelot"; }
    juce::String modifiedTitle() const { return "*keys.wav - Wavelot"; }

    bool titleBecomes (const juce::String& expected)
    {
        return waitFor ([&] { return screen.title() == expected; }, waitMs);
    }

    /** F8 adds a cue (the title gets the modified mark), Ctrl+Z takes it back
        (the mark goes, since that is the file as opened). */
    void expectCueAndUndoWork (const std::string& after)
    {
        screen.press (XK_F8);
        EXPECT_TRUE (titleBecomes (modifiedTitle())) << "F8 after " << after << " added no cue; title: " << screen.title();
        screen.press (XK_z, { XK_Control_L });
        EXPECT_TRUE (titleBecomes (savedTitle())) << "Ctrl+Z after " << after << " did not undo; title: " << screen.title();
    }

    Screen screen;
    juce::File file;
    std::unique_ptr<RunningEditor> editor;
    MainLayout layout;
};

TEST_F (RealKeys, KeysWorkFromTheFirstMomentWithoutAClick)
{
    const auto waveform = layout.waveformView.reduced (4);

    // The picture settles first (the first paints come while the file opens).
    std::vector<unsigned long> before;
    ASSERT_TRUE (waitFor ([&]
    {
        auto now = screen.pixels (waveform);
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        before = screen.pixels (waveform);
        return ! before.empty() && now == before;
    }, waitMs)) << "the waveform never stopped changing";

    screen.press (XK_equal);
    EXPECT_TRUE (waitFor ([&] { return screen.pixels (waveform) != before; }, waitMs)) << "'=' did not zoom in";

    expectCueAndUndoWork ("start-up");
}

TEST_F (RealKeys, KeysWorkAfterAClickAnywhereInTheWindow)
{
    TransportPanel panel;
    panel.setSize (layout.transportPanel.getWidth(), layout.transportPanel.getHeight());
    const auto transportOrigin = layout.transportPanel.getPosition();

    const auto between = juce::Rectangle<int>::leftTopRightBottom (layout.editViewButton.getRight(), layout.editViewButton.getY(),
                                                                   layout.multitrackViewButton.getX(),
                                                                   layout.multitrackViewButton.getBottom());
    ASSERT_GT (between.getWidth(), 0);

    struct Place { const char* name; juce::Point<int> point; };
    const Place places[] = {
        { "a click on the waveform", layout.waveformView.getCentre() },
        { "a click on the overview bar", layout.overviewBar.getCentre() },
        { "a click on the clock", transportOrigin + panel.getClockArea().getCentre() },
        { "a click on the status line", transportOrigin + panel.getStatusArea().getCentre() },
        { "a click on the level meter", transportOrigin + juce::Point<int> (layout.transportPanel.getWidth() / 2, 10) },
        { "a click on the file list's row", layout.fileList.getTopLeft() + juce::Point<int> (60, 18) },
        { "a click on the empty file list", layout.fileList.getCentre() },
        { "a click on the strip between the tool buttons", between.getCentre() },
        { "a click on the Edit View button", layout.editViewButton.getCentre() },
    };

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.name);
        screen.click (place.point);
        ASSERT_EQ (screen.title(), savedTitle()) << place.name << " changed the file";
        expectCueAndUndoWork (place.name);
    }
}
// A file named on the command line that is not there is reported, on the
// screen and in the log, rather than ignored.
TEST (RealStart, AMissingFileOnTheCommandLineIsReported)
{
    Screen screen;
    ASSERT_TRUE (screen.isOpen()) << "no X display (run under xvfb-run)";

    const auto missing = makeScratchSubfolder ("missing").getChildFile ("gone away.wav");
    RunningEditor editor (missing);
    ASSERT_TRUE (editor.started);

    EXPECT_TRUE (waitFor ([&] { return screen.showsWindowTitled ("Open"); }, 20000)) << "no message box";

    EXPECT_TRUE (waitForLogLine ("Open failed: " + missing.getFullPathName() + ": could not be found")) << "no log line";
}

// A file named from a terminal's working folder, as "Wavelot show.wav",
// opens; one that is not there there is reported by its whole path.
TEST (RealStart, AFileNamedRelativeToTheWorkingFolderOpens)
{
    Screen screen;
    ASSERT_TRUE (screen.isOpen()) << "no X display (run under xvfb-run)";

    const auto work = makeScratchSubfolder ("work");
    ASSERT_TRUE (writeTestWav (work).existsAsFile());
    ASSERT_TRUE (work.setAsCurrentWorkingDirectory());

    RunningEditor editor (juce::String ("keys.wav"));
    ASSERT_TRUE (editor.started);
    EXPECT_TRUE (waitFor ([&] { return screen.findEditorWindow() && screen.title() == "keys.wav - Wavelot"; }, 20000))
        << "the editor never showed keys.wav; title: " << screen.title();
}

TEST (RealStart, AMissingFileNamedRelativeToTheWorkingFolderIsReported)
{
    Screen screen;
    ASSERT_TRUE (screen.isOpen()) << "no X display (run under xvfb-run)";

    const auto work = makeScratchSubfolder ("work");
    ASSERT_TRUE (work.setAsCurrentWorkingDirectory());

    RunningEditor editor (juce::String ("gone away.wav"));
    ASSERT_TRUE (editor.started);
    EXPECT_TRUE (waitFor ([&] { return screen.showsWindowTitled ("Open"); }, 20000)) << "no message box";
    EXPECT_TRUE (waitForLogLine ("Open failed: " + work.getChildFile ("gone away.wav").getFullPathName()
                                 + ": could not be found")) << "no log line";
}

// A chosen temp audio folder that is refused is said in a box that a file
// opened at start-up does not take away.
TEST (RealStart, ARefusedTempFolderStaysInSightWhenAFileOpensAtStartUp)
{
    Screen screen;
    ASSERT_TRUE (screen.isOpen()) << "no X display (run under xvfb-run)";

    const auto file = writeTestWav (makeScratchSubfolder ("keys"));
    ASSERT_TRUE (file.existsAsFile());

    // Its "Wavelot Temp" is one other users may write to.
    const auto chosen = makeScratchSubfolder ("shared drive");
    const auto shared = chosen.getChildFile ("Wavelot Temp");
    ASSERT_TRUE (shared.createDirectory());
    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 0777), 0);
    setChosenTempFolder (chosen);

    RunningEditor editor (file, false);
    ASSERT_TRUE (editor.started);
    ASSERT_TRUE (waitFor ([&] { return screen.findEditorWindow() && screen.title() == "keys.wav - Wavelot"; }, 20000))
        << "the editor never showed keys.wav; title: " << screen.title();
    EXPECT_TRUE (waitFor ([&] { return screen.showsWindowTitled ("Temp audio folder"); }, waitMs))
        << "the refused folder is not in sight once the file has opened";

    // Stopped, the editor leaves its stores in the default folder it used.
    editor.process.kill();
    EXPECT_TRUE (editor.process.waitForProcessToFinish (waitMs));
    defaultTempFolder().deleteRecursively();
}
} // namespace
