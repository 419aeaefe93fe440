// Record, the recording tick and the stop that keeps the takes.
#include "recording/RecordingController.h"

#include "document/LayoutConverter.h"
#include "document/TempFolder.h"
#include "ui/TimeRuler.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace
{
juce::String sizeText (juce::int64 bytes)
{
    return juce::File::descriptionOfSizeInBytes (juce::jmax<juce::int64> (0, bytes));
}

juce::String millisecondsText (double seconds)
{
    // At 1000 samples a second one sample is one millisecond, so 1.5 s is passed as position 1500;
    // the cast cuts off anything finer.
    return formatTime ((juce::int64) (seconds * 1000.0), 1000.0);
}
} // namespace

RecordingController::RecordingController (EditorServices& servicesToUse, RecordingShell& owner)
    : services (servicesToUse), shell (owner)
{
    freeBytesOnVolume = [] (const juce::File& folder) { return folder.getBytesFreeOnVolume(); };
    openInput = [this] (juce::String& error) { return ensureInputOpen (services.playback.getDeviceManager(), error); };

    // If a device is already running, the manager calls audioDeviceAboutToStart() from here, so
    // the recorder gets its rate and ring without waiting for a restart.
    services.playback.getDeviceManager().addAudioCallback (&recorder);
    refreshInputChoices();
}

RecordingController::~RecordingController()
{
    // With the flags cleared first, the stop call that removal sends to the recorder isn't taken
    // for a device lost during a recording. Removal must come before the recorder is destroyed, as
    // the audio thread calls into it until then.
    recorder.clearRecordingFlags();
    services.playback.getDeviceManager().removeAudioCallback (&recorder);
}

juce::String RecordingController::rateText (double rate)
{
    std::ostringstream text;
    // Six significant digits print 44100 as "44100" and 22050.5 as "22050.5", with no trailing
    // zeros.
    text << std::setprecision (6) << rate;
    return text.str();
}

juce::int64 RecordingController::freeBytes (const juce::File& folder) const
{
    // A negative answer counts as no space at all, so it falls under the recording limits instead
    // of reaching the messages as a negative size.
    return juce::jmax<juce::int64> (0, freeBytesOnVolume (folder));
}

void RecordingController::requestMicrophone (std::function<void()> granted, std::function<void()> refused)
{
    // Desktop systems grant at once, inside the request.
    juce::WeakReference<RecordingController> self (this);
    juce::RuntimePermissions::request (juce::RuntimePermissions::recordAudio,
                                       [self, granted = std::move (granted), refused = std::move (refused)] (bool ok)
    {
        // The answer may arrive after this controller is gone, and the callbacks passed by
        // toggleRecord() hold a plain this, so neither may run then.
        if (self == nullptr)
            return;
        if (ok)
            granted();
        else
            refused();
    });
}

//==============================================================================
void RecordingController::toggleRecord()
{
    // Stopping is decided before permission is requested, so a running recording can be ended
    // whatever the answer would be.
    if (recorder.isRecording())
    {
        stopRecording();
        return;
    }

    requestMicrophone ([this] { startRecording(); },
                       [this]
                       {
                           juce::Logger::writeToLog ("Record: microphone permission refused");
                           services.status.showWarning ("Record", microphoneRefusedText);
                       });
}

// The steps shared by the start of a capture: stops playback, opens an input, then resets the disk
// watch for the new recording. On false the user has already been warned, so the caller just
// returns.
bool RecordingController::prepareToCapture (const juce::String& title)
{
    services.shell.stopTransport();

    juce::String error;
    const bool opened = openInput (error);
    // Runs before the result is tested, because even a failed attempt may have changed the device
    // and the choices must match what is there now.
    refreshInputChoices();
    if (! opened)
    {
        juce::Logger::writeToLog (title + ": input could not be opened: " + error);
        services.status.showWarning (title, error);
        return false;
    }

    // Kept for the whole recording, so the disk checks and messages in later ticks refer to the
    // folder looked up here.
    recordFolder = tempAudioFolder();
    diskCheckTicks = 0;
    lowDiskWarned = false;
    return true;
}

