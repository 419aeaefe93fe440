#include "app/MainComponent.h"

#include "app/CrashRecovery.h"
#include "app/AudioDeviceSettings.h"
#include "app/AutoEditController.h"
#include "app/BatchCommands.h"
#include "app/EffectsController.h"
#include "app/MainCommands.h"
#include "app/ExchangeController.h"
#include "app/FilesController.h"
#include "app/MainLayout.h"
#include "app/MultitrackController.h"
#include "app/PluginsController.h"
#include "app/SelfTestTarget.h"
#include "app/SessionController.h"
#include "app/MicCheckController.h"
#include "ui/CommandIds.h"
#include "ui/Palette.h"
#include "ui/Theme.h"
#include "document/AudioImport.h"
#include "document/TempFolder.h"
#include "ui/TimeRuler.h"
#include "services/UpdateCheck.h"

MainComponent::MainComponent (bool isHeadless)
    : headless (isHeadless)
{
    themeSetting = readThemeSetting();

    registerAudioFileFormats (formatManager);
    playback.openDefaultOutput();
    wireRecording();

    getDocument().addChangeListener (this);
    session.addChangeListener (this);

    // The files fill and answer the file list; they come before every other feature.
    files = std::make_unique<FilesController> (*this, openFiles, fileList, waveformView, formatManager);
    files->setLinks ({ [this]
                       {
                           if (plugins != nullptr)
                               plugins->closeEffect();
                       },
                       [this] { return effects != nullptr && effects->isDialogOpen(); },
                       [this] (const juce::File& savedFile) { exchange->syncClipsFromEdits (nullptr, &savedFile); },
                       [this] (SaveFlow::Continuation continuation)
                       { sessions->commands().askToSaveSession (std::move (continuation)); },
                       [this] (const juce::File& file) { sessions->commands().openSessionFromElsewhere (file); },
                       [this]
                       {
                           // The modified mark shows in the title and the file list, the file's size on the status line.
                           updateTitle();
                           fileList.refresh();
                           transportPanel.repaint();
                       } });
    fileList.canDrag = [this] { return shownView == EditorView::multitrack; };
    addAndMakeVisible (fileList);

    for (auto* button : { &editViewButton, &multitrackViewButton, &openButton, &cleanUpButton })
    {
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    editViewButton.setTooltip ("Edit View - one file, sample-accurate editing (F12 toggles)");
    editViewButton.onClick = [this] { setView (EditorView::edit); };
    openButton.onClick = [this]
    {
        // "Insert Audio" runs as its command, so it does nothing while greyed out.
        if (shownView == EditorView::multitrack)
            commands->getCommandManager().invokeDirectly (CommandIds::insertAudioFile, false);
        else
            files->chooseFileToOpen();
    };
    wireMultitrack();
    cleanUpButton.setTooltip ("Clean Up Speech: take the background noise out from under a voice, then give it a studio sound "
                              "(the selection, or the whole file)");
    cleanUpButton.onClick = [this]
    {
        if (getDocument().isLoaded())
            effects->runEffect (CommandIds::cleanUpSpeech, false);
    };
    autoEditButton.setWantsKeyboardFocus (false);
    autoEditButton.setTooltip ("Auto Edit Call: find the ums, repeats, long pauses and presenter mm-hms, and review the "
                               "cuts before applying them");
    autoEditButton.onClick = [this] { autoEdit->run(); };
    addAndMakeVisible (autoEditButton);

    addAndMakeVisible (overviewBar);
    addAndMakeVisible (waveformView);
    addAndMakeVisible (transportPanel);

    waveformView.getPlayPosition = [this]() -> juce::int64
    {
        return shownView != EditorView::edit ? -1 : getPlayPosition();
    };
    waveformView.onCursorPlaced = [this]
    {
        // A click while playing (not looping) restarts playback at the click;
        // while recording (Punch and Roll's run-up plays) it only moves the cursor.
        if (! isRecording() && playback.isPlaying() && ! playback.isLooping())
        {
            auto& document = getDocument();
            playback.setReturnPosition (document.getCursor());
            playRange (document.getCursor(), document.getLength(), false);
        }
    };
    waveformView.onScrub = [this] (juce::int64 position, WaveformView::Scrub phase)
    {
        scrub (position, (int) phase);
    };

    transportPanel.getInfo = [this] { return panelInfo(); };
    transportPanel.onStop = [this] { stopTransport(); };
    transportPanel.onPlay = [this] { if (! refuseWhileRecording()) play(); };
    transportPanel.onPause = [this] { if (! refuseWhileRecording()) togglePause(); };
    transportPanel.onPlayToEnd = [this] { if (! refuseWhileRecording()) playToEnd(); };
    transportPanel.onPlayLooped = [this] { if (! refuseWhileRecording()) playLooped(); };
    transportPanel.onGoToStart = [this] { goToStart(); };
    transportPanel.onRewind = [this] { if (! refuseWhileRecording()) skipSeconds (-2.0); };
    transportPanel.onFastForward = [this] { if (! refuseWhileRecording()) skipSeconds (2.0); };
    transportPanel.onGoToEnd = [this] { goToEnd(); };
    transportPanel.onZoomIn = [this] { zoomIn(); };
    transportPanel.onZoomOut = [this] { zoomOut(); };
    transportPanel.onZoomOutFull = [this] { zoomOutFull(); };
    transportPanel.onZoomToSelection = [this] { zoomToSelection(); };

    transportPanel.setStatus (readyText);

    juce::Desktop::getInstance().addDarkModeSettingListener (this);

    logTempFolder();
    setView (EditorView::edit);

    multitrackController = std::make_unique<MultitrackController> (*this, session, multitrackView);
    multitrackController->fineStep = [this] { return StepSizes::of (getEditTarget().getPositions()).fine; };
    multitrackController->onEnvelopeModeChanged = [this] (int mode)
    {
        volEnvButton.setToggleState (mode == 1, juce::dontSendNotification);
        panEnvButton.setToggleState (mode == 2, juce::dontSendNotification);
    };

    // The plug-in controller comes later; the mix-down asks it for instances then.
    exchange = std::make_unique<ExchangeController> (
        *this, *files, session, multitrackView, waveformView, formatManager,
        [this] (const juce::PluginDescription& description, juce::String& error) {
            return plugins != nullptr ? plugins->sessionPluginFactory() (description, error)
                                      : std::unique_ptr<juce::AudioPluginInstance>();
        });

    commands = std::make_unique<MainCommands> (MainCommands::Parts { *this, *this, getDocument(), session, playback, *recording,
                                                                     waveformView, transportPanel, fileList,
                                                                     *files, *multitrackController, commandRegistry });
    menuBar = std::make_unique<juce::MenuBarComponent> (commands.get());
    addAndMakeVisible (*menuBar);

    // The effects and the plug-ins work through the commands' Edit View host;
    // the commands hand the Edit View's effect calls and plug-in entries to them.
    effects = std::make_unique<EffectsController> (*this, *commands, playback);
    plugins = std::make_unique<PluginsController> (
        *this, PluginsController::Parts { *commands, *effects, playback, session, multitrackView });
    commands->setFeatures (effects.get(), plugins.get());
    refreshMenus();

    micCheck = std::make_unique<MicCheckController> (*this, playback, *recording, session);
    autoEdit = std::make_unique<AutoEditController> (*this, getDocument(), waveformView, effects->getEffects());
    batch = std::make_unique<BatchCommands> (*this, *files, effects->getEffects(), formatManager);
    // The session commands' questions come through the save roads' SaveUi.
    sessions = std::make_unique<SessionController> (
        *this,
        SessionController::Parts { session, getDocument(), formatManager, plugins->getKnownPlugins(),
                                   plugins->sessionPluginFactory(),
                                   [this]() -> SaveUi& { return files->getSaveUi(); },
                                   [this]
                                   {
                                       if (plugins != nullptr)
                                           plugins->closeWindows();
                                   },
                                   [this] (SessionCommands::Continuation continuation)
                                   { exchange->syncClipsFromEdits (std::move (continuation)); } });

    recovery = std::make_unique<CrashRecovery> (*this, *files, session,
                                                 CrashRecovery::SessionPlugins { plugins->getKnownPlugins(),
                                                                                 plugins->sessionPluginFactory(),
                                                                                 [this]
                                   {
                                       if (plugins != nullptr)
                                           plugins->closeWindows();
                                   } });

    // The start-up check of what earlier runs left behind (an offer of the
    // work a crash left, or the clean-up of orphaned stores), and the
    // automatic update check six seconds later; a test run does neither.
    if (! headless)
    {
        // Boxes asked for meanwhile (the file named on the command line may
        // fail to open) wait behind the offer of a crashed run's work.
        alerts.hold();
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr)
                safe->recovery->offerRecovery();
        });
        juce::Timer::callAfterDelay (6000, [safe]
        {
            if (safe != nullptr)
                updates::checkForUpdates (false, safe.getComponent(), [safe]
                {
                    return safe != nullptr && safe->isBusyForUpdates();
                });
        });
    }

    // Every command registers once everything it runs on is made; the key
    // mappings (keys.xml names registered commands only) follow.
    registerAllCommands (commandRegistry, { &commands->getDispatcher(), files.get(), sessions.get(), exchange.get(),
                                            batch.get(), micCheck.get(), multitrackController.get(), autoEdit.get(),
                                            effects.get(), plugins.get() });
    commands->registerCommands();

    setWantsKeyboardFocus (true);
    setSize (1100, 680);
    startTimer (activeTimerMs);
}

