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
#include "platform/DesktopOpen.h"
#include "services/UpdateCheck.h"

MainCommands::MainCommands (const Parts& partsToUse)
    : parts (partsToUse),
      windows ({ partsToUse.services, *this, dispatcher, commandManager, partsToUse.session, partsToUse.transportPanel }),
      dispatcher (*this, partsToUse.services.commands)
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

    windows.closeAll();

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
    windows.setEffects (effectsToUse);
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
EditorView MainCommands::getCurrentView() const                              { return parts.services.views.currentView(); }
EditTarget& MainCommands::getEditTarget()                                    { return parts.services.views.target(); }

void MainCommands::setView (EditorView view)
{
    parts.services.shell.setView (view);
    refreshMenus();
}

void MainCommands::setStatus (const juce::String& text)                      { parts.services.status.setStatus (text); }

void MainCommands::refreshMenus()
{
    menuItemsChanged();
    commandManager.commandStatusChanged();
}

void MainCommands::applyEdit (const std::function<void()>& edit)             { parts.services.edits.applyEdit (edit); }
void MainCommands::newFile()                                                 { parts.files.newFile(); }
void MainCommands::closeCurrentFile()
{
    auto& files = parts.files;
    files.closeFileAt (files.currentFileIndex());
}

void MainCommands::updateTitle()                                             { parts.services.shell.updateTitle(); }
void MainCommands::refreshFileList()                                         { parts.fileList.refresh(); }
void MainCommands::clearTransportSource()                                    { parts.services.playback.detachPlayer(); }
void MainCommands::attachPlayer()                                            { parts.services.edits.attachPlayer(); }

void MainCommands::runTask (const juce::String& title, bool showProgressWindow,
                            std::function<bool (const std::function<bool (float)>&)> job,
                            std::function<void (bool ok, bool cancelled)> completion)
{
    parts.services.tasks.run (title, showProgressWindow, std::move (job), std::move (completion));
}

bool MainCommands::isPlaying() const                                         { return parts.services.playback.isPlaying(); }
bool MainCommands::isPaused() const                                          { return parts.services.playback.isPaused(); }
juce::int64 MainCommands::getPlayPosition() const                            { return parts.services.playback.getPlayPosition(); }
void MainCommands::stopTransport()                                           { parts.services.shell.stopTransport(); }
void MainCommands::play()                                                    { parts.views.play(); }
void MainCommands::playRange (juce::int64 start, juce::int64 end, bool loop) { parts.views.playRange (start, end, loop); }
void MainCommands::togglePause()                                             { parts.views.togglePause(); }
void MainCommands::skipSeconds (double seconds)                              { parts.views.skipSeconds (seconds); }
void MainCommands::setReturnPosition (juce::int64 position)                  { parts.services.playback.setReturnPosition (position); }

EditPositions MainCommands::getTargetPositions()
{
    return parts.services.views.target().getPositions();
}

void MainCommands::setTargetPositions (const EditPositions& positions)
{
    parts.services.views.target().setPositions (positions.cursor, positions.selStart, positions.selEnd);
}

void MainCommands::scrollViewTo (juce::int64 start)                          { parts.services.views.viewport().scrollTo (start); }
void MainCommands::zoomViewAbout (double factor, juce::int64 anchor)         { parts.services.views.viewport().zoomAbout (factor, anchor); }
void MainCommands::notifyViewChanged()                                       { parts.services.views.target().sendChangeMessage(); }

bool MainCommands::isSpectralView() const                                    { return parts.waveformView.isSpectralView(); }
void MainCommands::setSpectralView (bool on)                                 { parts.waveformView.setSpectralView (on); }

int MainCommands::getThemeSetting() const                                    { return parts.views.getThemeSetting(); }

void MainCommands::applyThemeSetting (int setting)
{
    parts.views.setThemeSetting (setting);
    applyTheme (setting);
}

void MainCommands::showAudioDeviceSettings()                                 { parts.views.showAudioDeviceSettings(); }
void MainCommands::zoomOut()                                                 { parts.services.views.zoomOut(); }
void MainCommands::zoomOutFull()                                             { parts.services.views.viewport().zoomOutFull(); }
void MainCommands::zoomToSelection()                                         { parts.services.views.viewport().zoomToSelection(); }
void MainCommands::playToEnd()                                               { parts.views.playToEnd(); }
void MainCommands::playLooped()                                              { parts.views.playLooped(); }

bool MainCommands::isRecording() const                                       { return parts.services.shell.isRecording(); }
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
    if (! parts.services.headless)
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
