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
WavelotApplication::WavelotApplication (startup::CommandLine commandLineToUse)
    : commandLine (std::move (commandLineToUse))
{
}

WavelotApplication::~WavelotApplication()
{
    mainWindow.reset();
}

namespace
{
/** What a terminal user is told of the names that were not opened, on
    standard error, before any window shows. */
void tellTerminal (const startup::NamedFiles& named)
{
    for (const auto& line : named.notOpenedLines())
    {
        const auto text = "Wavelot: " + line + "\n";
        std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stderr);
    }
    std::fflush (stderr);
}

/** What a start says when second starts cannot hand their files to it, or
    when it could not hand its own over to the editor that runs. */
juce::String handOverProblemText (const juce::String& listenerError)
{
    if (listenerError == "Another instance is running")
        return "Another Wavelot is running but did not take the file within "
               + juce::String (platform::handOverTimeoutMs / 1000) + " seconds, so this start opens an editor of its own";
    return "A second start of Wavelot cannot hand its files over to this window and opens an editor of its own: "
           + listenerError;
}

void logNotOpened (const startup::NamedFiles& named)
{
    for (const auto& line : named.logLines())
        juce::Logger::writeToLog (line);
}
} // namespace

bool WavelotApplication::handOverToRunningInstance (const juce::StringArray& names)
{
    // The running editor opens the file and says what it did not open; this
    // start tells its terminal the same and ends. A relative path is this
    // start's, so it goes over resolved.
    if (! platform::sendToRunningInstance (dataFolder(), startup::handOverMessage (names)))
        return false;

    tellTerminal (startup::NamedFiles (names));
    return true;
}

void WavelotApplication::initialise (const juce::String&)
{
    // The framework's character tests follow the C library's character
    // locale, which starts as "C", where an accented letter is no letter.
    // Only the character classes change: numbers keep their "." everywhere.
    std::setlocale (LC_CTYPE, "C.UTF-8");

    // The file names are the arguments one by one, as the shell split them.
    const auto& names = commandLine.getFileNames();

    // Only the explicit test switches may run beside an open editor: a
    // second editor would share, and delete, the first one's recovery and
    // store files.
    if (! commandLine.isTestRun() && handOverToRunningInstance (names))
    {
        quit();
        return;
    }

    // The crash and recovery runs work on the recovery files and the temp
    // audio folder; they refuse to start on a user's own, and keep their data
    // beside the scratch temp folder, never in the user's data folder.
    const auto which = commandLine.getSwitch();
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
    if (which == startup::Switch::crashTest || which == startup::Switch::recoverTest)
        useScratchDataFolder (juce::File (wavelot::detail::environmentValue ("WAVELOT_TEMP_DIR")).getParentDirectory());

    startLogging (commandLine.logText());

    if (commandLine.isTestRun())
        runTestSwitch();
    else
        startNormally (names);
}

void WavelotApplication::useFixedPalette (bool dark)
{
    setPalette (dark);
    lookAndFeel.applyColours();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

void WavelotApplication::runTestSwitch()
{
    const auto which = commandLine.getSwitch();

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
        MainComponent mainComponent (true);
        result = runSelfTests (mainComponent.selfTestTarget(), commandLine.getSwitchFile());
    }
    else if (which == startup::Switch::crashTest)
    {
        MainComponent mainComponent (true);
        result = runCrashTest (mainComponent.selfTestTarget(), commandLine.getSwitchFile());
    }
    else if (which == startup::Switch::recoverTest)
    {
        juce::int64 length = 0;
        float sample = 0.0f;
        startup::readRecoverTestNumbers (commandLine.getSwitchArguments(), length, sample);
        MainComponent mainComponent (true);
        result = runRecoveryTest (mainComponent.selfTestTarget(), length, sample);
    }
    else if (which == startup::Switch::autoEditTest)
    {
        // A picture of the review is taken in the dark theme; the console
        // run alone keeps the framework's own look.
        if (wavelot::detail::environmentValue ("WAVELOT_AE_SHOT").isNotEmpty())
            useFixedPalette (true);
        MainComponent mainComponent (true);
        result = runAutoEditTest (mainComponent.selfTestTarget(), commandLine.getSwitchFile());
    }
    else if (which == startup::Switch::guideShots)
    {
        // The guide shows the editor as a new user first meets it: light.
        useFixedPalette (false);
        const auto here = juce::File::getCurrentWorkingDirectory();
        MainComponent mainComponent (true);
        result = makeGuideShots (mainComponent.selfTestTarget(), commandLine.getSwitchFile (0),
                                 here.getChildFile (commandLine.getSwitchArguments()[1]));
    }

    std::fflush (stdout);
    setApplicationReturnValue (exitCodeForFailures (result));
    quit();
}

