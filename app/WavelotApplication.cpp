#include "app/WavelotApplication.h"

#include "app/AutoEditTest.h"
#include "app/BackgroundTask.h"
#include "app/CrashTests.h"
#include "app/GuideShots.h"
#include "app/FilesController.h"
#include "app/MainCommands.h"
#include "ui/Palette.h"
#include "app/SelfTestTarget.h"
#include "app/SelfTests.h"
#include "app/StartupSwitches.h"
#include "ui/Theme.h"
#include "services/AppFolders.h"
#include "services/CheckLine.h"
#include "services/CrashHandler.h"
#include "services/Logging.h"

#include <clocale>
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

    // Key presses go to the focused component and up through its parents to
    // this window; listening here makes the command keys work wherever the
    // focus is inside the window, and when nothing in it has the focus.
    addKeyListener (mainComponent->getCommands().getCommandManager().getKeyMappings());
    clickFocus = std::make_unique<keyfocus::ClickFocus> (*mainComponent, *mainComponent);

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
    keyfocus::grabWhenShown (*mainComponent);
    mainComponent->updateTitle();
}

WavelotApplication::MainWindow::~MainWindow()
{
    clickFocus.reset();
    removeKeyListener (mainComponent->getCommands().getCommandManager().getKeyMappings());
}

void WavelotApplication::MainWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();

    // Coming back to the window (from a dialog or another program) with the
    // focus nowhere inside it: the main component takes it again.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (isActiveWindow() && (focused == nullptr || ! isParentOf (focused)))
        mainComponent->grabKeyboardFocus();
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
    // A relative path is this start's, so it goes over resolved.
    const auto file = startup::commandLineFile (parameters);
    return platform::sendToRunningInstance (dataFolder(), file == juce::File() ? juce::String() : file.getFullPathName());
}

void WavelotApplication::initialise (const juce::String& parameters)
{
    // The framework's character tests follow the C library's character
    // locale, which starts as "C", where an accented letter is no letter.
    // Only the character classes change: numbers keep their "." everywhere.
    std::setlocale (LC_CTYPE, "C.UTF-8");

    // Only the explicit test switches may run beside an open editor: a
    // second editor would share, and delete, the first one's recovery and
    // store files.
    if (! startup::isTestRun (parameters) && handOverToRunningInstance (parameters))
    {
        quit();
        return;
    }

    // The crash and recovery runs work on the recovery files and the temp
    // audio folder; they refuse to start on a user's own.
    const auto which = startup::findSwitch (parameters);
    if ((which == startup::Switch::crashTest || which == startup::Switch::recoverTest)
        && wavelot::detail::environmentValue ("WAVELOT_TEMP_DIR").isEmpty())
    {
        const auto text = scratchFolderNeededText (startup::switchText (which)) + "\n";
        std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stdout);
        std::fflush (stdout);
        setApplicationReturnValue (1);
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
        result = runSelfTests (mainComponent.selfTestTarget(), testFile);
    }
    else if (which == startup::Switch::crashTest)
    {
        const auto path = startup::unquote (startup::textAfter (parameters, which));
        MainComponent mainComponent (true);
        result = runCrashTest (mainComponent.selfTestTarget(),
                               path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path));
    }
    else if (which == startup::Switch::recoverTest)
    {
        juce::int64 length = 0;
        float sample = 0.0f;
        startup::readRecoverTestNumbers (startup::textAfter (parameters, which), length, sample);
        MainComponent mainComponent (true);
        result = runRecoveryTest (mainComponent.selfTestTarget(), length, sample);
    }
    else if (which == startup::Switch::autoEditTest)
    {
        // A picture of the review is taken in the dark theme; the console
        // run alone keeps the framework's own look.
        if (wavelot::detail::environmentValue ("WAVELOT_AE_SHOT").isNotEmpty())
            useFixedPalette (true);
        const auto path = startup::unquote (startup::textAfter (parameters, which));
        MainComponent mainComponent (true);
        result = runAutoEditTest (mainComponent.selfTestTarget(),
                                  path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path));
    }
    else if (which == startup::Switch::guideShots)
    {
        // The guide shows the editor as a new user first meets it: light.
        useFixedPalette (false);
        const auto tokens = startup::splitTokens (startup::textAfter (parameters, which));
        const auto here = juce::File::getCurrentWorkingDirectory();
        const auto audioFile = tokens[0].isEmpty() ? juce::File() : here.getChildFile (tokens[0]);
        MainComponent mainComponent (true);
        result = makeGuideShots (mainComponent.selfTestTarget(), audioFile, here.getChildFile (tokens[1]));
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

    logDisplays();
    repaintPump = std::make_unique<RepaintPump>();
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    repaintPump->watchNewWindows();

    const auto file = startup::fileToOpen (parameters);
    if (file != juce::File())
        mainWindow->mainComponent->getFiles().openFile (file, nullptr);
    else
        reportMissingFile (parameters);
}

void WavelotApplication::reportMissingFile (const juce::String& parameters)
{
    const auto missing = startup::missingFile (parameters);
    if (missing == juce::File())
        return;

    juce::Logger::writeToLog ("Open failed: " + missing.getFullPathName() + ": could not be found");
    if (mainWindow != nullptr)
        mainWindow->mainComponent->getAlerts().showWarning ("Open", missing.getFileName() + " could not be found",
                                                            mainWindow->mainComponent);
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
        mainWindow->mainComponent->getFiles().askToSaveAll ([] { quit(); });
        return;
    }

    quit();
}

void WavelotApplication::anotherInstanceStarted (const juce::String& parameters)
{
    const auto file = startup::fileToOpen (parameters);

    if (mainWindow != nullptr && file != juce::File())
        mainWindow->mainComponent->getFiles().openFile (file, nullptr);
    else if (mainWindow != nullptr)
        reportMissingFile (parameters);
}

void WavelotApplication::shutdown()
{
    mainWindow.reset();
    repaintPump.reset();
    instanceListener.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    stopLogging();
}
