#pragma once

#include "recording/RecordInputs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** What the shell's own commands run on beyond the services and the Edit
    View's host: the application (quit, About, the website, the device
    settings, the theme), the plug-in effects, the check for a newer
    version, and the recorder (recording, monitoring, punch-and-roll and the
    Edit View's record input). Message thread only. */
class ShellHost
{
public:
    virtual ~ShellHost() = default;

    virtual void showAudioDeviceSettings() = 0;
    virtual void quit() = 0;
    virtual void showAbout() = 0;
    virtual void openWebsite() = 0;

    /** The theme setting the View menu ticks (0 system, 1 light, 2 dark), and
        re-colouring everything for a new one. */
    virtual int getThemeSetting() const = 0;
    virtual void applyThemeSetting (int setting) = 0;

    /** The known effect plug-ins: opening entry n of their menu as last
        built, and building it (item ids from CommandIds::pluginEffectBase). */
    virtual void openPluginEffect (int index) = 0;
    virtual juce::PopupMenu buildPluginsMenu() = 0;

    /** The check for a newer version, by hand or automatically. */
    virtual bool getAutomaticUpdateChecks() const = 0;
    virtual void setAutomaticUpdateChecks (bool on) = 0;
    virtual void checkForUpdates() = 0;

    virtual void toggleRecord() = 0;
    virtual bool isMonitoring() const = 0;
    virtual void toggleMonitoring() = 0;
    virtual void togglePunchAndRoll() = 0;

    /** The Edit View's record-input choices (names and device channel
        pairs) and the one in use. */
    virtual juce::StringArray getRecordInputNames() const = 0;
    virtual std::vector<InputPair> getRecordInputPairs() const = 0;
    virtual InputPair getRecordInputPair() const = 0;
    virtual void setRecordInputPair (InputPair pair) = 0;
};