void WavelotApplication::startNormally (const juce::StringArray& names)
{
    instanceListener = std::make_unique<platform::InstanceListener> (
        dataFolder(), [this] (const juce::String& message) { anotherInstanceStarted (message); });

    if (! instanceListener->isListening())
    {
        // Another editor started at the same moment and won the socket.
        if (instanceListener->getError() == "Another instance is running" && handOverToRunningInstance (names))
        {
            instanceListener.reset();
            quit();
            return;
        }

        // Said, not only logged: a second start then opens an editor of its own.
        handOverProblem = handOverProblemText (instanceListener->getError());
        juce::Logger::writeToLog (handOverProblem);
        const auto line = "Wavelot: " + handOverProblem + "\n";
        std::fwrite (line.toRawUTF8(), 1, line.getNumBytesAsUTF8(), stderr);
        std::fflush (stderr);
    }

    // The terminal hears what was not opened before the window shows.
    const startup::NamedFiles named (names);
    tellTerminal (named);
    logNotOpened (named);

    setPalette (isDarkTheme (readThemeSetting()));
    lookAndFeel.applyColours();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    logDisplays();
    repaintPump = std::make_unique<RepaintPump>();
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    repaintPump->watchNewWindows();

    openNamedFiles (named, false);

    // A second editor beside one that did not answer hears it from its
    // recovery (it keeps none); any other reason gets a box of its own.
    if (handOverProblem.isNotEmpty() && instanceListener->getError() != "Another instance is running")
        mainWindow->mainComponent->getAlerts().showWarning ("Second starts", handOverProblem, mainWindow->mainComponent);
}

void WavelotApplication::openNamedFiles (const startup::NamedFiles& named, bool handedOver)
{
    // A file handed over by a second start may come while a question about
    // the current file waits: it takes its turn behind it.
    auto& mainComponent = *mainWindow->mainComponent;
    if (const auto file = named.getFileToOpen(); file != juce::File())
    {
        if (handedOver)
            mainComponent.openHandedFile (file);
        else
            mainComponent.getFiles().openFile (file, nullptr);
    }

    const auto notOpened = named.notOpenedLines();
    if (! notOpened.isEmpty())
        mainComponent.getAlerts().showWarning ("Open", notOpened.joinIntoString ("\n"), &mainComponent);
}

void WavelotApplication::bringMainWindowForward()
{
    // Restoring a minimised window is the window manager's: mapping the
    // window asks it to (the framework's toFront maps it and asks for the
    // focus too).
    mainWindow->setMinimised (false);
    mainWindow->toFront (true);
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

void WavelotApplication::anotherInstanceStarted (const juce::String& message)
{
    if (mainWindow == nullptr)
        return;

    const auto handed = startup::readHandOver (message);
    const int count = handed.names.size() + handed.namesLeftOut;
    juce::Logger::writeToLog ("Second start: " + (count == 0 ? juce::String ("no file")
                                                  : count == 1 ? handed.names[0]
                                                               : juce::String (count) + " names, the first " + handed.names[0]));

    // The user started the editor again, with a file or without: the window
    // they are looking for comes forward, minimised or not.
    bringMainWindowForward();

    const startup::NamedFiles named (handed.names, handed.namesLeftOut);
    logNotOpened (named);
    openNamedFiles (named, true);
}

void WavelotApplication::shutdown()
{
    mainWindow.reset();
    repaintPump.reset();
    instanceListener.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    stopLogging();
}
