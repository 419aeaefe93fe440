#pragma once

#include "app/CommandDispatch.h"
#include "app/ControllerHost.h"
#include "app/MainViewHost.h"
#include "app/KeysWindow.h"
#include "app/UndoHistoryWindow.h"
#include "editview/CueListComponent.h"
#include "effects/EffectCommands.h"
#include "effects/EffectsAppHost.h"
#include "effects/PluginEffect.h"
#include "multitrack/TrackInserts.h"
#include "plugins/PluginHost.h"

#include <map>
#include <memory>

class FileList;
class FilesController;
class MultitrackController;
class MultitrackView;
class PlaybackController;
class RecordingController;
class TransportPanel;
class WaveformView;

/** The main component's commands: the command manager with its key
    mappings, the one command target, the menu bar model, the Edit View's
    right-click menu, the six clipboards, and the small windows the commands
    open (Undo History, Cue List, Keyboard Shortcuts, Mix Paste, Properties,
    Temp Audio Folder).

    The main component owns one and forwards nothing: this object registers
    itself as the command manager's first target, listens to keys anywhere
    inside the main component, and shows the right-click menu of the waveform.
    The main component shows this model in its own menu bar.
    Message thread only.
*/
class MainCommands : public CommandHost,
                     public EffectsAppHost,
                     public juce::ApplicationCommandTarget,
                     public juce::MenuBarModel,
                     private juce::ChangeListener
{
public:
    /** What the commands work on: the main component's hosts, its views and
        panels, and the feature controllers they ask. */
    struct Parts
    {
        ControllerHost& host;
        MainViewHost& views;
        AudioDocument& document;
        Session& session;
        PlaybackController& playback;
        RecordingController& recording;
        WaveformView& waveformView;
        MultitrackView& multitrackView;
        TransportPanel& transportPanel;
        FileList& fileList;
        FilesController& files;
        MultitrackController& multitrack;
        CommandActions& actions;
    };

    explicit MainCommands (const Parts& parts);
    ~MainCommands() override;

    CommandDispatcher& getDispatcher() noexcept                        { return dispatcher; }

    /** The command windows while open (the Undo History window may be hidden). */
    UndoHistoryWindow* getUndoHistoryWindow() const noexcept           { return undoHistoryWindow.get(); }
    CueWindow* getCueListWindow() const noexcept                       { return cueListWindow.get(); }
    KeysWindow* getKeysWindow() const noexcept                         { return keysWindow.get(); }

    /** Keeps a dialog value under "title/key", as the dialogs keep theirs. */
    void rememberValue (const juce::String& titleAndKey, double value)  { rememberedValues[titleAndKey] = value; }

    /** Runs Mix Paste again with its remembered values, showing no dialog. */
    void repeatMixPaste();

    /** The effects: the shared parameter dialog (showEffectDialog), the
        in-place runner (runProcessing), the effects' own jobs and the
        Graphic Equalizer. Another feature's command uses these entry points. */
    EffectCommands& getEffects() noexcept                              { return *effects; }

    /** The VST3 plug-in host (the known plug-ins, the Plugin Manager) and the
        Edit View's plug-in effect. */
    PluginHost& getPluginHost() noexcept                               { return *pluginHost; }
    PluginEffect& getPluginEffect() noexcept                           { return *pluginEffect; }

    /** Closes an open plug-in effect as Cancel: the main component calls it
        when it switches, closes or makes a file and when it changes the view. */
    void closePluginEffect();

    /** The session's insert racks and editor windows. */
    TrackInserts& getTrackInserts() noexcept                           { return *trackInserts; }

    /** Closes every plug-in window: the effect (as Cancel), the rack and the insert editors. */
    void closePluginWindows();

    /** Sets the repeat flag every dialog shares: while it is set, a dialog
        applies its remembered values at once (the self test's road). */
    void setRepeatWithoutDialog (bool on) noexcept                      { repeatFlag = on; }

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
    Clipboards& getClipboards() override                               { return clipboards; }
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

    // EditViewWindowsHost
    void showUndoHistory() override;
    void showCueList() override;
    void showProperties() override;
    void showShortcuts() override;
    void showTempFolderDialog() override;
    void showMixPasteDialog() override;
    void showConvertSampleTypeDialog() override;
    void revealLogFolder() override;

    // EffectsHost
    int getLastEffect() const override                                 { return effects->getLastEffect(); }
    void runEffect (int commandId, bool repeatWithoutDialog) override;
    void showGenerateDialog (int commandId) override;
    void showLoudnessStatistics() override;
    bool hasNoiseProfile() const override                              { return effects->hasNoiseProfile(); }

    // EffectsAppHost
    // runTask: the one above serves the effects too (the same job and completion types).
    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override;
    juce::Component* getDialogParent() override;
    PreviewSource& getPreviewSource() override;

    // AutoEditHost: the main component's Auto Edit.
    void runAutoEdit() override;

    // RecordingHost and RecordingCommandsHost: the main component's recording
    // controller and Mic Check.
    bool isRecording() const override;
    void toggleRecord() override;
    bool isMonitoring() const override;
    void toggleMonitoring() override;
    void togglePunchAndRoll() override;
    juce::StringArray getRecordInputNames() const override;
    std::vector<InputPair> getRecordInputPairs() const override;
    InputPair getRecordInputPair() const override;
    void setRecordInputPair (InputPair pair) override;

    // MultitrackHost and MultitrackCommandsHost: the main component's session
    // and plug-in effects.
    void newSession() override;
    void performClipCommand (int commandId, juce::int64 fineStep) override;
    void fillSessionState (CommandContext&) const override;
    void performMultitrackCommand (int commandId) override;
    void showPluginManager() override;
    int getNumPluginEffects() const override                           { return pluginEffect->getNumEntries(); }
    void openPluginEffect (int index) override;
    juce::PopupMenu buildPluginsMenu() override                        { return pluginEffect->buildMenu(); }

    // ShellHost
    juce::ApplicationCommandManager& getCommandManager() override     { return commandManager; }
    unsigned getBuiltFeatures() const override;
    bool isCueListOpen() const override                                { return cueListWindow != nullptr; }
    bool isUndoHistoryVisible() const override;
    void showAudioDeviceSettings() override;
    void quit() override;
    void showAbout() override;
    void openWebsite() override;
    int getThemeSetting() const override;
    void applyThemeSetting (int setting) override;

    // UpdateCheckHost
    bool getAutomaticUpdateChecks() const override;
    void setAutomaticUpdateChecks (bool on) override;
    void checkForUpdates() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void chooseTempFolder();
    void showWarningBox (const juce::String& title, const juce::String& text);

    /** The main window's content: what the commands' windows and boxes belong to. */
    juce::Component& window() const noexcept                           { return parts.host.getWindowContent(); }

    Parts parts;

    juce::ApplicationCommandManager commandManager;
    Clipboards clipboards;
    CommandDispatcher dispatcher;

    std::unique_ptr<UndoHistoryWindow> undoHistoryWindow;
    std::unique_ptr<CueWindow> cueListWindow;
    std::unique_ptr<KeysWindow> keysWindow;

    /** Dialog values kept under "title/key", as the effect dialogs keep theirs. */
    std::map<juce::String, double> rememberedValues;

    /** While set, every dialog runs with its remembered values and shows none. */
    bool repeatFlag = false;

    std::unique_ptr<juce::FileChooser> tempFolderChooser;

    /** The effects; made first in the constructor, gone first in the destructor. */
    std::unique_ptr<EffectCommands> effects;

    /** The plug-in host, and the plug-in effect (gone before the effects it runs through). */
    std::unique_ptr<PluginHost> pluginHost;
    std::unique_ptr<PluginEffect> pluginEffect;
    std::unique_ptr<TrackInserts> trackInserts;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainCommands)
    JUCE_DECLARE_NON_COPYABLE (MainCommands)
};
