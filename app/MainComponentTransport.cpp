// Edits, the player and transport control of MainComponent: the playback
// controller does the work, this side keeps the views and the status line
// in step with it.
#include "app/MainComponent.h"
#include "app/MainCommands.h"

void MainComponent::applyEdit (const std::function<void()>& edit)
{
    if (! getDocument().isLoaded())
        return;

    stopTransport();
    playback.detachPlayer();
    edit();
    attachPlayer();
    updateTitle();
}

void MainComponent::attachPlayer()
{
    if (currentView == 0)
        playback.attachPlayer();
    else
        playback.detachPlayer();
}

void MainComponent::closePluginEffect()
{
    if (commands != nullptr)
        commands->closePluginEffect();
}

void MainComponent::setView (int view)
{
    // Only the Edit View exists so far.
    if (view != 0)
        return;

    closePluginEffect();
    stopTransport();
    currentView = view;
    attachPlayer();

    overviewBar.setVisible (true);
    waveformView.setVisible (true);
    editViewButton.setToggleState (true, juce::dontSendNotification);
    openButton.setButtonText ("Open");

    resized();
    updateTitle();
    transportPanel.repaint();
}

//==============================================================================
void MainComponent::reportStart (PlaybackController::Start result)
{
    if (playback.isPlayingOrPaused())
        wakeTimer();

    if (result != PlaybackController::Start::noOutputDevice)
        return;

    // Nothing would be heard: say where to choose a device, and leave the
    // transport (and so the Play button) stopped.
    setStatus (PlaybackController::noOutputText);
    juce::Logger::writeToLog ("Play refused: no audio output device is open");
    transportPanel.setTransportState (playback.isPlaying(), playback.isPaused(), playback.isLooping());
}

bool MainComponent::isPlayingOrPaused() const
{
    return playback.isPlayingOrPaused();
}

void MainComponent::play()
{
    reportStart (playback.play());
}

void MainComponent::playLooped()
{
    reportStart (playback.playLooped());
}

void MainComponent::playToEnd()
{
    reportStart (playback.playToEnd());
}

void MainComponent::playRange (juce::int64 start, juce::int64 end, bool loop)
{
    reportStart (playback.playRange (start, end, loop));
}

void MainComponent::stopTransport()
{
    // Every Stop, Space, view switch or quit ends a recording through its own stop.
    if (isRecording())
    {
        recording->stopRecording();
        return;
    }

    playback.stop();
    notifyViewChanged();
}

void MainComponent::togglePause()
{
    if (isRecording())
        return;

    playback.togglePause();
    if (playback.isPlayingOrPaused())
        wakeTimer();
}

void MainComponent::skipSeconds (double seconds)
{
    auto& document = getDocument();
    if (! document.isLoaded())
        return;

    // While playing only the play head moves.
    if (playback.skipPlayhead (seconds))
        return;

    const auto delta = (juce::int64) (document.getSampleRate() * seconds);
    const auto length = currentLength();
    const auto newPosition = juce::jlimit ((juce::int64) 0, juce::jmax (length, document.getCursor()), document.getCursor() + delta);
    document.setSelectionEnd (newPosition);
    document.setSelectionStart (newPosition);
    document.setCursor (newPosition);

    if (newPosition < document.getViewStart() || newPosition > document.getViewEnd())
        scrollViewTo (newPosition - (document.getViewEnd() - document.getViewStart()) / 2);

    notifyViewChanged();
}

juce::int64 MainComponent::getPlayPosition() const
{
    return playback.getPlayPosition();
}

void MainComponent::scrub (juce::int64 position, int phase)
{
    if (phase == 0)
    {
        if (refuseWhileRecording())
            return;

        const auto result = playback.startScrub (position);
        if (result == PlaybackController::Start::started)
        {
            wakeTimer();
            notifyViewChanged();
        }
        else
            reportStart (result);
    }
    else if (phase == 1)
    {
        playback.moveScrub (position);
    }
    else if (playback.endScrub (position))
    {
        // The release leaves the cursor where the mouse let go.
        getDocument().sendChangeMessage();
    }
}

void MainComponent::notifyViewChanged()
{
    getDocument().sendChangeMessage();
}

void MainComponent::deselect()
{
    auto& document = getDocument();
    document.setSelectionEnd (document.getCursor());
    document.setSelectionStart (document.getCursor());

    document.setEditChannels (3);

    document.sendChangeMessage();
}

void MainComponent::goToStart()
{
    stopTransport();
    setCursorPosition (0);
    deselect();
    waveformView.setViewStart (0);
}

void MainComponent::goToEnd()
{
    stopTransport();
    setCursorPosition (currentLength());
    deselect();
    waveformView.setViewStart (currentLength());
}

//==============================================================================
void MainComponent::zoomIn()
{
    // Zoom on the selection or the cursor while it is in sight; after the
    // user scrolled away from both, on what the view shows.
    const auto anchor = selectionStart() < selectionEnd() ? (selectionStart() + selectionEnd()) / 2 : cursorPosition();
    const auto& document = getDocument();
    const bool inSight = anchor >= document.getViewStart() && anchor <= document.getViewEnd();
    waveformView.zoomAbout (0.5, inSight ? anchor : (document.getViewStart() + document.getViewEnd()) / 2);
}

void MainComponent::zoomOut()
{
    const auto& document = getDocument();
    waveformView.zoomAbout (2.0, (document.getViewStart() + document.getViewEnd()) / 2);
}

void MainComponent::zoomOutFull()
{
    waveformView.zoomOutFull();
}

void MainComponent::zoomToSelection()
{
    if (selectionStart() >= selectionEnd())
        return;

    auto& document = getDocument();
    document.setViewStart (document.getSelectionStart());

    document.setViewEnd (juce::jmax (document.getSelectionEnd(), document.getSelectionStart() + 16));

    document.sendChangeMessage();
}

void MainComponent::scrollViewTo (juce::int64 position)
{
    waveformView.setViewStart (position);
}

juce::int64 MainComponent::currentLength() const                 { return getDocument().getLength(); }
juce::int64 MainComponent::selectionStart() const                { return getDocument().getSelectionStart(); }
juce::int64 MainComponent::selectionEnd() const                  { return getDocument().getSelectionEnd(); }
juce::int64 MainComponent::cursorPosition() const                { return getDocument().getCursor(); }
void MainComponent::setCursorPosition (juce::int64 position)     { getDocument().setCursor (position); }
