// The user-interface clock, change handling and the window title.
#include "app/MainComponent.h"

#include "app/AutoEditController.h"
#include "app/CrashRecovery.h"
#include "app/SessionCommands.h"

void MainComponent::refreshShownPosition (juce::int64 position)
{
    // The panel repaints only its clock, and only when the value changed.
    transportPanel.setPosition (position);
}

void MainComponent::timerCallback()
{
    // Audio an edit replaced while it played is let go here, never on the audio thread.
    playback.getBufferPlayer().releaseRetired();
    sessionPlayer.releaseRetired();
    if (! headless)
        recovery->tick (getTimerInterval() / activeTimerMs);

    // While a take grows the tick moves it to disk and follows it, in place
    // of the playback work.
    if (isRecording())
    {
        recording->recordingTick();
        if (isRecording())
        {
            waveformView.refreshHead();
            overviewBar.refreshHead();
            wakeTimer(); // a take started from rest is followed at the active pace
            return;
        }
    }

    bool active = playback.isPlayingOrPaused();
    juce::int64 shown;

    if (playback.hasPlayedOut())
    {
        // A range that played out: stop, which puts the cursor back.
        stopTransport();
        active = false;
        shown = cursorPosition();
    }
    else
    {
        shown = active ? getPlayPosition() : cursorPosition();
    }

    refreshShownPosition (shown);
    transportPanel.setTransportState (playback.isPlaying(), playback.isPaused(), playback.isLooping());

    if (playback.isPlaying())
    {
        const auto peaks = playback.takePeaks();
        transportPanel.setLevels (peaks.first, peaks.second);

        // The view pages along with playback.
        const auto position = getPlayPosition();
        const auto viewEnd = visibleRange().getEnd();
        if (position > viewEnd && viewEnd < currentLength())
            scrollViewTo (position);
    }
    else
    {
        // The record level while monitoring, else a still meter.
        recording->monitoringTick();
    }

    if (active)
    {
        if (getCurrentView() == EditorView::multitrack)
            multitrackView.repaint();
        else
        {
            waveformView.refreshHead();
            overviewBar.refreshHead();
        }
    }

    // Idle, the clock slows down: nothing it drives changes, and each wake-up
    // costs the process CPU time while nobody touches the editor.
    const bool moving = playback.isPlayingOrPaused() || recording->isMonitoring()
                        || ! transportPanel.getMeter().isAtRest();
    const int wanted = moving ? activeTimerMs : idleTimerMs;
    if (getTimerInterval() != wanted)
        startTimer (wanted);
}

void MainComponent::wakeTimer()
{
    if (getTimerInterval() != activeTimerMs)
        startTimer (activeTimerMs);
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &playback.getDeviceManager())
    {
        recording->deviceChanged();
        return;
    }

    recovery->recoveryPending = true;
    fileList.refresh();
    if (autoEdit != nullptr)
        autoEdit->checkStale();

    if (! playback.isPlayingOrPaused())
        refreshShownPosition (cursorPosition());

    transportPanel.repaint();
    updateTitle();
}

juce::String MainComponent::titleText() const
{
    if (getCurrentView() == EditorView::multitrack)
    {
        const auto name = SessionCommands::existsAsFile (session.getFile())
                              ? juce::File (session.getFile()).getFileNameWithoutExtension()
                              : juce::String ("Untitled Session");
        return (session.isDirty() ? "*" : "") + name + " - Wavelot Multitrack";
    }

    const auto& document = getDocument();
    if (! document.isLoaded())
        return "Wavelot";

    return (document.isModified() ? "*" : "") + OpenFiles::nameOf (document, "Untitled Recording") + " - Wavelot";
}

void MainComponent::updateTitle()
{
    auto* window = findParentComponentOfClass<juce::DocumentWindow>();
    if (window == nullptr)
        return;

    const auto title = titleText();
    if (window->getName() != title)
        window->setName (title);
}
