#include "app/WavelotApplication.h"

#include "ui/Palette.h"
#include "app/SelfTests.h"
#include "app/StartupSwitches.h"
#include "ui/Theme.h"
#include "services/AppFolders.h"
#include "services/CheckLine.h"
#include "services/CrashHandler.h"
#include "services/Logging.h"

#include <cstdio>

MainWindowPlacement MainWindowPlacement::compute (juce::Rectangle<int> area, int width, int height)
{
    MainWindowPlacement placement;
    const int w = juce::jmin (width, area.getWidth());
    const int usable = juce::jmax (area.getHeight() - 40, 0);
    const int h = juce::jmin (height, usable);

    placement.minimumWidth = juce::jmin (720, w);
    placement.minimumHeight = juce::jmin (420, h);
    placement.bounds = { area.getX() + (area.getWidth() - w) / 2, area.getY() + 40 + (usable - h) / 2, w, h };
    return placement;
}

//==============================================================================
WavelotApplication::MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title, Palette::window, juce::DocumentWindow::allButtons, true),
      mainComponent (new MainComponent (false))
{
    setUsingNativeTitleBar (true);
    setContentOwned (mainComponent, true);
    setResizable (true, true);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto placement = MainWindowPlacement::compute (display->userArea, getWidth(), getHeight());
        setResizeLimits (placement.minimumWidth, placement.minimumHeight, 10000, 10000);
        setBounds (placement.bounds);
    }
    else
    {
        setResizeLimits (720, 420, 10000, 10000);
        centreWithSize (getWidth(), getHeight());
    }

    setVisible (true);
    mainComponent->grabKeyboardFocus();
    mainComponent->updateTitle();
}

void WavelotApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

//==============================================================================
WavelotApplication::WavelotApplication() = default;

WavelotApplication::~WavelotApplication()
{
    mainWindow.reset();
}

bool WavelotApplication::handOverToRunningInstance (const juce::String& parameters)
{
    // The running editor opens the file; this start ends without a trace.
    return platform::sendToRunningInstance (dataFolder(), startup::unquote (parameters.trim()));
}

void WavelotApplication::initialise (const juce::String& parameters)
{
    // Only the explicit test switches may run beside an open editor: a
    // second editor would share, and delete, the first one's recovery and
    // store files.
    if (! startup::isTestRun (parameters) && handOverToRunningInstance (parameters))
    {
        quit();
        return;
    }

    startLogging (parameters);

    if (startup::isTestRun (parameters))
        runTestSwitch (parameters);
    else
        startNormally (parameters);
}

void WavelotApplication::useFixedPalette (bool dark)
{
    setPalette (dark);
    lookAndFeel.applyColours();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

void WavelotApplication::runTestSwitch (const juce::String& parameters)
{
    const auto which = startup::findSwitch (parameters);

    if (which == startup::Switch::crashLogTest)
    {
        disableLetCrashThrough();
        juce::Logger::writeToLog ("Crash log test: crashing on purpose");
        crashOnPurpose();
        return;
    }

    int result = 1;

    if (which == startup::Switch::selfTest)
    {
        useFixedPalette (false);
        const auto path = startup::unquote (startup::textAfter (parameters, which));
        const auto testFile = path.isEmpty() ? juce::File()
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
        MainComponent mainComponent (true);
        result = runSelfTests (mainComponent, testFile);
    }
    else
    {
        // The crash, recovery, guide-shot and Auto Edit runs come with
        // their own parts of the program.
        const auto text = startup::switchText (which) + " is not available in this build";
        std::fprintf (stderr, "%s\n", text.toRawUTF8());
        juce::Logger::writeToLog (text);
    }

    std::fflush (stdout);
    setApplicationReturnValue (exitCodeForFailures (result));
    quit();
}

void WavelotApplication::startNormally (const juce::String& parameters)
{
    instanceListener = std::make_unique<platform::InstanceListener> (
        dataFolder(), [this] (const juce::String& path) { anotherInstanceStarted (path); });

    if (! instanceListener->isListening())
    {
        // Another editor started at the same moment and won the socket.
        if (instanceListener->getError() == "Another instance is running" && handOverToRunningInstance (parameters))
        {
            instanceListener.reset();
            quit();
            return;
        }

        juce::Logger::writeToLog ("Second starts cannot hand their files over: " + instanceListener->getError());
    }

    setPalette (isDarkTheme (readThemeSetting()));
    lookAndFeel.applyColours();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    logDisplays();

    const auto file = startup::fileToOpen (parameters);
    if (file != juce::File())
        mainWindow->mainComponent->openFile (file, nullptr);
}

void WavelotApplication::logDisplays() const
{
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        const auto area = display.totalArea;
        juce::Logger::writeToLog ("Display: " + juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                                  + " at " + juce::String (juce::roundToInt (display.scale * 100.0)) + "%"
                                  + (display.isMain ? " (main)" : ""));
    }
}

void WavelotApplication::systemRequestedQuit()
{
    // A quit or a window close while a job runs waits for the job to return
    // (its Cancel button stays available); then the quit goes on.
    if (BackgroundTask::getNumRunning() > 0)
    {
        if (! quitWaitsForJobs)
        {
            quitWaitsForJobs = true;
            BackgroundTask::whenIdle ([this]
            {
                quitWaitsForJobs = false;
                systemRequestedQuit();
            });
        }
        return;
    }

    // Every changed file, then the session, is asked about; only the end of
    // that chain quits. Cancel anywhere drops it and the editor keeps running.
    if (mainWindow != nullptr && mainWindow->mainComponent != nullptr)
    {
        mainWindow->mainComponent->askToSaveAll ([] { quit(); });
        return;
    }

    quit();
}

void WavelotApplication::anotherInstanceStarted (const juce::String& parameters)
{
    const auto file = startup::fileToOpen (parameters);

    if (mainWindow != nullptr && file != juce::File())
        mainWindow->mainComponent->openFile (file, nullptr);
}

void WavelotApplication::shutdown()
{
    mainWindow.reset();
    instanceListener.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    stopLogging();
}