MainComponent::~MainComponent()
{
    // A fetch still running posts nothing once asked to stop.
    updates::stopUpdateCheck();

    // A job still running would call back into this object; the quit waits
    // for jobs, so this only catches an end that did not.
    BackgroundTask::cancelAllAndWait();

    // No command runs into a feature that is going.
    commandRegistry.clearActions();

    // The features that use the effects and the plug-ins go first; the
    // Mic Check's capture leaves the device manager with its window.
    micCheck.reset();
    autoEdit.reset();
    batch.reset();
    sessions.reset();
    exchange.reset();

    // The live preview and the effect and plug-in windows go while the
    // transport and the document are still there, before the commands they work through.
    commands->setFeatures (nullptr, nullptr);
    plugins.reset();
    effects.reset();

    menuBar.reset();
    commands.reset();
    multitrackController.reset();
    stopTimer();
    juce::Desktop::getInstance().removeDarkModeSettingListener (this);

    // The playback controller, destroyed after the views, stops and detaches
    // its sources before its callback goes.
    playback.stop();
    getDocument().removeChangeListener (this);
    session.removeChangeListener (this);
    playback.getDeviceManager().removeChangeListener (this);

    // A clean exit leaves no crash marker; a test run leaves the files alone.
    if (! headless)
        recovery->removeFilesAtExit();
    recovery.reset();
    files.reset();
}

