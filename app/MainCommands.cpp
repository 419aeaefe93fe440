#include "app/MainCommands.h"

#include "app/AboutComponent.h"
#include "app/EffectsController.h"
#include "app/PluginsController.h"
#include "app/FilesController.h"
#include "app/FileList.h"
#include "playback/PlaybackController.h"
#include "editview/TransportPanel.h"
#include "editview/WaveformView.h"
#include "recording/RecordingController.h"
#include "app/MultitrackController.h"
#include "services/ProductInfo.h"
#include "ui/Theme.h"
#include "document/TempFolder.h"
#include "editview/CueListModel.h"
#include "editview/EditViewDialogs.h"
#include "multitrack/SessionProperties.h"
#include "platform/DesktopOpen.h"
#include "services/AppFolders.h"
#include "services/UpdateCheck.h"

namespace
{
const char* const mixPasteTitle = "Mix Paste";
} // namespace

MainCommands::MainCommands (const Parts& partsToUse)
    : parts (partsToUse), dispatcher (*this, partsToUse.registry)
{
    setApplicationCommandManagerToWatch (&commandManager);
    window().addKeyListener (commandManager.getKeyMappings());

    parts.waveformView.onContextMenu = [this] { showEditViewMenu(); };
    parts.document.addChangeListener (this);
    parts.session.addChangeListener (this);
}

MainCommands::~MainCommands()
{
    parts.document.removeChangeListener (this);
    parts.session.removeChangeListener (this);
    parts.waveformView.onContextMenu = nullptr;
    window().removeKeyListener (commandManager.getKeyMappings());

    keysWindow.reset();
    cueListWindow.reset();
    undoHistoryWindow.reset();

    setApplicationCommandManagerToWatch (nullptr);
    commandManager.setFirstCommandTarget (nullptr);
}

void MainCommands::registerCommands()
{
    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);

    // A keys.xml that is missing or damaged leaves the default keys.
    loadKeyMappings (*commandManager.getKeyMappings(), keysFile());
}

void MainCommands::setFeatures (EffectsController* effectsToUse, PluginsController* pluginsToUse) noexcept
{
    effects = effectsToUse;
    plugins = pluginsToUse;
}

void MainCommands::showEditViewMenu()
{
    const auto mouse = juce::Desktop::getMousePosition();
    dispatcher.makeEditViewMenu().showMenuAsync (juce::PopupMenu::Options()
                                                     .withTargetComponent (&parts.waveformView)
                                                     .withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 }));
}

//==============================================================================
juce::ApplicationCommandTarget* MainCommands::getNextCommandTarget()         { return nullptr; }
void MainCommands::getAllCommands (juce::Array<juce::CommandID>& ids)        { dispatcher.getAllCommands (ids); }

void MainCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    dispatcher.getCommandInfo (id, info);
}

bool MainCommands::perform (const InvocationInfo& info)
{
    return dispatcher.perform (info.commandID);
}

juce::StringArray MainCommands::getMenuBarNames()                            { return dispatcher.getMenuBarNames(); }

juce::PopupMenu MainCommands::getMenuForIndex (int index, const juce::String&)
{
    return dispatcher.getMenuForIndex (index);
}

void MainCommands::menuItemSelected (int itemId, int)
{
    dispatcher.menuItemSelected (itemId);
}

//==============================================================================
AudioDocument& MainCommands::getDocument()                                   { return parts.document; }
EditorView MainCommands::getCurrentView() const                              { return parts.host.getCurrentView(); }
EditTarget& MainCommands::getEditTarget()                                    { return parts.views.getEditTarget(); }

void MainCommands::setView (EditorView view)
{
    parts.host.setView (view);
    refreshMenus();
}

void MainCommands::setStatus (const juce::String& text)                      { parts.host.setStatus (text); }

void MainCommands::refreshMenus()
{
    menuItemsChanged();
    commandManager.commandStatusChanged();
}

void MainCommands::applyEdit (const std::function<void()>& edit)             { parts.host.applyEdit (edit); }
void MainCommands::newFile()                                                 { parts.files.newFile(); }
void MainCommands::closeCurrentFile()
{
    auto& files = parts.files;
    files.closeFileAt (files.currentFileIndex());
}

void MainCommands::updateTitle()                                             { parts.host.updateTitle(); }
void MainCommands::refreshFileList()                                         { parts.fileList.refresh(); }
void MainCommands::clearTransportSource()                                    { parts.playback.detachPlayer(); }
void MainCommands::attachPlayer()                                            { parts.host.attachPlayer(); }

void MainCommands::runTask (const juce::String& title, bool showProgressWindow,
                            std::function<bool (const std::function<bool (float)>&)> job,
                            std::function<void (bool ok, bool cancelled)> completion)
{
    parts.host.runTask (title, showProgressWindow, std::move (job), std::move (completion));
}

