#pragma once

#include "app/CommandLineFiles.h"
#include "app/StartupSwitches.h"
#include "app/MainComponent.h"
#include "ui/KeyFocus.h"
#include "ui/RepaintPump.h"
#include "ui/WavelotLook.h"
#include "platform/InstanceChannel.h"
#include "services/ProductInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Where the main window goes on a display work area and how small it may
    get: as large as the content asks for but inside the work area, 40 px
    below its top edge and centred in what remains. */
struct MainWindowPlacement
{
    juce::Rectangle<int> bounds;
    int minimumWidth = 720, minimumHeight = 420;

    static MainWindowPlacement compute (juce::Rectangle<int> workArea, int width, int height);
};

/** The editor's application object: it decides at start-up between a
    command-line test run on a headless main component and the normal start
    with the main window, hands a second start's file to the running editor,
    and quits in order. */
class WavelotApplication : public juce::JUCEApplication
{
public:
    /** Starts as the command line asks (none: the editor alone). */
    explicit WavelotApplication (startup::CommandLine commandLine = {});
    ~WavelotApplication() override;

    const juce::String getApplicationName() override      { return "Wavelot"; }
    const juce::String getApplicationVersion() override   { return versionNumber(); }

    /** The framework's single-instance check does nothing on Linux; ours is
        the Unix-socket hand-over in initialise. */
    bool moreThanOneInstanceAllowed() override            { return true; }

    /** Starts as the command line given at construction asks; the
        framework's joined parameter string is not read. */
    void initialise (const juce::String& parameters) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& parameters) override;

    /** The main window: owns the main component as its content. */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& title);
        ~MainWindow() override;
        void closeButtonPressed() override;
        void activeWindowStatusChanged() override;

        MainComponent* const mainComponent;

    private:
        std::unique_ptr<keyfocus::ClickFocus> clickFocus;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    WavelotLook lookAndFeel;
    std::unique_ptr<MainWindow> mainWindow;

private:
    /** Hands the names to an editor that already runs; true when it took
        them. */
    bool handOverToRunningInstance (const juce::StringArray& names);
    void runTestSwitch();
    void useFixedPalette (bool dark);
    void startNormally (const juce::StringArray& names);
    void logDisplays() const;

    /** Opens the file the names give and says in a box what was not opened
        (the log already has it). A file a second start handed over waits
        for the questions up in the window (MainComponent::openHandedFile). */
    void openNamedFiles (const startup::NamedFiles& named, bool handedOver);

    /** Shows the main window, minimised or behind others, in front with the
        keyboard focus. */
    void bringMainWindowForward();

    const startup::CommandLine commandLine;
    std::unique_ptr<platform::InstanceListener> instanceListener;
    juce::String handOverProblem;
    std::unique_ptr<RepaintPump> repaintPump; // before any window is made
    bool quitWaitsForJobs = false;

    JUCE_DECLARE_NON_COPYABLE (WavelotApplication)
};