void RecordingController::startRecording()
{
    if (! prepareToCapture ("Record"))
        return;

    const auto free = freeBytes (recordFolder);
    // The same limit ends a running recording in checkDiskSpace(), so one that its first disk
    // check would stop is refused here instead.
    if (free < minimumFreeBytes)
    {
        const auto path = recordFolder.getFullPathName();
        juce::Logger::writeToLog ("Record refused: " + sizeText (free) + " free in " + path);
        services.status.showWarning ("Record", "There isn't enough free space to record (" + sizeText (free)
                                                   + " left on the drive holding " + path + ").\n\n"
                                                   "Free some space, or choose another drive in Options > Temp Audio Folder.");
        return;
    }

    if (services.views.currentView() == EditorView::multitrack)
    {
        auto* session = shell.getSession();
        if (session == nullptr)
            return;

        if (! startSessionCapture (*session))
            return;
    }
    else
    {
        recordIntoSession = false;
        recordTracks.clear();

        auto& document = shell.getDocument();
        // Remembers which document the take belongs to, as another may be current when the
        // recording stops; takeTarget() looks it up again then.
        recordedInto = JobDocument (document);
        if (document.isLoaded())
        {
            recordStart = document.getCursor();
        }
        else
        {
            // The follow step then opens a fresh 30-second view.
            recordStart = 0;
            // A width of zero is what followRecording() tests for.
            document.setView (0, 0);
        }

        // One take and no sync source: nothing is played along, so the capture doesn't wait for a
        // transport.
        recorder.start ({ inputs.getEditViewInput() }, nullptr);
    }

    // Reached only with the recorder running, since each refusal above has returned; the panel and
    // the menus therefore don't show a recording that failed to start.
    shell.getTransportPanel().setRecording (true);
    services.shell.refreshMenus();
    showDeviceStatus();

    const auto where = recordIntoSession ? " onto " + juce::String ((int) recordTracks.size()) + " track(s)"
                                         : juce::String (" (Edit View)");
    juce::Logger::writeToLog ("Recording started" + where + " at " + rateText (recorder.getTakeRate()) + " Hz, to "
                              + recordFolder.getFullPathName() + ", " + sizeText (freeBytes (recordFolder)) + " free");
}

// Records one take per armed track, in track order, so take i belongs to recordTracks[i] from here
// until the takes are kept. Returns false, with the recorder stopped again, when the transport
// won't play the range.
bool RecordingController::startSessionCapture (Session& session)
{
    recordIntoSession = true;
    recordTracks.clear();
    for (int t = 0; t < (int) session.getTracks().size(); ++t)
        if (session.getTracks()[(size_t) t].arm)
            recordTracks.push_back (t);

    if (recordTracks.empty())
    {
        // Record with nothing armed records onto the selected track.
        if (session.getTracks().empty())
            session.addTrack();
        // A selected index outside the list is moved to the nearest track: with 3 tracks, -1
        // becomes 0 and 7 becomes 2.
        const int selected = juce::jlimit (0, (int) session.getTracks().size() - 1, session.getSelectedTrack());
        session.setArmed (selected, true);
        recordTracks.push_back (selected);
    }

    std::vector<InputPair> takes;
    for (const int t : recordTracks)
    {
        const auto& track = session.getTracks()[(size_t) t];
        // The inputs are copied now, so changing a track's input during the recording doesn't
        // change what its take captures.
        takes.push_back ({ track.inLeft, track.inRight });
    }

    // A selection only supplies the starting point; its end doesn't limit the recording. With an
    // empty selection the cursor is used.
    recordStart = session.getSelectionEnd() > session.getSelectionStart() ? session.getSelectionStart() : session.getCursor();

    // The recorder first: the capture waits for the transport, and the play
    // request of an empty session is refused unless a recording runs.
    recorder.start (takes, &services.playback.getTransport());
    // Computed in double and held in 64 bits: at 192000 Hz six hours are 4,147,200,000 samples,
    // more than a 32-bit int can hold.
    const auto sixHours = (juce::int64) (session.getSampleRate() * 6.0 * 3600.0);
    if (! shell.playSessionRange (recordStart, recordStart + sixHours))
    {
        // Nothing would ever be captured: the recording does not begin.
        recorder.clearRecordingFlags();
        // Discards the empty writers that start() made. The flags must be cleared before it, as
        // for any stop().
        recorder.stop();
        return false;
    }

    services.playback.setReturnPosition (-1);
    return true;
}

