// The user-interface clock, change handling and the window title.
#include "app/MainComponent.h"

void MainComponent::refreshShownPosition (juce::int64 position)
{
    // The panel repaints only its clock, and only when the value changed.
    transportPanel.setPosition (position);
}

void MainComponent::timerCallback()
{
    // Audio an edit replaced while it played is let go here, never on the audio thread.
    bufferPlayer.releaseRetired();

    bool active = isPlayingOrPaused();
    const bool ended = bufferPlayer.isFinished();
    juce::int64 shown;

    if (transport.isPlaying() && ended)
    {
        // A range that played out: stop, which puts the cursor back.
        stopTransport();
        active = false;
        shown = document.getCursor();
    }
    else
    {
        shown = active ? getPlayPosition() : document.getCursor();
    }

    refreshShownPosition (shown);
    transportPanel.setTransportState (transport.isPlaying(), paused, loopingPlayback);

    if (transport.isPlaying())
    {
        const auto [left, right] = bufferPlayer.takePeaks();
        transportPanel.setLevels (left, right);

        // The view pages along with playback.
        const auto position = getPlayPosition();
        if (position > document.getViewEnd() && document.getViewEnd() < currentLength())
            waveformView.setViewStart (position);
    }
    else
    {
        transportPanel.setLevels (0.0f, 0.0f);
    }

    if (active)
    {
        waveformView.refreshHead();
        overviewBar.refreshHead();
    }
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    fileList.refresh();

    if (! isPlayingOrPaused())
        refreshShownPosition (document.getCursor());

    transportPanel.repaint();
    updateTitle();
}

juce::String MainComponent::titleText() const
{
    if (! document.isLoaded())
        return "Wavelot";

    return (document.isModified() ? "*" : "") + documentName (document, "Untitled Recording") + " - Wavelot";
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
