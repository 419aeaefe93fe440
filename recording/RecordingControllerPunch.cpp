// Punch and Roll, input monitoring, the record inputs and the device line.
#include "recording/RecordingController.h"

#include "document/LayoutConverter.h"
#include "document/TempFolder.h"
#include "ui/TimeRuler.h"

#include <cmath>

// The command acts as its own stop: while a recording runs, whichever kind it is, it goes through
// the shell's Stop. Otherwise the view and the file are checked before the microphone is asked
// for, so no permission question appears for a command that would then be refused.
void RecordingController::togglePunchAndRoll()
{
    if (recorder.isRecording())
    {
        services.shell.stopTransport();
        return;
    }

    if (services.views.currentView() == EditorView::multitrack || ! shell.getDocument().isLoaded())
    {
        services.status.setStatus ("Punch and Roll works in the Edit View, on an open file");
        return;
    }

    requestMicrophone ([this] { startPunchAndRoll(); },
                       [this] { services.status.showWarning ("Punch and Roll", microphoneRefusedText); });
}

void RecordingController::startPunchAndRoll()
{
    if (! prepareToCapture ("Punch and Roll"))
        return;

    // This check has to follow prepareToCapture, which picks recordFolder. Exactly
    // minimumFreeBytes free still passes.
    if (freeBytes (recordFolder) < minimumFreeBytes)
    {
        services.status.showWarning ("Punch and Roll", "There isn't enough free space to record. Free some space, "
                                                       "or choose another drive in Options > Temp Audio Folder.");
        return;
    }

    auto& document = shell.getDocument();
    recordedInto = JobDocument (document);
    const double rate = document.getSampleRate();
    // A selection punches in at its start, otherwise the cursor is the punch point. The
    // selection's end plays no part, since the take replaces everything up to the end of the file.
    punchPoint = document.getSelectionEnd() > document.getSelectionStart() ? document.getSelectionStart()
                                                                          : document.getCursor();
    // The run-up is three seconds, cut short when the punch point lies nearer the start of the
    // file, so that recordStart can't fall below zero. At 44100 Hz a punch at sample 88200 gets
    // min(132300, 88200) = 88200 samples and recording starts at 0; a punch at 200000 gets the
    // full 132300 and starts at 67700.
    punchRunUp = juce::jmin ((juce::int64) (rate * 3.0), punchPoint);
    punchActive = true;
    recordIntoSession = false;
    recordTracks.clear();
    recordStart = punchPoint - punchRunUp;

    // The capture starts with the first played block, so take sample 0 lines
    // up with document sample recordStart.
    recorder.start ({ inputs.getEditViewInput() }, &services.playback.getTransport());

    // The range ends at the punch point, so the run-up is heard but the old audio that the take
    // will replace is not.
    const auto started = services.playback.playRange (recordStart, punchPoint, false);
    shell.reportStart (started);
    if (started != PlaybackController::Start::started)
    {
        // Without playback the capture would wait for ever: stop at once,
        // keeping the reason the shell put on the status line.
        punchActive = false;
        recorder.clearRecordingFlags();
        recorder.stop();
        juce::Logger::writeToLog ("Punch and Roll: the run-up could not play");
        return;
    }

    services.playback.setReturnPosition (-1);
    shell.getTransportPanel().setRecording (true);
    services.shell.refreshMenus();

    juce::Logger::writeToLog ("Punch and Roll from " + formatTime (punchPoint, rate) + ", run-up "
                              + formatTime (punchRunUp, rate));
}

void RecordingController::setPunchPoint (juce::int64 point, juce::int64 runUp)
{
    // The values are stored as given, in samples of the live document, so the caller keeps runUp
    // between 0 and point. Neither punchActive nor recordStart changes here.
    recordedInto = JobDocument (shell.getDocument());
    punchPoint = point;
    punchRunUp = runUp;
}

bool RecordingController::finishPunchAndRoll (const SampleStorePtr& store, double takeRate, int latencySamples)
{
    // The punch goes into the file it was started on, even when a file
    // opened meanwhile is current; when that file went, the take is kept
    // as a file of its own.
    auto* target = takeTarget();
    // The target is settled before anything else because the rate and the edit below both need it.
    // The store can be null here too, in which case there is no take to open.
    if (target == nullptr)
    {
        if (store != nullptr)
        {
            shell.newFile();
            openTakeAsNewFile (store, takeRate);
        }
        reportStatus ("Punch and Roll: " + recordedInto.getName() + " was closed while recording - nothing changed"
                      + (store != nullptr ? "; the take opened as a new file" : ""));
        return false;
    }

    auto& document = *target;
    const double rate = document.getSampleRate();
    // The run-up is counted in file samples and the latency in take samples, so only the run-up is
    // scaled. With a 48000 Hz file, a 44100 Hz take, a run-up of 144000 and a latency of 500, the
    // skip is 132300 + 500 = 132800 take samples.
    const auto skip = (juce::int64) std::llround ((double) punchRunUp * takeRate / rate) + latencySamples;

    // The null test must come first, as the length is read right after it. A take stopped during
    // the run-up gives a negative remainder, such as 100000 - 132800, and ends here as well.
    if (store == nullptr || store->length - skip < minimumTakeLength (takeRate))
    {
        reportStatus ("Punch and Roll: stopped before the punch point - nothing changed");
        return false;
    }

    const auto kept = store->length - skip;
    Layout::SegmentList segments;
    juce::String error;
    // Conversion finishes before the document is touched, so a failure leaves nothing half
    // replaced.
    if (! convertTake (store, skip, takeRate, rate, segments, error))
    {
        // The file stays as it was; the take is kept as a file of its own.
        juce::Logger::writeToLog ("Punch and Roll: the take could not be converted to " + rateText (rate) + " Hz: " + error);
        // A new document is made live first, so the take doesn't open over the file that was being
        // punched.
        shell.newFile();
        openTakeAsNewFile (store, takeRate);
        reportStatus ("Punch and Roll: couldn't write the take at " + rateText (rate) + " Hz (" + error
                         + ") - nothing changed; the take opened as a new file at " + rateText (takeRate) + " Hz");
        return false;
    }

    const auto from = punchPoint;
    // The old audio goes from the punch point to the end however short the take is: punching at
    // 4:00 in a ten-minute file with one minute kept leaves a file of about five minutes.
    services.edits.applyEdit (document, [&document, segments, from]
    {
        document.replaceRange (from, document.getLength(), segments, "Punch and Roll");
    });
    services.shell.updateTitle();

    // The two times need different rates: kept counts take samples, while punchPoint counts file
    // samples.
    reportStatus (JobDocument::statusText (document, shell.getDocument(),
                                           "Punch and Roll: " + formatTime (kept, takeRate) + " recorded from "
                                           + formatTime (punchPoint, rate) + " (Ctrl+Z puts back what was there)"));
    juce::Logger::writeToLog ("Punch and Roll: " + formatTime (kept, takeRate) + " from " + formatTime (punchPoint, rate));
    return true;
}

