#include "app/MainCommands.h"

#include "app/AboutComponent.h"
#include "app/AudioDeviceSettings.h"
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
      link ({ partsToUse.services, partsToUse.document, windows, partsToUse.files,
              partsToUse.fileList, partsToUse.waveformView, partsToUse.reportStart }),
      windows ({ partsToUse.services, link, dispatcher, commandManager, partsToUse.session, partsToUse.transportPanel }),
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
void MainCommands::refreshMenus()
{
    menuItemsChanged();
    commandManager.commandStatusChanged();
}

int MainCommands::getThemeSetting() const                                    { return parts.themeSetting; }

void MainCommands::applyThemeSetting (int setting)
{
    parts.themeSetting = setting;
    applyTheme (setting);
}

void MainCommands::showAudioDeviceSettings()                                 { showAudioDeviceSettingsWindow (parts.services.playback, window()); }

bool MainCommands::isRecording() const                                       { return parts.services.shell.isRecording(); }
void MainCommands::toggleRecord()                                            { parts.recording.toggleRecord(); }
bool MainCommands::isMonitoring() const                                      { return parts.recording.isMonitoring(); }
void MainCommands::toggleMonitoring()
{
    parts.recording.setInputMonitoring (! isMonitoring());
    parts.wakeClock();
}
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