//==============================================================================
void RecordingController::recordingTick()
{
    if (! recorder.isRecording())
        return;

    // Comes before the length is read below, so the elapsed time includes what was captured since
    // the last tick.
    recorder.writePending();

    // Tested on each tick, not at the slower pace of the disk check, because nothing more is
    // captured once the flag is set.
    if (recorder.hasDeviceChanged())
    {
        // The takes keep what was captured at the rate they began with.
        const bool gone = services.playback.getDeviceManager().getCurrentAudioDevice() == nullptr;
        juce::Logger::writeToLog (gone ? "Recording stopped: the audio device stopped"
                                       : "Recording stopped: the audio device changed");
        // Stops before the warning is shown, so the take is already kept when the message says so.
        stopRecording();
        services.status.showWarning ("Recording stopped", gone ? "The audio device stopped, so recording stopped. The take has been kept."
                                                               : "The audio device changed, so recording stopped. The take has been kept.");
        return;
    }

    const double takeRate = recorder.getTakeRate();
    const double elapsed = (double) recorder.getFirstTakeLength() / takeRate;

    auto& document = shell.getDocument();
    auto* session = recordIntoSession ? shell.getSession() : nullptr;
    const double targetRate = session != nullptr ? session->getSampleRate()
                            : document.isLoaded() ? document.getSampleRate() : takeRate;
    // The position counts in the target's samples, not the take's. A take of 96000 samples at
    // 48000 Hz has run 2 s; in a 44100 Hz file with recordStart 44100 the head is 88200 + 44100 =
    // 132300.
    const auto head = (juce::int64) (targetRate * elapsed) + recordStart;
    auto& panel = shell.getTransportPanel();
    if (head != panel.getPosition())
        panel.setPosition (head);

    // The track may have been removed since the recording began, so its index is checked on every
    // tick; without it the meters fall back to the Edit View's input.
    if (session != nullptr && ! recordTracks.empty() && session->isValidTrack (recordTracks.front()))
    {
        const auto& track = session->getTracks()[(size_t) recordTracks.front()];
        updateInputMeters ({ track.inLeft, track.inRight });
    }
    else
    {
        updateInputMeters (inputs.getEditViewInput());
    }

    followRecording();

    // Free space and failed writes are looked at once every diskCheckInterval ticks. Until then a
    // failed take simply gets no more audio while the others go on.
    if (++diskCheckTicks >= diskCheckInterval)
    {
        diskCheckTicks = 0;
        // True means the recording has already been stopped and its status text set; going on
        // would overwrite that text with "Recording ...".
        if (checkDiskSpace())
            return;

        if (recorder.anyTakeFailed())
        {
            stopRecording();
            return;
        }
    }

    services.status.setStatus (recordingStatus (elapsed));
    panel.setRecording (true);
}

void RecordingController::setStatusNote (const juce::String& note)
{
    statusNote = note;
}

juce::String RecordingController::recordingStatus (double elapsed) const
{
    // The status line is rewritten every tick while recording: a note only
    // stays in sight as part of it.
    const auto state = recordingState (elapsed);
    return statusNote.isEmpty() ? state : state + "  -  " + statusNote;
}

