#pragma once

#include "app/CommandDispatch.h"
#include "app/CommandWindows.h"
#include "editor/EditorServices.h"
#include "app/MainViewHost.h"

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
    (CommandWindows). It is the one host the Edit View's commands ask
    (EditViewHost) and the shell's (CommandHost): its answers hand each call
    to the main component's hosts, the files, the recorder or the plug-ins.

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
        MainViewHost& views;
        AudioDocument& document;
        Session& session;
        RecordingController& recording;
        WaveformView& waveformView;
        TransportPanel& transportPanel;
        FileList& fileList;
        FilesController& files;
        MultitrackController& multitrack;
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
    // DocumentHost
    AudioDocument& getDocument() override;
    Clipboards& getClipboards() override                               { return windows.getClipboards(); }
    void applyEdit (const std::function<void()>& edit) override;
    void newFile() override;
    void closeCurrentFile() override;
    void updateTitle() override;
    void refreshFileList() override;
    void clearTransportSource() override;
    void attachPlayer() override;
    void runTask (const juce::String& title, bool showProgressWindow,
                  std::function<bool (const std::function<bool (float)>&)> job,
                  std::function<void (bool ok, bool cancelled)> completion) override;

    // ViewHost
    EditorView getCurrentView() const override;
    EditTarget& getEditTarget() override;
    void setView (EditorView view) override;
    void setStatus (const juce::String& text) override;
    void refreshMenus() override;
    EditPositions getTargetPositions() override;
    void setTargetPositions (const EditPositions& positions) override;
    void scrollViewTo (juce::int64 start) override;
    void zoomViewAbout (double factor, juce::int64 anchor) override;
    void zoomOut() override;
    void zoomOutFull() override;
    void zoomToSelection() override;
    void notifyViewChanged() override;
    bool isSpectralView() const override;
    void setSpectralView (bool on) override;

    // TransportHost
    bool isPlaying() const override;
    bool isPaused() const override;
    juce::int64 getPlayPosition() const override;
    void stopTransport() override;
    void play() override;
    void playLooped() override;
    void playToEnd() override;
    void playRange (juce::int64 start, juce::int64 end, bool loop) override;
    void togglePause() override;
    void skipSeconds (double seconds) override;
    void setReturnPosition (juce::int64 position) override;

    // EditViewWindowsHost: the command windows'.
    void showUndoHistory() override                                    { windows.showUndoHistory(); }
    void showCueList() override                                        { windows.showCueList(); }
    void showProperties() override                                     { windows.showProperties(); }
    void showShortcuts() override                                      { windows.showShortcuts(); }
    void showTempFolderDialog() override                               { windows.showTempFolderDialog(); }
    void showMixPasteDialog() override                                 { windows.showMixPasteDialog(); }
    void revealLogFolder() override                                    { windows.revealLogFolder(); }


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
    CommandWindows windows;             // before the dispatcher: its Edit View commands use the clipboards
    CommandDispatcher dispatcher;

    /** The features that own the effects and the plug-ins (see setFeatures). */
    EffectsController* effects = nullptr;
    PluginsController* plugins = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainCommands)
    JUCE_DECLARE_NON_COPYABLE (MainCommands)
};