SelfTestTarget MainComponent::selfTestTarget()
{
    return SelfTestTarget ({ *this, *this, *files, *commands, *effects, *plugins, *autoEdit, *exchange, *recovery, *recording, playback,
                             session, waveformView, multitrackView, transportPanel, fileList, formatManager });
}

void MainComponent::writeRecoveryFile()
{
    recovery->writeRecoveryFile();
}

bool MainComponent::isBusyForUpdates() const
{
    return isRecording() || playback.isPlaying();
}

void MainComponent::logTempFolder() const
{
    const auto folder = tempAudioFolder();
    auto freeBytes = folder.getBytesFreeOnVolume();
    if (freeBytes < 0)
        freeBytes = 0;

    juce::Logger::writeToLog ("Temp audio folder: " + folder.getFullPathName()
                              + (chosenTempFolder() != juce::File() ? " (chosen)" : " (default)")
                              + ", " + juce::File::descriptionOfSizeInBytes (freeBytes) + " free");
}

//==============================================================================
namespace
{
/** A rate as a plain number: 44100, or 22050.5. */
juce::String rateText (double rate)
{
    return juce::String::formatted ("%g", rate);
}
} // namespace

PanelInfo MainComponent::panelInfo() const
{
    PanelInfo info;

    if (shownView == EditorView::multitrack)
    {
        size_t clips = 0;
        for (const auto& track : session.getTracks())
            clips += track.clips.size();

        info.hasAudio = true;
        info.sampleRate = session.getSampleRate();
        info.selectionStart = session.getSelectionStart();
        info.selectionEnd = session.getSelectionEnd();
        info.viewStart = session.getViewStart();
        info.viewEnd = session.getViewEnd();
        info.details = juce::String (session.getTracks().size()) + " tracks  " + juce::String (clips) + " clips  "
                     + rateText (session.getSampleRate()) + " Hz  length " + formatTime (session.length(), session.getSampleRate());
        return info;
    }

    const auto& document = getDocument();
    info.hasAudio = document.isLoaded();
    info.sampleRate = document.getSampleRate();
    info.selectionStart = document.getSelectionStart();
    info.selectionEnd = document.getSelectionEnd();
    info.viewStart = document.getViewStart();
    info.viewEnd = document.getViewEnd();

    if (document.isLoaded())
    {
        const auto bytes = OpenFiles::hasFile (document) && document.getFile().existsAsFile() ? document.getFile().getSize() : (juce::int64) 0;
        info.details = rateText (document.getSampleRate()) + " Hz  " + juce::String (document.getSourceBits()) + "-bit  "
                     + (document.getNumChannels() > 1 ? "Stereo" : "Mono") + "  "
                     + juce::File::descriptionOfSizeInBytes (bytes);
    }

    return info;
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::window);
}