bool MainCommands::isPlaying() const                                         { return parts.playback.isPlaying(); }
bool MainCommands::isPaused() const                                          { return parts.playback.isPaused(); }
juce::int64 MainCommands::getPlayPosition() const                            { return parts.views.getPlayPosition(); }
void MainCommands::stopTransport()                                           { parts.host.stopTransport(); }
void MainCommands::play()                                                    { parts.views.play(); }
void MainCommands::playRange (juce::int64 start, juce::int64 end, bool loop) { parts.views.playRange (start, end, loop); }
void MainCommands::togglePause()                                             { parts.views.togglePause(); }
void MainCommands::skipSeconds (double seconds)                              { parts.views.skipSeconds (seconds); }
void MainCommands::setReturnPosition (juce::int64 position)                  { parts.playback.setReturnPosition (position); }

EditPositions MainCommands::getTargetPositions()
{
    return parts.views.getEditTarget().getPositions();
}

void MainCommands::setTargetPositions (const EditPositions& positions)
{
    parts.views.getEditTarget().setPositions (positions.cursor, positions.selStart, positions.selEnd);
}

void MainCommands::scrollViewTo (juce::int64 start)                          { parts.views.scrollViewTo (start); }
void MainCommands::zoomViewAbout (double factor, juce::int64 anchor)         { parts.views.zoomViewAbout (factor, anchor); }
void MainCommands::notifyViewChanged()                                       { parts.views.notifyViewChanged(); }

bool MainCommands::isSpectralView() const                                    { return parts.waveformView.isSpectralView(); }
void MainCommands::setSpectralView (bool on)                                 { parts.waveformView.setSpectralView (on); }
void MainCommands::revealLogFolder()                                         { ::revealLogFolder(); }

int MainCommands::getThemeSetting() const                                    { return parts.views.getThemeSetting(); }

void MainCommands::applyThemeSetting (int setting)
{
    parts.views.setThemeSetting (setting);
    applyTheme (setting);
}

void MainCommands::showAudioDeviceSettings()                                 { parts.views.showAudioDeviceSettings(); }
void MainCommands::zoomOut()                                                 { parts.views.zoomOut(); }
void MainCommands::zoomOutFull()                                             { parts.views.zoomOutFull(); }
void MainCommands::zoomToSelection()                                         { parts.views.zoomToSelection(); }
void MainCommands::playToEnd()                                               { parts.views.playToEnd(); }
void MainCommands::playLooped()                                              { parts.views.playLooped(); }

bool MainCommands::isRecording() const                                       { return parts.host.isRecording(); }
void MainCommands::toggleRecord()                                            { parts.recording.toggleRecord(); }
bool MainCommands::isMonitoring() const                                      { return parts.recording.isMonitoring(); }
void MainCommands::toggleMonitoring()                                        { parts.views.setInputMonitoring (! isMonitoring()); }
void MainCommands::togglePunchAndRoll()                                      { parts.recording.togglePunchAndRoll(); }
juce::StringArray MainCommands::getRecordInputNames() const                  { return parts.recording.getInputs().getNames(); }
std::vector<InputPair> MainCommands::getRecordInputPairs() const             { return parts.recording.getInputs().getChoices(); }
InputPair MainCommands::getRecordInputPair() const                           { return parts.recording.getInputs().getEditViewInput(); }
void MainCommands::setRecordInputPair (InputPair pair)                       { parts.recording.getInputs().setEditViewInput (pair); }

// The Effects menu's plug-in entries are plain items: the dispatcher opens them by number.
juce::PopupMenu MainCommands::buildPluginsMenu()                             { return plugins != nullptr ? plugins->buildEffectsMenu() : juce::PopupMenu(); }

void MainCommands::openPluginEffect (int index)
{
    if (plugins != nullptr)
        plugins->openEffect (index);
}

void MainCommands::openWebsite()                                             { platform::openInDesktop (makerWebSite()); }

void MainCommands::checkForUpdates()                                         { updates::checkForUpdates (true, &window(), nullptr); }
bool MainCommands::getAutomaticUpdateChecks() const                          { return updates::automaticUpdateChecks(); }

void MainCommands::setAutomaticUpdateChecks (bool on)
{
    updates::setAutomaticUpdateChecks (on);
    refreshMenus();
}

void MainCommands::showAbout()
{
    if (! parts.host.isHeadless())
        showAboutBox (&window());
}

void MainCommands::quit()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

//==============================================================================
void MainCommands::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Cursor, selection, cues, undo and channel choice all change what the menus show.
    commandManager.commandStatusChanged();
}

//==============================================================================
void MainCommands::showUndoHistory()
{
    UndoHistoryWindow::toggle (undoHistoryWindow, parts.document, window(), [this] (int n) { dispatcher.jumpToUndoStep (n); });
    refreshMenus();
}

