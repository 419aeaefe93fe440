#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application shell as the commands see it: the command manager, the
    parts of the editor present, the state of its windows and the commands
    of the application itself. Message thread only. */
class ShellHost
{
public:
    virtual ~ShellHost() = default;

    virtual juce::ApplicationCommandManager& getCommandManager() = 0;

    virtual bool isCueListOpen() const = 0;
    virtual bool isUndoHistoryVisible() const = 0;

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
};
