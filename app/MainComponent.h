#pragma once

#include "app/BackgroundTask.h"
#include "app/FileList.h"
#include "app/PlaybackTransport.h"
#include "app/SaveFlow.h"
#include "document/AudioDocument.h"
#include "document/BufferPlayer.h"
#include "editview/OverviewBar.h"
#include "editview/PanelInfo.h"
#include "editview/TransportPanel.h"
#include "editview/WaveformView.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class MainCommands;

/** The content of the main window and the hub of the editor: it owns the
    live document and the list of open files, the audio engine, the views and
    panels, and it is the window-wide file-drop target, the 33 ms
    user-interface clock and the listener of the document and of the
    desktop's dark mode.

    Every open file of the Edit View is parked in openFiles except the
    current one, whose state lives in `document`; switching files exchanges
    whole states with AudioDocument::swapWith, so the views, the player and
    every listener stay attached to the one `document` object.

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
                      public juce::DarkModeSettingListener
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
    // Background jobs

    /** Runs a document job: on a background task behind a progress window
        when showProgressWindow is set and the run is not headless (returns at
        once), otherwise at once here under the wait cursor (the completion
        has run when this returns). The completion gets (ok, cancelled). */
    void runTask (const juce::String& title, bool showProgressWindow,
                  std::function<bool (const ProgressFunction&)> job,
                  std::function<void (bool ok, bool cancelled)> completion);

    //==========================================================================
    // Edits, players and transport

    /** The one way a finished result changes the live document: stops the
        transport, detaches the player, runs the edit (one AudioDocument edit
        that records its own undo step), re-attaches the player and refreshes
        the title. Dropped without running when no document is loaded. */
    void applyEdit (const std::function<void()>& edit);

    void attachPlayer();
    void setView (int view);

    void play();
    void playLooped();
    void playToEnd();
    void playRange (juce::int64 start, juce::int64 end, bool loop);
    void stopTransport();
    void togglePause();
    void skipSeconds (double seconds);
    juce::int64 getPlayPosition() const;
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

    bool isPlayingOrPaused() const;

    //==========================================================================
    // Timer, change handling, title
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void darkModeSettingChanged() override;

    /** The main window's title for the current state, "*call.wav - Wavelot". */
    juce::String titleText() const;
    void updateTitle();

    //==========================================================================
    // Open files

    void switchToFile (int index);
    void newFile();
    void closeFileAt (int index);
    void closeCurrentFile();
    int openFileCount() const;
    PanelInfo panelInfo() const;

    /** The document of an index: `document` for the current entry, else the parked entry. */
    const AudioDocument* documentAt (int index) const;

    /** How a document is named in titles and status texts: its file's name,
        else its untitled name, else the given fallback. */
    static juce::String documentName (const AudioDocument& doc, const juce::String& fallback);

    //==========================================================================
    // Opening audio files

    void chooseFileToOpen();

    /** Opens one file, or switches to it when it is already open; the
        continuation runs once the open has finished, whatever its outcome. */
    void openFile (const juce::File& file, std::function<void()> continuation);

    /** Opens the paths one after another, each from the continuation of the
        one before. */
    void openFilesInTurn (juce::StringArray paths);

    FileList::Row fileListRow (int index) const;

    /** The file size above which opening shows a progress window. */
    static constexpr juce::int64 progressWindowBytes = 41943040;

    /** Whether opening this file shows a progress window: large files and
        the compressed formats, which take long to decode for their size. */
    static bool openNeedsProgressWindow (const juce::File& file);

    //==========================================================================
    // Saving and the "Save changes?" prompts (MainComponentSaving.cpp)

    void save (SaveFlow::SavedContinuation continuation);
    void saveAs (bool selectionOnly, SaveFlow::SavedContinuation continuation);
    void chooseExportTarget (const juce::String& title, const juce::String& message, const juce::File& defaultFile,
                             double sourceRate, int sourceChannels, juce::int64 length,
                             std::function<void (const juce::File&, const ExportFormat&)> onChosen,
                             std::function<void()> onCancel);
    void askToSaveFile (std::function<void()> continuation);
    void askToSaveEach (int startIndex, std::function<void()> continuation);
    void askToSaveAll (std::function<void()> continuation);

    /** The save roads with their questions and the export memory
        (lastExportFormat, lastSaveFolder); made on first use. */
    SaveFlow& saving();

    //==========================================================================
    // Drops and the device settings
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;
    void showAudioDeviceSettings();

    //==========================================================================
    const bool headless;
    int currentView = 0;   // 0 the Edit View, the only view so far

    AudioDocument document;
    std::vector<std::unique_ptr<AudioDocument>> openFiles;
    int currentFileIndex = 0;

    juce::AudioFormatManager formatManager;
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer sourcePlayer;
    PlaybackTransport transport;
    BufferPlayer bufferPlayer { document };
    double playerRate = 0.0;

    juce::TextButton editViewButton { "Edit View" };
    juce::TextButton openButton { "Open" };
    WaveformView waveformView { document };
    OverviewBar overviewBar { document, waveformView };
    TransportPanel transportPanel;
    FileList fileList;
    juce::TooltipWindow tooltipWindow { this };

    juce::int64 returnPosition = -1;
    bool paused = false;
    bool loopingPlayback = false;
    bool scrubGesture = false;
    int themeSetting = 0;

    std::unique_ptr<juce::FileChooser> fileChooser;

    /** The command manager, menus, clipboards and command windows; made last, gone first. */
    std::unique_ptr<MainCommands> commands;

    /** The menu bar along the top of this component, showing the commands' menus. */
    std::unique_ptr<juce::MenuBarComponent> menuBar;

    /** The status line at start. */
    static constexpr const char* readyText = "Ready  -  Wavelot by Orvanel";

private:
    struct OpenResults;

    void openFileDone (const juce::File& file, const std::shared_ptr<OpenResults>& results,
                       bool ok, bool cancelled);
    void deselect();
    void showWarning (const juce::String& title, const juce::String& text);
    void logTempFolder() const;
    void refreshShownPosition (juce::int64 position);

    // Defined where it is made; shared so the destructor needs no definition.
    class SaveHost;
    std::shared_ptr<SaveHost> saveHost;
    std::unique_ptr<SaveUi> saveUi;
    std::unique_ptr<SaveFlow> saveFlow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