juce::String RecordingController::recordingState (double elapsed) const
{
    auto& document = shell.getDocument();

    // The elapsed time includes the run-up, which is counted in the document's samples. A run-up
    // of 132300 at 44100 Hz is 3 s: at 1.2 s the text says recording starts in 1.8 s, and at 5 s
    // it shows 2 s recorded.
    if (punchActive)
    {
        const double rate = document.getSampleRate();
        const double runUp = (double) punchRunUp / rate;
        if (runUp > elapsed)
            return "Punch and Roll: recording starts in " + juce::String (runUp - elapsed, 1) + " s";

        return "Punch and Roll: recording from " + formatTime (punchPoint, rate) + ", "
             + millisecondsText (elapsed - runUp) + "  -  Stop or Space to finish";
    }

    juce::String text = "Recording " + millisecondsText (elapsed);
    if (recordIntoSession)
    {
        const int n = recorder.getNumWriters();
        text << " onto " << n << " track" << (n == 1 ? "" : "s");
    }

    // The warning takes the place of the hint on how to stop, and the free space is asked for
    // again on each call, so the figure follows the disk.
    if (lowDiskWarned)
        return text + "  -  LOW DISK SPACE: " + sizeText (freeBytes (recordFolder)) + " free";
    return text + "  -  Stop or Space to finish";
}

void RecordingController::updateInputMeters (InputPair pair)
{
    const float left = recorder.takePeak (juce::jlimit (0, Recorder::maxChannels - 1, pair.left));
    // takePeak() resets the channel it reads, so a mono input is read once and shown on both
    // sides; a second read would find a peak that had just been cleared. A negative right never
    // gets here, so only the upper limit is needed.
    const float right = pair.isMono() ? left : recorder.takePeak (juce::jmin (pair.right, Recorder::maxChannels - 1));
    shell.getTransportPanel().setLevels (left, right);
}

void RecordingController::followRecording()
{
    const auto* writer = recorder.getWriter (0);
    if (writer == nullptr)
        return;

    if (recordIntoSession)
    {
        followOnTracks();
        return;
    }

    auto& document = shell.getDocument();
    // An empty document takes on the take's rate, so the ratio below is 1 and take samples and
    // view samples match one to one.
    if (! document.isLoaded())
        document.setSampleRate (recorder.getTakeRate());

    const double rate = document.getSampleRate();
    const double ratio = rate / recorder.getTakeRate();

    auto& view = shell.getWaveformView();
    // The view only borrows the writer. The recorder owns it and destroys it in stop(), so
    // stopRecording() must clear this pointer before the view paints again.
    view.liveTake = writer;
    view.liveTakeStart = recordStart;
    view.liveTakeRatio = ratio;
    view.repaint();

    auto start = document.getViewStart();
    auto width = document.getViewEnd() - start;
    if (width <= 0)
    {
        start = 0;
        width = (juce::int64) (rate * 30.0);
        document.setView (start, width);
    }

    const auto head = (juce::int64) ((double) writer->total * ratio) + recordStart;
    // The view stays still until the head passes 95% of its width or lies before its start, then
    // jumps to put the head at three quarters. In a view from 0 to 1,000,000, a head at 950,001
    // moves it to 200,001 to 1,200,001.
    if (head > start + width * 95 / 100 || head < start)
    {
        const auto newStart = juce::jmax<juce::int64> (head - width * 3 / 4, 0);
        document.setView (newStart, newStart + width);
    }
}

void RecordingController::followOnTracks()
{
    auto* session = shell.getSession();
    auto* view = shell.getMultitrackView();
    const auto* writer = recorder.getWriter (0);
    if (session == nullptr || view == nullptr || writer == nullptr)
        return;

    const double ratio = session->getSampleRate() / recorder.getTakeRate();
    std::vector<MultitrackView::LiveTake> live;
    // Writer i records the track at recordTracks[i]. All takes share one start and one ratio
    // because they come from the same device blocks.
    for (size_t i = 0; i < recordTracks.size(); ++i)
        if (const auto* take = recorder.getWriter ((int) i))
            live.push_back ({ recordTracks[i], take, recordStart, ratio });
    view->setLiveTakes (std::move (live));

    const auto width = session->getViewEnd() - session->getViewStart();
    const auto head = recordStart + (juce::int64) ((double) writer->total * ratio);
    // Follows forward only. The new start lies about a fifth of the width or more past the old
    // one, so unlike the Edit View's it needs no clamp at 0.
    if (width > 0 && head > session->getViewStart() + width * 95 / 100)
        view->scrollTo (head - width * 3 / 4);
}

