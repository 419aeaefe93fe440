#pragma once

#include "editor/EditorServices.h"
#include "editor/JobDocument.h"
#include "recording/RecordInputs.h"
#include "recording/Recorder.h"
#include "recording/RecordingShell.h"
#include "recording/SessionTakes.h"

#include <functional>

/** The main component's side of recording: Record and its stop, the work of
    every timer tick while a take grows (status line, record head, live
    waveform, input meters, the disk-space watch), Punch and Roll, input
    monitoring, the record-input choices and the audio device line of the
    log.

    It works through the editor's services (the player and its device, the
    view that shows, the status line, the road of edits, the shell's Stop,
    menus and title) and, for what they do not offer, the recording shell.
    It owns the Recorder, registered with the services' device manager as a
    device callback from construction to destruction (construct it after the
    playback's own callback, so the recorder runs second), and the record
    inputs. Everything here runs on the message thread.

    Takes always stream into raw sample files. Stopping keeps them: an Edit
    View take is inserted into the open file at the cursor the recording
    began at (one undo step "Record"), or becomes a new untitled 24-bit file
    when the Edit View is empty; a take at another rate than the file is
    converted block by block, and when the converted copy cannot be written
    the take opens as a new file at its own rate rather than being lost.

    In the Multitrack View a recording is one take per armed track (the
    selected track armed when none is), from each track's inputs, while the
    session plays from the record start; the capture begins with the first
    block heard (not with the silence the player holds while it feeds its
    inserts their pre-roll) so the takes line up with what was heard. Stopping places
    each take as a clip on its track at the record start, with the device's
    latency trimmed from its start, as one undo step of the session; a take
    that failed does not make the others go.
*/
class RecordingController
{
public:
    RecordingController (EditorServices& services, RecordingShell& shell);
    ~RecordingController();

    //==========================================================================
    // Record

    bool isRecording() const noexcept                   { return recorder.isRecording(); }

    /** Record / Stop: stops a running recording, else asks for the
        microphone and starts one in the current view. */
    void toggleRecord();

    /** Starts a recording in the current view (after the permission). */
    void startRecording();

    /** One 33 ms timer tick while recording, in place of the playback work. */
    void recordingTick();

    /** Ends the recording and keeps its takes. */
    void stopRecording();

    /** A note the status line shows beside the recording's time while it
        runs (a file waiting for the recording to stop); empty for none. */
    void setStatusNote (const juce::String& note);

    /** Feeds the level meter from the recorder's peaks of a pair. */
    void updateInputMeters (InputPair pair);

    /** The live take on the waveform (or the takes on their tracks) and the
        view that follows the head. */
    void followRecording();

    /** The disk-space watch: stops the recording (keeping it) below 200 MiB
        free, warns once below 2 GiB. True when it stopped the recording. */
    bool checkDiskSpace();

    //==========================================================================
    // Punch and Roll

    /** Command "Punch and Roll" while nothing records. */
    void togglePunchAndRoll();
    void startPunchAndRoll();

    /** Replaces the file from the punch point to its end by the take past
        the run-up and the latency; true when the file changed. */
    bool finishPunchAndRoll (const SampleStorePtr& store, double takeRate, int latencySamples);

    /** Sets the punch point and the run-up before it, in samples of the
        open file (which the take then goes into), as starting Punch and
        Roll does from the cursor. */
    void setPunchPoint (juce::int64 point, juce::int64 runUp);

    bool isPunchActive() const noexcept                 { return punchActive; }
    juce::int64 getPunchPoint() const noexcept          { return punchPoint; }
    juce::int64 getPunchRunUp() const noexcept          { return punchRunUp; }

    //==========================================================================
    // Monitoring, inputs and the device

    bool isMonitoring() const noexcept                  { return monitoring; }
    void setInputMonitoring (bool on);

    /** The timer's meter step while nothing plays or records. */
    void monitoringTick();

    /** Rebuilds the record-input choices from the current device. */
    void refreshInputChoices();

    /** Logs the audio device line when it differs from the last one logged. */
    void showDeviceStatus();

    /** The device line for the current device, "none" without one. */
    juce::String describeDevice();

