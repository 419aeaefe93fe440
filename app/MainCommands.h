#pragma once

#include "app/CommandDispatch.h"
#include "app/CommandWindows.h"
#include "editor/EditorServices.h"
#include "app/EditViewLink.h"

class EffectsController;
class FileList;
class FilesController;
class MultitrackController;
class PluginsController;
class RecordingController;
class Session;
class TransportPanel;
class WaveformView;

/** The main component's commands: the command manager with its key
    mappings, the one command target, the menu bar model, the Edit View's
    right-click menu, and the windows the commands open with the clipboards
    (CommandWindows). The Edit View's commands ask through its EditViewLink;
    the shell's ask it (CommandHost), and it hands each call to the
    recorder, the plug-ins, the update check or the application.

    The main component owns one: once every command is registered, this
    object registers itself as the command manager's first target (see
    registerCommands); it listens to keys anywhere inside the main
    component and shows the right-click menu of the waveform.
    The main component shows this model in its own menu bar.
    Message thread only.
*/
class MainCommands : public CommandHost,
                     public juce::ApplicationCommandTarget,
                     public juce::MenuBarModel,
                     private juce::ChangeListener
{
public:
    /** What the commands work on: the services (with the player and the
        command registry), the main component's transport and views, its
        panels, and the feature controllers they ask. */
    struct Parts
    {
        EditorServices& services;
        AudioDocument& document;
        Session& session;
        RecordingController& recording;
        WaveformView& waveformView;
        TransportPanel& transportPanel;
        FileList& fileList;
        FilesController& files;
        MultitrackController& multitrack;

        /** The theme setting the View menu ticks (0 system, 1 light, 2 dark). */
        int& themeSetting;

        /** Puts the user-interface clock at the active pace (the input monitor moves the meter). */
        std::function<void()> wakeClock;

        /** Reports how a start of playback went (see EditViewLink::Parts). */
        std::function<void (PlaybackController::Start)> reportStart;
    };

    explicit MainCommands (const Parts& parts);
    ~MainCommands() override;

    CommandDispatcher& getDispatcher() noexcept                        { return dispatcher; }

    /** Gives the command manager the registered commands, makes this its
        first target and applies keys.xml: called once the registry holds
        every command, since keys.xml may only name registered ones. */
    void registerCommands();

    /** The commands' windows and the clipboards. */
    CommandWindows& getWindows() noexcept                              { return windows; }

    /** The effects and the plug-ins the Edit View's effect calls and the
        plug-in menu go to; the main component gives them once they are made
        (they are made on these commands) and takes them back before they go.
        Until then there is no last effect, no noise profile and no plug-in. */
    void setFeatures (EffectsController* effectsToUse, PluginsController* pluginsToUse) noexcept;

    /** Shows the Edit View's right-click menu at the mouse. */
    void showEditViewMenu();

    /** Makes the menus and the command states read the editor again. */
    void refreshMenus();

    //==========================================================================
    // ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    // MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    //==========================================================================
    /** The Edit View's host the document, view and transport commands, the
        effects and the plug-in effect work through. */
    EditViewLink& getEditView() override                               { return link; }

    // RecordingCommandsHost: the main component's recording controller.
    bool isRecording() const override;
    void toggleRecord() override;
    bool isMonitoring() const override;
    void toggleMonitoring() override;
    void togglePunchAndRoll() override;
    juce::StringArray getRecordInputNames() const override;
    std::vector<InputPair> getRecordInputPairs() const override;
    InputPair getRecordInputPair() const override;
    void setRecordInputPair (InputPair pair) override;

    // ShellHost
    juce::ApplicationCommandManager& getCommandManager() override     { return commandManager; }
    bool isCueListOpen() const override                                { return windows.isCueListOpen(); }
    bool isUndoHistoryVisible() const override                         { return windows.isUndoHistoryVisible(); }
    void showAudioDeviceSettings() override;
    void quit() override;
    void showAbout() override;
    void openWebsite() override;
    int getThemeSetting() const override;
    void applyThemeSetting (int setting) override;
    void openPluginEffect (int index) override;
    juce::PopupMenu buildPluginsMenu() override;

    // UpdateCheckHost
    bool getAutomaticUpdateChecks() const override;
    void setAutomaticUpdateChecks (bool on) override;
    void checkForUpdates() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The main window's content: what the commands' windows and boxes belong to. */
    juce::Component& window() const noexcept                           { return parts.services.window; }

    Parts parts;

    juce::ApplicationCommandManager commandManager;
    EditViewLink link;                  // before the windows and the dispatcher, which work through it
    CommandWindows windows;             // before the dispatcher: its Edit View commands use the clipboards
    CommandDispatcher dispatcher;

    /** The features that own the effects and the plug-ins (see setFeatures). */
    EffectsController* effects = nullptr;
    PluginsController* plugins = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainCommands)
    JUCE_DECLARE_NON_COPYABLE (MainCommands)
};