bool RecordingController::checkDiskSpace()
{
    const auto free = freeBytes (recordFolder);
    const auto path = recordFolder.getFullPathName();

    if (free < minimumFreeBytes)
    {
        juce::Logger::writeToLog ("Recording stopped: disk almost full, " + sizeText (free) + " left in " + path);
        stopRecording();
        services.status.showWarning ("Recording stopped",
                                     "The drive holding the temp audio folder is almost full (" + sizeText (free)
                                         + " left), so recording was stopped. The take has been kept - save it now.\n\n"
                                           "To record longer, choose a folder on a bigger drive in Options > Temp Audio Folder.");
        // Set after stopRecording(), which writes a status of its own, so that the reason for the
        // stop is what stays on the line.
        services.status.setStatus ("Recording stopped: disk almost full (" + sizeText (free) + " left) - take kept");
        return true;
    }

    // Warns once per recording, even if space is freed and runs low again; prepareToCapture()
    // clears the flag for the next one.
    if (free < lowFreeBytes && ! lowDiskWarned)
    {
        lowDiskWarned = true;
        juce::Logger::writeToLog ("Recording: low disk space, " + sizeText (free) + " left in " + path);
        services.status.showWarning ("Low disk space",
                                     "Only " + sizeText (free) + " is left on the drive holding the temp audio folder (" + path
                                         + "). Recording carries on, and stops by itself at " + sizeText (minimumFreeBytes)
                                         + " so the take is kept.");
    }

    return false;
}

//==============================================================================
void RecordingController::stopRecording()
{
    // Remembered before it is cleared, because the choice between finishPunchAndRoll() and
    // keepEditViewTake() is made much further down.
    const bool wasPunch = punchActive;
    punchActive = false;

    // Must precede recorder.stop(): the last drain should not compete with new audio, and settings
    // left by a device restart are applied there only when the recording flag is off.
    recorder.clearRecordingFlags();
    const bool failed = recorder.anyTakeFailed();
    std::vector<bool> failedTakes;
    // Copied now because recorder.stop() destroys the writers. The order is that of the takes,
    // which is also the order of the returned stores.
    for (int i = 0; i < recorder.getNumWriters(); ++i)
        failedTakes.push_back (recorder.getWriter (i)->failed);
    const auto stores = recorder.stop();
    // The takes' own rate, not the device's: after a restart the device may run at another rate,
    // while the samples in the stores keep the one they began with.
    const double takeRate = recorder.getTakeRate();
    const auto lostSamples = recorder.getDroppedSamples();
    lossNote = {};
    if (lostSamples > 0)
    {
        // Dropped samples become milliseconds at the takes' rate: 4410 at 44100 Hz are 100 ms.
        lossNote = "Recording lost " + juce::String (juce::roundToInt ((double) lostSamples * 1000.0 / takeRate))
                   + " ms because the disk could not keep up";
        juce::Logger::writeToLog (lossNote);
    }
    // The methods that keep the takes read lossNote, so it has to last until this one returns. The
    // guard clears it on every way out, and a later status doesn't carry an old loss.
    const juce::ScopeGuard forgetLoss { [this] { lossNote = {}; } };

    auto& view = shell.getWaveformView();
    view.liveTake = nullptr;
    view.liveTakeStart = 0;
    view.liveTakeRatio = 1.0;
    view.repaint();
    if (auto* multitrack = shell.getMultitrackView())
        multitrack->setLiveTakes ({});

    // Stops the player without going through Stop again, which is what ends a recording.
    services.playback.stop();
    shell.getTransportPanel().setTransportState (false, false, false);
    shell.getTransportPanel().setRecording (false);
    services.shell.refreshMenus();

    // The list is empty when there were no writers, and its first entry is null when nothing of
    // that take was kept; both end up as "no take".
    const SampleStorePtr first = stores.empty() ? nullptr : stores.front();
    juce::Logger::writeToLog ("Recording stopped: " + (first != nullptr ? formatTime (first->length, takeRate) : juce::String ("no take"))
                              + (failed ? ", DISK WRITE FAILED" : ""));

    // Session takes have their own tests and messages, so the length check and the disk failure
    // report below apply to the Edit View only.
    if (recordIntoSession)
    {
        keepTakesOnTracks (stores, failedTakes, takeRate, failed);
        return;
    }

    // The null test must come first, as the length is read through the pointer.
    if (first == nullptr || first->length < minimumTakeLength (takeRate))
    {
        reportNothingKept (failed);
        return;
    }

    if (wasPunch)
        finishPunchAndRoll (first, takeRate, recorder.getLatency());
    else
        keepEditViewTake (first, takeRate);

    if (failed)
    {
        // The disk filled before the watch stopped the recording: what was
        // written before the failure is what was kept.
        const auto kept = formatTime (first->length, takeRate);
        // Comes after the take has been placed, so this replaces the ordinary "Recorded ..."
        // status.
        reportStatus ("Disk write failed - kept the " + kept + " recorded before it");
        services.status.showWarning ("Recording stopped",
                                     "Wavelot couldn't write more of the recording to disk, so recording stopped. The " + kept
                                         + " recorded before that has been kept - save it now.\n\nCheck there's free space on the "
                                           "drive holding the temp audio folder (Options > Temp Audio Folder).");
    }
}

