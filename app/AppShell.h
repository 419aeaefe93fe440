#pragma once

#include "app/ShellHost.h"
#include "editor/EditorServices.h"

#include <functional>

class PluginsController;
class RecordingController;

/** The application's answers to the shell's commands: the recorder, the
    plug-in effects, the update check, the theme, About, the website, the
    device settings and quitting. Message thread only. */
class AppShell : public ShellHost
{
public:
    struct Parts
    {
        EditorServices& services;
        RecordingController& recording;

        /** The theme setting the View menu ticks (the main component follows the desktop's dark mode by it). */
        int& themeSetting;

        /** Puts the user-interface clock at the active pace (the input monitor moves the meter). */
        std::function<void()> wakeClock;
    };

    explicit AppShell (Parts parts);

    /** The plug-ins the Effects menu lists and opens: given once they are
        made, taken back before they go (none: an empty menu). */
    void setPlugins (PluginsController* pluginsToUse) noexcept    { plugins = pluginsToUse; }

    void showAudioDeviceSettings() override;
    void quit() override;
    void showAbout() override;
    void openWebsite() override;
    int getThemeSetting() const override                           { return parts.themeSetting; }
    void applyThemeSetting (int setting) override;
    void openPluginEffect (int index) override;
    juce::PopupMenu buildPluginsMenu() override;

    bool getAutomaticUpdateChecks() const override;
    void setAutomaticUpdateChecks (bool on) override;
    void checkForUpdates() override;

    void toggleRecord() override;
    bool isMonitoring() const override;
    void toggleMonitoring() override;
    void togglePunchAndRoll() override;
    juce::StringArray getRecordInputNames() const override;
    std::vector<InputPair> getRecordInputPairs() const override;
    InputPair getRecordInputPair() const override;
    void setRecordInputPair (InputPair pair) override;

private:
    Parts parts;
    PluginsController* plugins = nullptr;

    JUCE_DECLARE_NON_COPYABLE (AppShell)
};
