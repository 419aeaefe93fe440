#pragma once

#include "app/WindowStatusLine.h"
#include "app/WindowTaskRunner.h"
#include "app/CommandTable.h"
#include "app/FileList.h"
#include "app/HandedFiles.h"
#include "app/OpenFiles.h"
#include "playback/PlaybackController.h"
#include "document/AudioDocument.h"
#include "document/DocumentEditTarget.h"
#include "editor/EditorServices.h"
#include "editor/ViewTargets.h"
#include "editview/OverviewBar.h"
#include "editview/PanelInfo.h"
#include "editview/TransportPanel.h"
#include "editview/WaveformView.h"
#include "multitrack/MultitrackView.h"
#include "multitrack/Session.h"
#include "multitrack/SessionEditTarget.h"
#include "playback/SessionPlayer.h"
#include "recording/RecordingController.h"
#include "ui/RestingTooltips.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class AutoEditController;
class EditViewLink;
class CrashRecovery;
class UpdateBoxes;
class MainCommands;
class MicCheckController;
class FilesController;
class SelfTestTarget;
class MultitrackController;
class SessionController;
class ExchangeController;
class BatchCommands;
class EffectsController;
class PluginsController;
struct CommandContext;

/** The content of the main window: its layout, what it owns, and the order
    in which that goes at shut-down. It owns the list of open files (whose
    live document the views, the player and every listener stay attached
    to), the session, the playback controller (the audio device, the
    transport and the player), the views and panels, the recording
    controller, the commands and the feature controllers: files and saving,
    the effects, the plug-ins, Auto Edit, the Mic Check, the Multitrack
    View's commands, the session files, the audio between the views, Batch
    Process, and crash recovery.
    Each feature registers its own commands (CommandRegistry), each with its
    rule and action in one place, at the end of the constructor, and owns
    its windows; the features are given the services (EditorServices) this
    component builds once, where it answers as the road of edits and the
    shell, never through this class.

    It stays the window-wide file-drop target, the 33 ms user-interface
    clock and the listener of the document and of the desktop's dark mode.

    Built with headless true by the command-line test runs: no window, jobs
    run at once on the calling thread, and no message box is shown.

    Message thread only, except where the audio thread reads the player's
    atomics.
*/
class MainComponent : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      public juce::DragAndDropContainer,
                      public juce::Timer,
                      public juce::ChangeListener,
                      public juce::DarkModeSettingListener,
                      public EditApplier,
                      public EditorShell
{
public:
    explicit MainComponent (bool headless);
    ~MainComponent() override;

    //==========================================================================
    // Component
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    //==========================================================================
    // Edits, players and transport

    /** The one way a finished result changes a document: on the live one it
        stops the transport, detaches the player, runs the edit (one
        AudioDocument edit that records its own undo step), re-attaches the
        player and refreshes the title; on a parked file it runs the edit and
        refreshes the file list. Dropped without running when the document
        is not loaded. */
    void applyEdit (AudioDocument& document, const std::function<void()>& edit) override;
    AudioDocument* findDocument (const juce::String& id) override     { return openFiles.findDocument (id); }

    void attachPlayer() override;
    void detachPlayer() override                             { playback.detachPlayer(); }
    void setView (EditorView view) override;

    void stopTransport() override;
    juce::int64 getPlayPosition() const;

    /** A scrub gesture; its press (phase 0) starts playback, reported as
        the starts of playback are (see reportStart). */
    void scrub (juce::int64 position, int phase);
    void notifyViewChanged();
    void goToStart();
    void goToEnd();

    void zoomIn();
    void zoomOut();
    void zoomOutFull();
    void zoomToSelection();
    void scrollViewTo (juce::int64 position);

    juce::int64 currentLength() const;
    juce::int64 selectionStart() const;
    juce::int64 selectionEnd() const;
    juce::int64 cursorPosition() const;
    void setCursorPosition (juce::int64 position);

    bool isPlayingOrPaused() const;

    /** While a recording runs: says "Stop recording first (Space)" on the
        status line and answers true, so the caller does nothing more. */
    bool refuseWhileRecording() override;

    //==========================================================================
    // Recording (the work is the recording controller's)

    bool isRecording() const noexcept override              { return recording != nullptr && recording->isRecording(); }
    RecordingController& getRecording() noexcept            { return *recording; }
    const RecordingController& getRecording() const noexcept { return *recording; }

    /** The last warning box's title and text (also in a test run, which shows no box). */
    const juce::String& getLastWarning() const noexcept     { return statusLine.getLastWarning(); }

    /** The window's message boxes, shown one at a time. */
    AlertQueue& getAlerts() noexcept                        { return alerts; }

    /** Opens a file a second start handed over: at once, or once no box,
        dialog or chooser is up, no save is being written and no recording
        runs, saying meanwhile that it waits (HandedFiles). */
    void openHandedFile (const juce::File& file);

    /** What a handed-over file waits for now, as HandedFiles words it; empty when nothing. */
    juce::String whatHandedFilesWaitFor() const;

    //==========================================================================
    // Timer, change handling, title
    void timerCallback() override;

    /** The user-interface clock's period while something moves (playback,
        a pause that may resume, recording, monitoring, a falling meter), and
        while nothing does. */
    static constexpr int activeTimerMs = 33;
    static constexpr int idleTimerMs = 1000;

    /** Puts the clock at the active pace at once (a start of playback). */
    void wakeTimer();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void darkModeSettingChanged() override;

    /** Replaces recovery.json with a snapshot of the unsaved work (see CrashRecovery). */
    void writeRecoveryFile();

    /** The main window's title for the current state, "*call.wav - Wavelot". */
    juce::String titleText() const;
    void updateTitle() override;

    /** Makes the menus and the command states read the editor again (nothing before the commands are made). */
    void refreshMenus() override;

    //==========================================================================
    // The transport panel's reading of the view that shows

    PanelInfo panelInfo() const;

    //==========================================================================
    // Drops and the device settings
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    //==========================================================================
    // The owned parts, for the commands and for tests

    bool isHeadless() const noexcept                        { return headless; }

    /** The live document of the Edit View (the same object while files are switched). */
    AudioDocument& getDocument() noexcept                   { return openFiles.getLiveDocument(); }
    const AudioDocument& getDocument() const noexcept       { return openFiles.getLiveDocument(); }

    const OpenFiles& getOpenFiles() const noexcept          { return openFiles; }
    PlaybackController& getPlayback() noexcept              { return playback; }

    /** The runner of long jobs (tests hold a headless job's completion through it). */
    WindowTaskRunner& getTasks() noexcept                   { return tasks; }
    const PlaybackController& getPlayback() const noexcept  { return playback; }
    juce::AudioFormatManager& getFormatManager() noexcept   { return formatManager; }

    /** The multitrack session and its player (played while the Multitrack View shows). */
    Session& getSession() noexcept                          { return session; }
    const Session& getSession() const noexcept              { return session; }
    SessionPlayer& getSessionPlayer() noexcept              { return sessionPlayer; }

    WaveformView& getWaveformView() noexcept                { return waveformView; }
    MultitrackView& getMultitrackView() noexcept            { return multitrackView; }
    TransportPanel& getTransportPanel() noexcept            { return transportPanel; }
    FileList& getFileList() noexcept                        { return fileList; }
    juce::MenuBarComponent* getMenuBar() noexcept           { return menuBar.get(); }

    /** The command manager, menus, clipboards and command windows. */
    MainCommands& getCommands() noexcept                    { return *commands; }

    /** The Edit View's host, with the starts of playback, pause and the skips. */
    EditViewLink& getEditView() noexcept;

    /** The crash-recovery snapshots and the start-up offer. */
    CrashRecovery& getRecovery() noexcept                   { return *recovery; }

    EditorView getCurrentView() const noexcept              { return views.currentView(); }

    /** What the transport, the commands and the timer act on: the document
        in the Edit View, the session in the Multitrack View. */
    EditTarget& getEditTarget() noexcept                    { return views.target(); }
    const EditTarget& getEditTarget() const noexcept        { return views.target(); }
    int getThemeSetting() const noexcept                    { return themeSetting; }

    /** Shows a text on the status line. */
    void setStatus (const juce::String& text)               { statusLine.setStatus (text); }

    /** A warning box (none in a test run); getLastWarning keeps its title and text. */
    void showWarning (const juce::String& title, const juce::String& text)
    {
        statusLine.showWarning (title, text);
    }

    //==========================================================================
    // The feature controllers

    /** The actions the features add for their commands; the commands' dispatcher runs them. */
    CommandRegistry& getCommandRegistry() noexcept                      { return commandRegistry; }

    FilesController& getFiles() noexcept                                { return *files; }

    /** The window, its parts and its controllers as the console checks drive them. */
    SelfTestTarget selfTestTarget();

    MicCheckController& getMicCheck() noexcept                          { return *micCheck; }
    AutoEditController& getAutoEdit() noexcept                          { return *autoEdit; }
    MultitrackController& getMultitrack() noexcept                      { return *multitrackController; }
    SessionController& getSessions() noexcept                           { return *sessions; }
    ExchangeController& getExchange() noexcept                          { return *exchange; }
    BatchCommands& getBatch() noexcept                                  { return *batch; }
    EffectsController& getEffects() noexcept                            { return *effects; }
    PluginsController& getPlugins() noexcept                            { return *plugins; }

    /** The status line at start. */
    static constexpr const char* readyText = "Ready  -  Wavelot by Orvanel";

private:
    /** Reports how a start of playback went: a start wakes the clock; with
        no output device open the transport stays stopped, and
        PlaybackController::noOutputText goes on the status line and one
        line in the log. */
    void reportStart (PlaybackController::Start result);

    void deselect();

    /** Sets the current view's cursor and selection (no change message). */
    void setTargetRange (juce::int64 position, juce::int64 selStart, juce::int64 selEnd);

    /** The current view's visible range. */
    juce::Range<juce::int64> visibleRange() const;

    /** The parts the constructor composes the window of, in its order: the
        files, the wiring of the file list, the tool row (with the Multitrack
        View's callbacks and buttons), the waveform and the transport panel,
        then the other features, each made once. */
    void makeFiles();
    void wireFileList();
    void wireToolRow();
    void wireMultitrack();
    void wireWaveform();
    void wireTransportPanel();
    void wireRecording();
    void makeFeatures();

    /** Closes the plug-ins' windows (nothing once the plug-ins are gone). */
    void closePluginWindows();

    /** After start-up: the offer of a crashed run's work (the boxes asked
        for meanwhile wait behind it), and the automatic update check six
        seconds later. */
    void scheduleStartUpChecks();
    void logTempFolder() const;
    void warnOfRefusedTempFolder();
    void refreshShownPosition (juce::int64 position);

    /** A click that moved the cursor while playing (not looping, not
        recording) plays on from the cursor to the end. */
    void restartPlaybackAt (juce::int64 from, juce::int64 end);

    const bool headless;

    /** The window's message boxes, one at a time; goes last, with any box still up. */
    AlertQueue alerts;

    /** The update check's boxes through `alerts` (a windowed run only). */
    std::shared_ptr<UpdateBoxes> updateBoxes;

    int themeSetting = 0;

    OpenFiles openFiles;
    juce::AudioFormatManager formatManager;

    // The session and its player come before the playback controller, whose
    // transport may hold the player until the controller goes.
    Session session;
    SessionPlayer sessionPlayer { session };

    // The two edit targets, the one of each view; the player reads the
    // positions of the one attached.
    DocumentEditTarget documentTarget { openFiles.getLiveDocument(),
                                        [this] (const std::function<void()>& edit) { applyEdit (getDocument(), edit); } };
    SessionEditTarget sessionTarget { session };

    PlaybackController playback { openFiles.getLiveDocument(), documentTarget };

    juce::TextButton editViewButton { "Edit View" };
    juce::TextButton multitrackViewButton { "Multitrack View" };
    juce::TextButton openButton { "Open" };
    juce::TextButton autoEditButton { "Auto Edit" };
    juce::TextButton volEnvButton { "Vol Env" };
    juce::TextButton panEnvButton { "Pan Env" };
    juce::TextButton cleanUpButton { "Clean Up" };
    WaveformView waveformView { openFiles.getLiveDocument() };
    OverviewBar overviewBar { openFiles.getLiveDocument(), waveformView };
    MultitrackView multitrackView { session };

    /** Each view's edit target and viewport, and the view that shows. */
    ViewTargets views { { documentTarget, waveformView }, { sessionTarget, multitrackView } };
    TransportPanel transportPanel;

    /** The status texts (on the transport panel) and the warning boxes (through the alerts). */
    WindowStatusLine statusLine { transportPanel, alerts, *this, headless };

    /** Long jobs, behind a progress window on this component or inline in a test run. */
    WindowTaskRunner tasks { this, headless };
    FileList fileList;
    RestingTooltips tooltips { *this };

    /** The crash-recovery snapshots and the start-up offer. */
    std::unique_ptr<CrashRecovery> recovery;

    /** True while a recording runs or the transport plays: an automatic
        update check then waits before it shows anything. */
    bool isBusyForUpdates() const;

    /** The registered commands with their actions: filled at the end of the
        constructor, its actions cleared first in the destructor. */
    CommandRegistry commandRegistry;

    /** What every feature is given: references to the parts above and to
        this component as the road of edits and the shell; made before the features. */
    EditorServices services { views, playback, statusLine, tasks, *this, *this, commandRegistry, *this, alerts, headless };

    // What recording sees of this component beyond the services; the
    // controller's second device callback comes after the playback's, and
    // it goes before the services it works through.
    class RecordingHostShell;
    std::shared_ptr<RecordingHostShell> recordingShell;
    std::unique_ptr<RecordingController> recording;

    /** The features with their own commands and windows. The files come
        first and go last: the other features open, save and choose through them. */
    std::unique_ptr<FilesController> files;
    std::unique_ptr<MicCheckController> micCheck;
    std::unique_ptr<AutoEditController> autoEdit;
    std::unique_ptr<MultitrackController> multitrackController;
    std::unique_ptr<SessionController> sessions;
    std::unique_ptr<ExchangeController> exchange;
    std::unique_ptr<BatchCommands> batch;

    /** The effects and the plug-ins: made on the commands (the Edit View's
        host they work through) and gone before them. */
    std::unique_ptr<EffectsController> effects;
    std::unique_ptr<PluginsController> plugins;

    /** The command manager, menus, clipboards and command windows; made last, gone first. */
    std::unique_ptr<MainCommands> commands;

    /** The menu bar along the top of this component, showing the commands' menus. */
    std::unique_ptr<juce::MenuBarComponent> menuBar;

    /** The files second starts hand over; gone first, so that none opens into a feature that is going. */
    std::unique_ptr<HandedFiles> handedFiles;
    void makeHandedFiles();

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
