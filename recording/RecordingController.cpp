// Record, the recording tick and the stop that keeps the takes.
#include "recording/RecordingController.h"

#include "document/LayoutConverter.h"
#include "document/TempFolder.h"
#include "editview/TimeRuler.h"
#include "services/UnbuiltHook.h"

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
    return formatTime ((juce::int64) (seconds * 1000.0), 1000.0);
}
} // namespace

RecordingController::RecordingController (RecordingShell& owner)
    : shell (owner)
{
    freeBytesOnVolume = [] (const juce::File& folder) { return folder.getBytesFreeOnVolume(); };
    openInput = [this] (juce::String& error) { return ensureInputOpen (shell.getDeviceManager(), error); };

    shell.getDeviceManager().addAudioCallback (&recorder);
    refreshInputChoices();
}

RecordingController::~RecordingController()
{
    recorder.clearRecordingFlags();
    shell.getDeviceManager().removeAudioCallback (&recorder);
}

juce::String RecordingController::rateText (double rate)
{
    std::ostringstream text;
    text << std::setprecision (6) << rate;
    return text.str();
}

juce::int64 RecordingController::freeBytes (const juce::File& folder) const
{
    return juce::jmax<juce::int64> (0, freeBytesOnVolume (folder));
}

void RecordingController::requestMicrophone (std::function<void()> granted, std::function<void()> refused)
{
    // Desktop systems grant at once, inside the request.
    juce::WeakReference<RecordingController> self (this);
    juce::RuntimePermissions::request (juce::RuntimePermissions::recordAudio,
                                       [self, granted = std::move (granted), refused = std::move (refused)] (bool ok)
    {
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
    if (recorder.isRecording())
    {
        stopRecording();
        return;
    }

    requestMicrophone ([this] { startRecording(); },
                       [this]
                       {
                           juce::Logger::writeToLog ("Record: microphone permission refused");
                           shell.showWarning ("Record", microphoneRefusedText);
                       });
}

bool RecordingController::prepareToCapture (const juce::String& title)
{
    shell.stopTransport();

    juce::String error;
    const bool opened = openInput (error);
    refreshInputChoices();
    if (! opened)
    {
        juce::Logger::writeToLog (title + ": input could not be opened: " + error);
        shell.showWarning (title, error);
        return false;
    }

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
    if (free < minimumFreeBytes)
    {
        const auto path = recordFolder.getFullPathName();
        juce::Logger::writeToLog ("Record refused: " + sizeText (free) + " free in " + path);
        shell.showWarning ("Record", "There isn't enough free space to record (" + sizeText (free)
                                         + " left on the drive holding " + path + ").\n\n"
                                         "Free some space, or choose another drive in Options > Temp Audio Folder.");
        return;
    }

    if (shell.getCurrentView() == 1)
    {
        // Takes on armed tracks come with the multitrack session.
        reportUnbuiltHook ("recordIntoSession");
        return;
    }

    recordIntoSession = false;
    recordTracks.clear();

    auto& document = shell.getDocument();
    if (document.isLoaded())
    {
        recordStart = document.getCursor();
    }
    else
    {
        // The follow step then opens a fresh 30-second view.
        recordStart = 0;
        document.setView (0, 0);
    }

    recorder.start ({ inputs.getEditViewInput() }, nullptr);

    shell.getTransportPanel().setRecording (true);
    shell.refreshMenus();
    showDeviceStatus();

    juce::Logger::writeToLog ("Recording started (Edit View) at " + rateText (recorder.getTakeRate()) + " Hz, to "
                              + recordFolder.getFullPathName() + ", " + sizeText (freeBytes (recordFolder)) + " free");
}

//==============================================================================
void RecordingController::recordingTick()
{
    if (! recorder.isRecording())
        return;

    recorder.writePending();

    if (recorder.hasDeviceChanged())
    {
        // The takes keep what was captured at the rate they began with.
        const bool gone = shell.getDeviceManager().getCurrentAudioDevice() == nullptr;
        juce::Logger::writeToLog (gone ? "Recording stopped: the audio device stopped"
                                       : "Recording stopped: the audio device changed");
        stopRecording();
        shell.showWarning ("Recording stopped", gone ? "The audio device stopped, so recording stopped. The take has been kept."
                                                     : "The audio device changed, so recording stopped. The take has been kept.");
        return;
    }

    const double takeRate = recorder.getTakeRate();
    const double elapsed = (double) recorder.getFirstTakeLength() / takeRate;

    auto& document = shell.getDocument();
    const double targetRate = document.isLoaded() ? document.getSampleRate() : takeRate;
    const auto head = (juce::int64) (targetRate * elapsed) + recordStart;
    auto& panel = shell.getTransportPanel();
    if (head != panel.getPosition())
        panel.setPosition (head);

    updateInputMeters (inputs.getEditViewInput());
    followRecording();

    if (++diskCheckTicks >= diskCheckInterval)
    {
        diskCheckTicks = 0;
        if (checkDiskSpace())
            return;

        if (recorder.anyTakeFailed())
        {
            stopRecording();
            return;
        }
    }

    shell.setStatus (recordingStatus (elapsed));
    panel.setRecording (true);
}

juce::String RecordingController::recordingStatus (double elapsed) const
{
    auto& document = shell.getDocument();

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

    if (lowDiskWarned)
        return text + "  -  LOW DISK SPACE: " + sizeText (freeBytes (recordFolder)) + " free";
    return text + "  -  Stop or Space to finish";
}

void RecordingController::updateInputMeters (InputPair pair)
{
    const float left = recorder.takePeak (juce::jlimit (0, Recorder::maxChannels - 1, pair.left));
    const float right = pair.isMono() ? left : recorder.takePeak (juce::jmin (pair.right, Recorder::maxChannels - 1));
    shell.getTransportPanel().setLevels (left, right);
}

void RecordingController::followRecording()
{
    const auto* writer = recorder.getWriter (0);
    if (writer == nullptr || recordIntoSession)
        return;

    auto& document = shell.getDocument();
    if (! document.isLoaded())
        document.setSampleRate (recorder.getTakeRate());

    const double rate = document.getSampleRate();
    const double ratio = rate / recorder.getTakeRate();

    auto& view = shell.getWaveformView();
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
    if (head > start + width * 95 / 100 || head < start)
    {
        const auto newStart = juce::jmax<juce::int64> (head - width * 3 / 4, 0);
        document.setView (newStart, newStart + width);
    }
}

bool RecordingController::checkDiskSpace()
{
    const auto free = freeBytes (recordFolder);
    const auto path = recordFolder.getFullPathName();

    if (free < minimumFreeBytes)
    {
        juce::Logger::writeToLog ("Recording stopped: disk almost full, " + sizeText (free) + " left in " + path);
        stopRecording();
        shell.showWarning ("Recording stopped",
                           "The drive holding the temp audio folder is almost full (" + sizeText (free)
                               + " left), so recording was stopped. The take has been kept - save it now.\n\n"
                                 "To record longer, choose a folder on a bigger drive in Options > Temp Audio Folder.");
        shell.setStatus ("Recording stopped: disk almost full (" + sizeText (free) + " left) - take kept");
        return true;
    }

    if (free < lowFreeBytes && ! lowDiskWarned)
    {
        lowDiskWarned = true;
        juce::Logger::writeToLog ("Recording: low disk space, " + sizeText (free) + " left in " + path);
        shell.showWarning ("Low disk space",
                           "Only " + sizeText (free) + " is left on the drive holding the temp audio folder (" + path
                               + "). Recording carries on, and stops by itself at " + sizeText (minimumFreeBytes)
                               + " so the take is kept.");
    }

    return false;
}

//==============================================================================
void RecordingController::stopRecording()
{
    const bool wasPunch = punchActive;
    punchActive = false;

    recorder.clearRecordingFlags();
    const bool failed = recorder.anyTakeFailed();
    const auto stores = recorder.stop();
    const double takeRate = recorder.getTakeRate();

    auto& view = shell.getWaveformView();
    view.liveTake = nullptr;
    view.liveTakeStart = 0;
    view.liveTakeRatio = 1.0;
    view.repaint();

    shell.stopPlayback();
    shell.getTransportPanel().setRecording (false);
    shell.refreshMenus();

    const SampleStorePtr first = stores.empty() ? nullptr : stores.front();
    juce::Logger::writeToLog ("Recording stopped: " + (first != nullptr ? formatTime (first->length, takeRate) : juce::String ("no take"))
                              + (failed ? ", DISK WRITE FAILED" : ""));

    const auto minimumLength = (juce::int64) (takeRate * 0.05);
    if (first == nullptr || first->length < minimumLength)
    {
        if (failed)
        {
            shell.setStatus ("Recording failed: could not write to disk");
            shell.showWarning ("Recording failed",
                               "Wavelot couldn't write the recording to disk, so the take couldn't be kept. Check there's "
                               "free space on the drive holding the temp audio folder (Options > Temp Audio Folder).");
        }
        else
        {
            shell.setStatus ("Recording too short - nothing kept");
        }
        return;
    }

    if (recordIntoSession)
        return; // takes on tracks come with the multitrack session

    if (wasPunch)
        finishPunchAndRoll (first, takeRate, recorder.getLatency());
    else
        keepEditViewTake (first, takeRate);

    if (failed)
    {
        // The disk filled before the watch stopped the recording: what was
        // written before the failure is what was kept.
        const auto kept = formatTime (first->length, takeRate);
        shell.setStatus ("Disk write failed - kept the " + kept + " recorded before it");
        shell.showWarning ("Recording stopped",
                           "Wavelot couldn't write more of the recording to disk, so recording stopped. The " + kept
                               + " recorded before that has been kept - save it now.\n\nCheck there's free space on the "
                                 "drive holding the temp audio folder (Options > Temp Audio Folder).");
    }
}

void RecordingController::keepEditViewTake (const SampleStorePtr& store, double takeRate)
{
    auto& document = shell.getDocument();
    const auto taken = formatTime (store->length, takeRate);

    if (! document.isLoaded())
    {
        openTakeAsNewFile (store, takeRate);
        shell.setStatus ("Recorded " + taken + " - Save As to keep it");
        return;
    }

    const double rate = document.getSampleRate();
    Layout::SegmentList segments;
    juce::String error;
    if (! convertTake (store, 0, takeRate, rate, segments, error))
    {
        // The take itself is intact: it opens on its own instead of being lost.
        juce::Logger::writeToLog ("Record: the take could not be converted to " + rateText (rate) + " Hz: " + error);
        shell.newFile();
        openTakeAsNewFile (store, takeRate);
        shell.setStatus ("Recorded " + taken + " - couldn't convert it to " + rateText (rate) + " Hz (" + error
                         + "), so it opened as a new file - Save As to keep it");
        return;
    }

    const auto at = recordStart;
    shell.applyEdit ([&document, segments, at] { document.insertSegments (at, segments, "Record"); });
    shell.updateTitle();
    shell.setStatus ("Recorded " + taken + " at " + formatTime (at, rate));
}

bool RecordingController::convertTake (const SampleStorePtr& store, juce::int64 offset, double takeRate, double toRate,
                                       Layout::SegmentList& segments, juce::String& error)
{
    const auto length = store->length - offset;
    if (ratesMatch (takeRate, toRate))
    {
        segments = { { store, offset, length } };
        return true;
    }

    // Block by block through the resampler into a new store: a long take
    // never has to fit in memory.
    const auto source = makeLayout ({ { store, offset, length } }, store->numChannels);
    LayoutConversion conversion;
    conversion.channels = store->numChannels;
    conversion.fromRate = takeRate;
    conversion.toRate = toRate;

    SampleStorePtr converted;
    if (! convertLayoutToStore (*source, conversion, converted, error))
        return false;

    segments = { { converted, 0, converted->length } };
    return true;
}

void RecordingController::openTakeAsNewFile (const SampleStorePtr& store, double takeRate)
{
    auto& document = shell.getDocument();
    const auto name = document.getUntitledName();
    shell.detachPlayer();
    document.loadStore (store, takeRate, 24, juce::File(), true);
    document.setUntitledName (name);
    shell.attachPlayer();
    shell.updateTitle();
    shell.refreshFileList();
}
