#include "app/MainComponent.h"

#include "app/CrashRecovery.h"
#include "app/BackgroundTask.h"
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
#include "app/UpdateBoxes.h"
#include "editview/EditViewDialogs.h"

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
    makeFiles();
    wireFileList();
    wireToolRow();
    wireWaveform();
    wireTransportPanel();

    juce::Desktop::getInstance().addDarkModeSettingListener (this);

    logTempFolder();
    setView (EditorView::edit);

    makeFeatures();
    makeHandedFiles();

    // The start-up check of what earlier runs left behind and the automatic
    // update check; a test run does neither.
    if (! headless)
        scheduleStartUpChecks();
    warnOfRefusedTempFolder();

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

void MainComponent::makeFiles()
{
    files = std::make_unique<FilesController> (services, openFiles, fileList, waveformView, formatManager);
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
}

void MainComponent::makeHandedFiles()
{
    handedFiles = std::make_unique<HandedFiles> (HandedFiles::Links {
        [this] { return whatHandedFilesWaitFor(); },
        [this] (const juce::File& file, std::function<void()> done) { files->openFile (file, std::move (done)); },
        [this] (const juce::String& text)
        {
            // A recording rewrites the status line every tick: the note rides along with it.
            recording->setStatusNote (text);
            if (text.isNotEmpty())
            {
                juce::Logger::writeToLog ("Waiting: " + text);
                statusLine.setStatus (text);
            }
        } });
}

void MainComponent::openHandedFile (const juce::File& file)
{
    handedFiles->add (file);
}

juce::String MainComponent::whatHandedFilesWaitFor() const
{
    if (isRecording())
        return "the recording stops";

    // Every box, dialog and chooser of the window is modal while it is up;
    // the queue's next box, and the save roads between two of their
    // questions, count as up too.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0 || alerts.isBusy()
        || files->isAsking())
        return "the box on screen is closed";

    if (files->isSaving())
        return "the save has finished";

    return {};
}

void MainComponent::makeFeatures()
{
    multitrackController = std::make_unique<MultitrackController> (services, session, multitrackView);
    multitrackController->fineStep = [this] { return StepSizes::of (getEditTarget().getPositions()).fine; };
    multitrackController->onEnvelopeModeChanged = [this] (int mode)
    {
        volEnvButton.setToggleState (mode == 1, juce::dontSendNotification);
        panEnvButton.setToggleState (mode == 2, juce::dontSendNotification);
    };

    commands = std::make_unique<MainCommands> (MainCommands::Parts {
        services, getDocument(), session, *recording, waveformView, transportPanel, fileList, *files,
        *multitrackController, themeSetting, [this] { wakeTimer(); },
        [this] (PlaybackController::Start result) { reportStart (result); } });
    menuBar = std::make_unique<juce::MenuBarComponent> (commands.get());
    addAndMakeVisible (*menuBar);

    // The effects and the plug-ins work through the commands' Edit View host;
    // the commands hand the plug-in entries to them.
    effects = std::make_unique<EffectsController> (services, commands->getEditView());
    plugins = std::make_unique<PluginsController> (
        services, PluginsController::Parts { commands->getEditView(), *effects, session, multitrackView });
    commands->setFeatures (effects.get(), plugins.get());
    refreshMenus();

    // The plug-ins come first: the mix-down, the session files and the
    // recovery make a session's inserts through their one factory.
    exchange = std::make_unique<ExchangeController> (services, *files, session, multitrackView, waveformView, formatManager,
                                                     plugins->sessionPluginFactory());
    micCheck = std::make_unique<MicCheckController> (services, *recording, session);
    autoEdit = std::make_unique<AutoEditController> (services, getDocument(), waveformView, effects->getEffects(),
                                                     [this] (juce::Component& w) { commands->getWindows().passMainKeysOn (w); });
    batch = std::make_unique<BatchCommands> (services, *files, effects->getEffects(), formatManager);

    // The session commands' questions come through the save roads' SaveUi.
    sessions = std::make_unique<SessionController> (
        services,
        SessionController::Parts { session, getDocument(), formatManager, plugins->getKnownPlugins(),
                                   plugins->sessionPluginFactory(),
                                   [this]() -> SaveUi& { return files->getSaveUi(); },
                                   [this] { closePluginWindows(); },
                                   [this] (SessionCommands::Continuation continuation)
                                   { exchange->syncClipsFromEdits (std::move (continuation)); } });

    recovery = std::make_unique<CrashRecovery> (services, *files, session,
                                                 CrashRecovery::SessionPlugins { plugins->getKnownPlugins(),
                                                                                 plugins->sessionPluginFactory(),
                                                                                 [this] { closePluginWindows(); } });
}

void MainComponent::closePluginWindows()
{
    if (plugins != nullptr)
        plugins->closeWindows();
}

void MainComponent::scheduleStartUpChecks()
{
    // Boxes asked for meanwhile (the file named on the command line may
    // fail to open) wait behind the offer of a crashed run's work (or the
    // clean-up of orphaned stores); the update check comes six seconds later.
    alerts.hold();

    // The update check's boxes, automatic or asked for, take their turn in
    // this window's queue.
    updateBoxes = std::make_shared<UpdateBoxes> (alerts);
    updates::environment().dialogs = updateBoxes;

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

MainComponent::~MainComponent()
{
    // No command runs into a feature that is going.
    commandRegistry.clearActions();

    // A fetch still running posts nothing once asked to stop.
    updates::stopUpdateCheck();
    if (updateBoxes != nullptr && updates::environment().dialogs == updateBoxes)
        updates::environment().dialogs = nullptr;

    // A job still running would call back into this object; the quit waits
    // for jobs, so this only catches an end that did not.
    BackgroundTask::cancelAllAndWait();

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
    return SelfTestTarget ({ services, *files, *commands, *effects, *plugins, *autoEdit, *exchange, *recovery, *recording,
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
    juce::Logger::writeToLog ("Temp audio folder: " + EditViewDialogs::tempFolderInUseText() + ", "
                              + EditViewDialogs::freeSpaceText (tempAudioFolder()) + " free");
}

void MainComponent::warnOfRefusedTempFolder()
{
    // The user chose where their audio goes: that it goes elsewhere is said
    // on screen, once at the start, in a box that stays until it is read (a
    // file named on the command line opens at once and takes the status
    // line), after the offer of a crashed run's work. A folder in use that
    // can't be written is found out here by writing to it, not at the first
    // open, and said the same way with the reason.
    juce::StringArray problems;
    if (const auto notUsed = EditViewDialogs::chosenTempFolderNotUsedText(); notUsed.isNotEmpty())
        problems.add (notUsed);

    const auto folder = tempAudioFolder();
    if (const auto writing = tempFolderWriteProblem (folder); writing.isNotEmpty())
    {
        juce::Logger::writeToLog ("Temp audio folder " + folder.getFullPathName() + " can't be written: " + writing);
        problems.add (EditViewDialogs::tempFolderNotWritableText (folder, writing));
    }

    if (problems.isEmpty())
        return;

    const auto text = problems.joinIntoString ("\n\n");
    services.status.setStatus ("Temp audio folder: " + text.replace ("\n\n", " ").replace ("\n", " "));
    services.status.showWarning ("Temp audio folder", text);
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

    if (getCurrentView() == EditorView::multitrack)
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
    const auto layout = MainLayout::compute (getWidth(), getHeight(), getCurrentView() == EditorView::multitrack);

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
void MainComponent::darkModeSettingChanged()
{
    if (themeSetting == 0)
        applyTheme (0);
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
    if (getCurrentView() == EditorView::multitrack)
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
