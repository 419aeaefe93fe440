/*
 * Forwards the shell's commands to the objects that carry them out: the recorder and its inputs,
 * the plug-ins controller, the update check, the theme and the dialogs. It holds references rather
 * than copies, so getters report the current state of those objects. Only the plug-ins controller
 * may be absent, and the two methods that use it check for that.
 */
#include "app/AppShell.h"

#include "app/AboutComponent.h"
#include "app/AudioDeviceSettings.h"
#include "app/PluginsController.h"
#include "platform/DesktopOpen.h"
#include "recording/RecordingController.h"
#include "services/ProductInfo.h"
#include "services/UpdateCheck.h"
#include "ui/Theme.h"

// Moving Parts moves the wakeClock callback, but its references still point at the caller's
// objects, which must outlive this one.
AppShell::AppShell (Parts partsToUse) : parts (std::move (partsToUse)) {}

void AppShell::showAudioDeviceSettings()
{
    showAudioDeviceSettingsWindow (parts.services.playback, parts.services.window);
}

void AppShell::quit()
{
    // This asks the application to quit rather than ending it, so the application can still refuse
    // or finish work first. With no application instance it does nothing.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void AppShell::showAbout()
{
    if (! parts.services.headless)
        showAboutBox (&parts.services.window);
}

void AppShell::openWebsite()
{
    platform::openInDesktop (makerWebSite());
}

void AppShell::applyThemeSetting (int setting)
{
    // Stored before the theme is applied, so getThemeSetting gives the new value to anything that
    // asks during the change.
    parts.themeSetting = setting;
    applyTheme (setting);
}

// The Effects menu's plug-in entries are plain items: the dispatcher opens them by number.
void AppShell::openPluginEffect (int index)
{
    if (plugins != nullptr)
        plugins->openEffect (index);
}

juce::PopupMenu AppShell::buildPluginsMenu()
{
    return plugins != nullptr ? plugins->buildEffectsMenu() : juce::PopupMenu();
}

//==============================================================================
bool AppShell::getAutomaticUpdateChecks() const
{
    return updates::automaticUpdateChecks();
}

void AppShell::setAutomaticUpdateChecks (bool on)
{
    updates::setAutomaticUpdateChecks (on);
    // Refreshed after the setting is stored, so a menu that reads it back gets the new value.
    parts.services.shell.refreshMenus();
}

void AppShell::checkForUpdates()
{
    updates::checkForUpdates (true, &parts.services.window, nullptr);
}

//==============================================================================
void AppShell::toggleRecord()
{
    parts.recording.toggleRecord();
}

bool AppShell::isMonitoring() const
{
    return parts.recording.isMonitoring();
}

void AppShell::toggleMonitoring()
{
    parts.recording.setInputMonitoring (! isMonitoring());
    // Called when monitoring goes off as well as on. Parts must supply this callback, since
    // calling an empty std::function throws.
    parts.wakeClock();
}

void AppShell::togglePunchAndRoll()
{
    parts.recording.togglePunchAndRoll();
}

juce::StringArray AppShell::getRecordInputNames() const
{
    return parts.recording.getInputs().getNames();
}

std::vector<InputPair> AppShell::getRecordInputPairs() const
{
    return parts.recording.getInputs().getChoices();
}

InputPair AppShell::getRecordInputPair() const
{
    return parts.recording.getInputs().getEditViewInput();
}

void AppShell::setRecordInputPair (InputPair pair)
{
    parts.recording.getInputs().setEditViewInput (pair);
}
