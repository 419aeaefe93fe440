// Edits, the player and transport control of MainComponent.
#include "app/MainComponent.h"

void MainComponent::applyEdit (const std::function<void()>& edit)
{
    if (! document.isLoaded())
        return;

    stopTransport();
    transport.setSource (nullptr);
    edit();
    attachPlayer();
    updateTitle();
}

void MainComponent::attachPlayer()
{
    transport.setSource (nullptr);

    if (currentView == 0 && document.isLoaded())
    {
        // The transport converts from the document's own rate to the device's.
        transport.setSource (&bufferPlayer, 0, nullptr, document.getSampleRate());
        playerRate = document.getSampleRate();
    }
}

void MainComponent::setView (int view)
{
    // Only the Edit View exists so far.
    if (view != 0)
        return;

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
bool MainComponent::isPlayingOrPaused() const
{
    return transport.isPlaying() || paused;
}

void MainComponent::play()
{
    returnPosition = cursorPosition();

    if (selectionStart() < selectionEnd())
        playRange (selectionStart(), selectionEnd(), false);
    else
        playRange (cursorPosition(), currentLength(), false);
}

void MainComponent::playLooped()
{
    returnPosition = cursorPosition();

    if (selectionStart() < selectionEnd())
        playRange (selectionStart(), selectionEnd(), true);
    else
        playRange (0, currentLength(), true);
}

void MainComponent::playToEnd()
{
    returnPosition = cursorPosition();
    const auto start = selectionStart() < selectionEnd() ? selectionStart() : cursorPosition();
    playRange (start, currentLength(), false);
}

void MainComponent::playRange (juce::int64 start, juce::int64 end, bool loop)
{
    if (! document.isLoaded())
        return;

    transport.stop();
    paused = false;
    loopingPlayback = loop;

    bufferPlayer.playRange (start, end, loop);
    transport.start();
}

void MainComponent::stopTransport()
{
    const bool wasActive = isPlayingOrPaused();
    transport.stop();

    bufferPlayer.stopScrub();
    scrubGesture = false;
    paused = false;
    loopingPlayback = false;

    if (wasActive && returnPosition >= 0)
        document.setCursor (returnPosition);

    returnPosition = -1;
    notifyViewChanged();
}

void MainComponent::togglePause()
{
    if (paused)
    {
        paused = false;
        transport.start();
    }
    else if (transport.isPlaying())
    {
        paused = true;
        transport.stop();
    }
}

void MainComponent::skipSeconds (double seconds)
{
    if (! document.isLoaded())
        return;

    const auto delta = (juce::int64) (document.getSampleRate() * seconds);
    const auto length = currentLength();

    if (transport.isPlaying())
    {
        bufferPlayer.skip (delta);
        return;
    }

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
    if (! isPlayingOrPaused())
        return -1;

    return bufferPlayer.getNextReadPosition();
}

void MainComponent::scrub (juce::int64 position, int phase)
{
    if (phase == 0)
    {
        if (! document.isLoaded())
            return;

        stopTransport();
        if (std::abs (playerRate - document.getSampleRate()) > 0.5)
            attachPlayer();

        returnPosition = -1;
        bufferPlayer.startScrub (position, document.getSampleRate());
        transport.start();
        scrubGesture = true;
    }
    else if (phase == 1)
    {
        if (scrubGesture)
            bufferPlayer.setScrubTarget (position);
    }
    else if (scrubGesture)
    {
        // The release leaves the cursor where the mouse let go.
        stopTransport();
        document.setCursor (position);
        document.setSelectionEnd (position);
        document.setSelectionStart (position);
        document.sendChangeMessage();
    }
}

void MainComponent::notifyViewChanged()
{
    document.sendChangeMessage();
}

void MainComponent::deselect()
{
    document.setSelectionEnd (document.getCursor());
    document.setSelectionStart (document.getCursor());
    document.setEditChannels (3);
    document.sendChangeMessage();
}

void MainComponent::goToStart()
{
    stopTransport();
    document.setCursor (0);
    deselect();
    waveformView.setViewStart (0);
}

void MainComponent::goToEnd()
{
    stopTransport();
    document.setCursor (currentLength());
    deselect();
    waveformView.setViewStart (currentLength());
}

//==============================================================================
void MainComponent::zoomIn()
{
    const auto anchor = selectionStart() < selectionEnd() ? (selectionStart() + selectionEnd()) / 2 : cursorPosition();
    waveformView.zoomAbout (0.5, anchor);
}

void MainComponent::zoomOut()
{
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

    document.setViewStart (document.getSelectionStart());
    document.setViewEnd (juce::jmax (document.getSelectionEnd(), document.getSelectionStart() + 16));
    document.sendChangeMessage();
}

void MainComponent::scrollViewTo (juce::int64 position)
{
    waveformView.setViewStart (position);
}

juce::int64 MainComponent::currentLength() const     { return document.getLength(); }
juce::int64 MainComponent::selectionStart() const    { return document.getSelectionStart(); }
juce::int64 MainComponent::selectionEnd() const      { return document.getSelectionEnd(); }
juce::int64 MainComponent::cursorPosition() const    { return document.getCursor(); }