bool MainCommands::isUndoHistoryVisible() const
{
    return undoHistoryWindow != nullptr && undoHistoryWindow->isVisible();
}

void MainCommands::showCueList()
{
    if (cueListWindow != nullptr)
    {
        cueListWindow.reset();
        refreshMenus();
        return;
    }

    cueListWindow = std::make_unique<CueWindow> (parts.document, [this] (juce::int64 p) { CueListModel::goTo (*this, p); });
    cueListWindow->onCloseRequest = [this]
    {
        juce::WeakReference<MainCommands> weak (this);
        juce::MessageManager::callAsync ([weak]
        {
            if (weak != nullptr)
            {
                weak->cueListWindow.reset();
                weak->refreshMenus();
            }
        });
    };
    cueListWindow->placeBeside (window());
    cueListWindow->setVisible (true);
    refreshMenus();
}

void MainCommands::showShortcuts()
{
    if (keysWindow != nullptr)
    {
        keysWindow->toFront (true);
        return;
    }

    keysWindow = std::make_unique<KeysWindow> (*commandManager.getKeyMappings());
    keysWindow->onCloseRequest = [this]
    {
        juce::WeakReference<MainCommands> weak (this);
        juce::MessageManager::callAsync ([weak]
        {
            if (weak != nullptr)
                weak->keysWindow.reset();
        });

        // The window's hint goes with it.
        if (parts.transportPanel.getStatus() == KeysWindow::statusText)
            setStatus ({});
    };
    keysWindow->centreAroundComponent (&window(), keysWindow->getWidth(), keysWindow->getHeight());
    keysWindow->setVisible (true);
    setStatus (KeysWindow::statusText);
}

void MainCommands::showProperties()
{
    juce::String title, text;
    if (parts.host.getCurrentView() == EditorView::multitrack)
        sessionPropertiesText (parts.session, title, text);
    else
        EditViewDialogs::propertiesText (parts.document, title, text);

    if (! parts.host.isHeadless())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text);
}

void MainCommands::showWarningBox (const juce::String& title, const juce::String& text)
{
    if (! parts.host.isHeadless())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text, "OK", &window());
}

void MainCommands::showTempFolderDialog()
{
    if (parts.host.isHeadless())
        return;

    juce::WeakReference<MainCommands> weak (this);
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle ("Temp Audio Folder")
                                      .withMessage (EditViewDialogs::tempFolderText())
                                      .withButton ("Choose Folder...")
                                      .withButton ("Use Default")
                                      .withButton ("Close")
                                      .withAssociatedComponent (&window()),
                                  [weak] (int result)
                                  {
                                      if (weak == nullptr)
                                          return;

                                      if (result == 1)
                                          weak->chooseTempFolder();
                                      else if (result == 2)
                                          weak->setStatus (EditViewDialogs::useDefaultTempFolder());
                                  });
}

void MainCommands::chooseTempFolder()
{
    const auto chosen = chosenTempFolder();
    const auto start = chosen.isDirectory() ? chosen : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    tempFolderChooser = std::make_unique<juce::FileChooser> (
        "Choose a folder for temp audio (a \"Wavelot Temp\" folder is made inside it)", start, "*", false);

    juce::WeakReference<MainCommands> weak (this);
    tempFolderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                    [weak] (const juce::FileChooser& chooser)
                                    {
                                        if (weak == nullptr)
                                            return;

                                        juce::String status, warning;
                                        if (EditViewDialogs::applyChosenTempFolder (chooser.getResult(), status, warning))
                                            weak->setStatus (status);
                                        else if (warning.isNotEmpty())
                                            weak->showWarningBox ("Temp Audio Folder", warning);
                                    });
}

void MainCommands::repeatMixPaste()
{
    if (effects == nullptr)
        return;

    effects->setRepeatWithoutDialog (true);
    showMixPasteDialog();
    effects->setRepeatWithoutDialog (false);
}

void MainCommands::showMixPasteDialog()
{
    // The dialog is the effects' own, with the values every dialog remembers.
    if (effects == nullptr || clipboards.getCurrent().isEmpty() || ! parts.document.isLoaded() || parts.host.getCurrentView() != EditorView::edit)
        return;

    const std::vector<EffectParam> params { { "mode", "Mode", 1.0, { "Insert", "Overlap (mix)", "Replace" } },
                                            { "db", "Volume (dB)", 0.0, {} } };

    juce::WeakReference<MainCommands> weak (this);
    effects->getEffects().showEffectDialog (mixPasteTitle, params, [weak] (EffectValues values)
    {
        if (weak == nullptr)
            return;

        const auto text = weak->dispatcher.getEditCommands().mixPaste (juce::jlimit (0.0, 2.0, values["mode"]), values["db"]);
        if (text.isNotEmpty())
            weak->setStatus (text);
    }, {});
}