void MainComponent::resized()
{
    const auto layout = MainLayout::compute (getWidth(), getHeight(), shownView == EditorView::multitrack);

    if (menuBar != nullptr)
        menuBar->setBounds (layout.menuBar);

    editViewButton.setBounds (layout.editViewButton);
    multitrackViewButton.setBounds (layout.multitrackViewButton);
    openButton.setBounds (layout.openButton);
    autoEditButton.setBounds (layout.autoEditButton);
    volEnvButton.setBounds (layout.volEnvButton);
    panEnvButton.setBounds (layout.panEnvButton);
    multitrackView.setBounds (layout.viewArea);
    cleanUpButton.setBounds (layout.cleanUpButton);
    transportPanel.setBounds (layout.transportPanel);
    fileList.setBounds (layout.fileList);

    overviewBar.setBounds (layout.overviewBar);
    waveformView.setBounds (layout.waveformView);
}

bool MainComponent::keyPressed (const juce::KeyPress&)
{
    // Every key reaches its command through the command manager's key mappings.
    return false;
}

//==============================================================================
void MainComponent::runTask (const juce::String& title, bool showProgressWindow,
                             std::function<bool (const ProgressFunction&)> job,
                             std::function<void (bool, bool)> completion)
{
    runJob (title, showProgressWindow, headless, this, std::move (job), std::move (completion));
}

//==============================================================================
void MainComponent::setStatus (const juce::String& text)
{
    transportPanel.setStatus (text);
}

void MainComponent::setThemeSetting (int setting)
{
    themeSetting = setting;
}

void MainComponent::darkModeSettingChanged()
{
    if (themeSetting == 0)
        applyTheme (0);
}

void MainComponent::showWarning (const juce::String& title, const juce::String& text)
{
    lastWarning = title + ": " + text;

    // A test run shows no boxes.
    if (headless)
        return;

    alerts.showWarning (title, text, this);
}

//==============================================================================
bool MainComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void MainComponent::filesDropped (const juce::StringArray& paths, int, int)
{
    if (paths.isEmpty())
        return;

    // Dropped beside the Multitrack View (on the file list or the panel), the
    // files go onto the selected track at the session cursor.
    if (shownView == EditorView::multitrack)
    {
        exchange->insertAudioFiles (paths, session.getSelectedTrack(), session.getCursor());
        return;
    }

    // A session file dropped first opens as the session, once the session
    // on screen may be given up; the other paths are not opened.
    if (paths[0].isNotEmpty() && juce::File::isAbsolutePath (paths[0]) && juce::File (paths[0]).hasFileExtension ("wavelot"))
    {
        sessions->commands().openSessionFromElsewhere (juce::File (paths[0]));
        return;
    }

    // Folders, paths that name nothing and session files are left out
    // without a message; the rest open one after another.
    juce::StringArray audioPaths;

    for (const auto& path : paths)
    {
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);
        if (file.existsAsFile() && ! file.hasFileExtension ("wavelot"))
            audioPaths.add (path);
    }

    files->openFilesInTurn (audioPaths);
}

void MainComponent::showAudioDeviceSettings()
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Audio Device Settings";
    options.dialogBackgroundColour = Palette::window;
    options.content.setOwned (new AudioDeviceSettings (playback.getDeviceManager(),
                                                       [safe = juce::Component::SafePointer<MainComponent> (this)]
                                                       {
                                                           return safe != nullptr ? safe->playback.describeMissingOutput()
                                                                                  : juce::String();
                                                       }));
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.escapeKeyTriggersCloseButton = true;
    options.componentToCentreAround = nullptr;
    options.launchAsync();
}