// A failed write gets a dialog as well as the status line; a take that was merely too short gets
// the status line alone.
void RecordingController::reportNothingKept (bool anyFailed)
{
    if (anyFailed)
    {
        reportStatus ("Recording failed: could not write to disk");
        services.status.showWarning ("Recording failed",
                                     "Wavelot couldn't write the recording to disk, so the take couldn't be kept. Check there's "
                                     "free space on the drive holding the temp audio folder (Options > Temp Audio Folder).");
    }
    else
    {
        reportStatus ("Recording too short - nothing kept");
    }
}

// Hands the stores to the session together with the tracks, start and latency they were recorded
// with, then deals with what it couldn't place and reports the outcome. stores, failedTakes and
// recordTracks run in parallel: entry i of each belongs to the same take.
void RecordingController::keepTakesOnTracks (const std::vector<SampleStorePtr>& stores,
                                             const std::vector<bool>& failedTakes, double takeRate, bool anyFailed)
{
    auto* session = shell.getSession();
    if (session == nullptr)
        return;

    SessionTakes takes;
    takes.stores = stores;
    takes.failed = failedTakes;
    takes.tracks = recordTracks;
    takes.takeRate = takeRate;
    takes.latency = recorder.getLatency();
    takes.recordStart = recordStart;
    // Only a proposal: takeCounter itself goes up further down, once something has been kept, so a
    // recording with no result uses up no number.
    takes.takeNumber = takeCounter + 1;
    takes.lostAudio = lossNote.isNotEmpty();

    // Read first because keeping the takes can change the session's rate; the comparison below
    // would otherwise find no difference.
    const double rateBefore = session->getSampleRate();
    const auto result = ::keepSessionTakes (*session, takes);

    // A take the session's rate could not be given is kept at its own rate
    // as a file of its own rather than lost.
    for (const auto& store : result.unconverted)
    {
        // openTakeAsNewFile() loads into the current document, so each store needs a new one or it
        // would replace the one before it.
        shell.newFile();
        openTakeAsNewFile (store, takeRate);
    }

    if (result.kept == 0 && result.unconverted.empty())
    {
        reportNothingKept (anyFailed);
        return;
    }

    ++takeCounter;

    // The session took the device's rate: the player follows it.
    if (! ratesMatch (rateBefore, session->getSampleRate()))
        services.edits.attachPlayer();

    // Zero here means that the takes exist only as files of their own, since the case with nothing
    // kept at all has already returned.
    const auto n = result.kept;
    if (n > 0)
        reportStatus ("Recorded " + formatTime (result.keptLength, takeRate) + " onto " + juce::String (n) + " track"
                         + (n == 1 ? "" : "s") + " (latency trimmed: " + juce::String (result.trim) + " samples)");
    else
        reportStatus ("Recorded " + formatTime (result.keptLength, takeRate)
                         + " - couldn't convert it to the session's rate, so it opened as a new file - Save As to keep it");

    if (! result.problems.isEmpty())
    {
        // Each problem gets its own log line, but the user sees them joined in a single dialog.
        for (const auto& line : result.problems)
            juce::Logger::writeToLog ("Record: " + line);
        services.status.showWarning (anyFailed ? "Recording failed" : "Record", result.problems.joinIntoString ("\n"));
    }
}