//==============================================================================
void RecordingController::setInputMonitoring (bool on)
{
    // Switching off needs no permission and only drops the flag; the input is not closed here.
    if (! on)
    {
        monitoring = false;
        services.status.setStatus ("Input monitoring off");
        services.shell.refreshMenus();
        return;
    }

    requestMicrophone ([this]
                       {
                           juce::String error;
                           const bool opened = openInput (error);
                           // The choices are rebuilt even when opening failed, since the attempt
                           // may have changed the current device.
                           refreshInputChoices();
                           if (! opened)
                           {
                               juce::Logger::writeToLog ("Monitor record level failed: " + error);
                               services.status.showWarning ("Monitor Record Level", error);
                               return;
                           }
                           // The flag is set last, so a refused permission or a failed opening
                           // doesn't turn monitoring on.
                           monitoring = true;
                           services.status.setStatus ("Monitoring the record level (F10 to stop)");
                           services.shell.refreshMenus();
                       },
                       [this]
                       {
                           juce::Logger::writeToLog ("Monitor record level failed: microphone permission refused");
                           services.status.showWarning ("Monitor Record Level", "Wavelot isn't allowed to use the microphone.");
                       });
}

void RecordingController::monitoringTick()
{
    if (monitoring)
        updateInputMeters (inputs.getEditViewInput());
    else
        shell.getTransportPanel().setLevels (0.0f, 0.0f);
}

//==============================================================================
void RecordingController::refreshInputChoices()
{
    // The track headers get their choices on every call, but the menus are rebuilt only when
    // refresh reports a change.
    const bool changed = inputs.refresh (services.playback.getDeviceManager().getCurrentAudioDevice());

    // The track headers offer the same choices for each track.
    if (auto* view = shell.getMultitrackView())
    {
        std::vector<TrackInputPair> pairs;
        for (const auto& choice : inputs.getChoices())
            pairs.push_back ({ choice.left, choice.right });
        view->setInputChoices (inputs.getNames(), std::move (pairs));
    }

    if (changed)
        services.shell.refreshMenus();
}

void RecordingController::chooseEditViewInput (int n)
{
    // A choice that is turned down leaves the status line and menus alone, and n is used to look
    // up a name only once it has been accepted.
    if (! inputs.chooseEditViewInput (n))
        return;

    services.status.setStatus ("Edit View records from " + inputs.getNames()[n]);
    services.shell.refreshMenus();
}

juce::String RecordingController::describeDevice()
{
    auto* device = services.playback.getDeviceManager().getCurrentAudioDevice();
    if (device == nullptr)
        return "none";

    // Active channels are counted against all the named ones, so a device with two of its eight
    // inputs open reads "2 of 8 inputs on".
    return device->getTypeName() + " / " + device->getName() + ", " + rateText (device->getCurrentSampleRate()) + " Hz, "
         + juce::String (device->getCurrentBufferSizeSamples()) + "-sample buffer, "
         + juce::String (device->getActiveInputChannels().countNumberOfSetBits()) + " of "
         + juce::String (device->getInputChannelNames().size()) + " inputs on, "
         + juce::String (device->getActiveOutputChannels().countNumberOfSetBits()) + " of "
         + juce::String (device->getOutputChannelNames().size()) + " outputs on, latency "
         + juce::String (device->getInputLatencyInSamples()) + " in / "
         + juce::String (device->getOutputLatencyInSamples()) + " out";
}

void RecordingController::showDeviceStatus()
{
    const auto text = describeDevice();
    // Only the last text is remembered, so repeated notifications log nothing, while a new buffer
    // size, or a return to an earlier device, logs a line again.
    if (text == lastDeviceText)
        return;

    lastDeviceText = text;
    juce::Logger::writeToLog ("Audio device: " + text);
}

void RecordingController::deviceChanged()
{
    refreshInputChoices();
    showDeviceStatus();
}