    /** The device manager reported a change: new choices, and the device line. */
    void deviceChanged();

    /** Makes choice n of the record inputs the Edit View's input, saying so. */
    void chooseEditViewInput (int n);

    //==========================================================================
    // State

    Recorder& getRecorder() noexcept                    { return recorder; }
    const Recorder& getRecorder() const noexcept        { return recorder; }
    RecordInputs& getInputs() noexcept                  { return inputs; }
    const RecordInputs& getInputs() const noexcept      { return inputs; }

    juce::int64 getRecordStart() const noexcept         { return recordStart; }
    bool isRecordingIntoSession() const noexcept        { return recordIntoSession; }
    const std::vector<int>& getRecordTracks() const noexcept { return recordTracks; }

    /** Recordings onto tracks kept so far in this run; numbers the clip names. */
    int getTakeCounter() const noexcept                 { return takeCounter; }
    const juce::String& getLastDeviceText() const noexcept { return lastDeviceText; }

    /** Free bytes on the volume holding a folder; the volume's own answer
        unless a test replaces it. */
    std::function<juce::int64 (const juce::File&)> freeBytesOnVolume;

    /** Opens the device's inputs; ensureInputOpen on the services' device
        manager unless a test replaces it. False with the error for the user. */
    std::function<bool (juce::String& error)> openInput;

    /** Below this many free bytes a recording neither starts nor goes on. */
    static constexpr juce::int64 minimumFreeBytes = 209715200;

    /** Below this many free bytes a recording warns once. */
    static constexpr juce::int64 lowFreeBytes = 2147483648LL;

    /** Ticks between two checks of the free space and the takes' writes. */
    static constexpr int diskCheckInterval = 30;

    static constexpr const char* microphoneRefusedText =
        "Wavelot isn't allowed to use the microphone. Allow it in System Settings > Privacy & Security > Microphone.";

    /** A rate as messages write it: six significant digits, no fixed decimals. */
    static juce::String rateText (double rate);

private:
    /** Stops the transport, opens the input and picks the folder for the
        takes; false (after saying why, titled title) when the input can't open. */
    bool prepareToCapture (const juce::String& title);

    void requestMicrophone (std::function<void()> granted, std::function<void()> refused);
    bool startSessionCapture (Session& session);
    void followOnTracks();
    void keepTakesOnTracks (const std::vector<SampleStorePtr>& stores, const std::vector<bool>& failedTakes,
                            double takeRate, bool anyFailed);
    void reportNothingKept (bool anyFailed);
    juce::int64 freeBytes (const juce::File& folder) const;
    void keepEditViewTake (const SampleStorePtr& store, double takeRate);
    void openTakeAsNewFile (const SampleStorePtr& store, double takeRate);
    juce::String recordingStatus (double elapsedSeconds) const;
    juce::String recordingState (double elapsedSeconds) const;

    /** Shows a stopped recording's outcome on the status line, followed by
        what the recording lost while it ran, if anything. */
    void reportStatus (const juce::String& text);

    EditorServices& services;
    RecordingShell& shell;
    Recorder recorder;
    RecordInputs inputs;

    juce::int64 recordStart = 0;

    /** The file an Edit View recording goes into: a file opened while it
        runs (a second start) may become current, and the take still lands
        here (or opens on its own when this file went). */
    JobDocument recordedInto;

    /** The file the take goes into when it is kept: the one recorded into,
        even when another is current now; nullptr once it went. */
    AudioDocument* takeTarget();

    bool recordIntoSession = false;
    std::vector<int> recordTracks;
    int takeCounter = 0;
    juce::File recordFolder;
    int diskCheckTicks = 0;
    bool lowDiskWarned = false;
    juce::String statusNote;

    /** While a stopped recording is being kept: "Recording lost N ms because
        the disk could not keep up" when the capture ring overflowed, else empty. */
    juce::String lossNote;

    bool punchActive = false;
    juce::int64 punchPoint = 0;
    juce::int64 punchRunUp = 0;

    bool monitoring = false;
    juce::String lastDeviceText;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RecordingController)
    JUCE_DECLARE_NON_COPYABLE (RecordingController)
};