AudioDocument* RecordingController::takeTarget()
{
    // Looked up at each call instead of holding a pointer, since the file may have been closed
    // during the recording; null then.
    return recordedInto.find (services.edits);
}

// Inserts the take at recordStart in the file it was recorded for. When that file is gone or
// empty, or the take can't be converted to its rate, the take is opened as a file of its own
// instead.
void RecordingController::keepEditViewTake (const SampleStorePtr& store, double takeRate)
{
    auto* target = takeTarget();
    const auto taken = formatTime (store->length, takeRate);

    // A take into an empty file is a new file; so is one whose file went
    // (or was filled by a file opened meanwhile): nothing recorded is lost.
    if (target == nullptr || ! target->isLoaded())
    {
        // An empty target that is still the current document receives the take itself. In the
        // other cases, a missing target included, a new file is made first so that loading doesn't
        // replace whatever is open now.
        if (target != &shell.getDocument())
            shell.newFile();
        openTakeAsNewFile (store, takeRate);
        reportStatus ("Recorded " + taken + " - Save As to keep it");
        return;
    }

    auto& document = *target;
    const double rate = document.getSampleRate();
    Layout::SegmentList segments;
    juce::String error;
    // The conversion fills separate segments before the document is touched, so a failure leaves
    // the document as it was.
    if (! convertTake (store, 0, takeRate, rate, segments, error))
    {
        // The take itself is intact: it opens on its own instead of being lost.
        juce::Logger::writeToLog ("Record: the take could not be converted to " + rateText (rate) + " Hz: " + error);
        shell.newFile();
        openTakeAsNewFile (store, takeRate);
        reportStatus ("Recorded " + taken + " - couldn't convert it to " + rateText (rate) + " Hz (" + error
                         + "), so it opened as a new file - Save As to keep it");
        return;
    }

    const auto at = recordStart;
    const juce::String stepName = juce::String ("Record") + (lossNote.isNotEmpty() ? lostAudioMark : "");
    // The segments, position and name are copied into the edit, while the document is held by
    // reference and must outlive it.
    services.edits.applyEdit (document, [&document, segments, at, stepName] { document.insertSegments (at, segments, stepName); });
    services.shell.updateTitle();
    reportStatus (JobDocument::statusText (document, shell.getDocument(), "Recorded " + taken + " at " + formatTime (at, rate)));
}

void RecordingController::reportStatus (const juce::String& text)
{
    // Appends the loss to whichever outcome is reported while a stop is being handled; at other
    // times lossNote is empty and the text passes unchanged.
    services.status.setStatus (lossNote.isEmpty() ? text : text + " - " + lossNote);
}

void RecordingController::openTakeAsNewFile (const SampleStorePtr& store, double takeRate)
{
    auto& document = shell.getDocument();
    // Read before the load and put back after it, so the file keeps its untitled name, with the
    // mark added when audio was lost.
    const auto name = document.getUntitledName();
    // The player is detached while the document's audio is replaced and attached again once the
    // new store and its rate are in place.
    services.edits.detachPlayer();
    document.loadStore (store, takeRate, 24, juce::File(), true);
    document.setUntitledName (lossNote.isNotEmpty() ? name + lostAudioMark : name);
    services.edits.attachPlayer();
    services.shell.updateTitle();
    shell.refreshFileList();
}
