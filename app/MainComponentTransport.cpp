// Edits, the player and transport control of MainComponent: the playback
// controller does the work, this side keeps the views and the status line
// in step with it.
#include "app/MainComponent.h"

#include "app/PluginsController.h"
#include "app/ExchangeController.h"
#include "ui/ZoomPlace.h"
#include "app/MainCommands.h"
#include "app/CrashRecovery.h"

void MainComponent::applyEdit (AudioDocument& document, const std::function<void()>& edit)
{
    if (! document.isLoaded())
        return;

    // A file waiting in the list plays nowhere and shows nowhere; only its
    // row and the recovery snapshot change (it has no listener to tell them).
    if (&document != &getDocument())
    {
        edit();
        recovery->recoveryPending = true;
        fileList.refresh();
        return;
    }

    stopTransport();
    playback.detachPlayer();
    edit();
    attachPlayer();
    updateTitle();
}

void MainComponent::attachPlayer()
{
    if (views.currentView() == EditorView::multitrack)
        playback.attachSession (sessionPlayer, sessionTarget);
    else
        playback.attachPlayer();
}

EditViewLink& MainComponent::getEditView() noexcept
{
    return commands->getEditView();
}

void MainComponent::refreshMenus()
{
    if (commands != nullptr)
        commands->refreshMenus();
}

void MainComponent::setView (EditorView view)
{
    const bool entering = view != views.currentView() && view == EditorView::multitrack;

    // An open plug-in effect ends as Cancel before the view changes (none before the plug-ins are made).
    if (plugins != nullptr)
        plugins->closeEffect();

    stopTransport();
    views.setCurrentView (view);
    attachPlayer();

    const bool multitrack = view == EditorView::multitrack;
    overviewBar.setVisible (! multitrack);
    waveformView.setVisible (! multitrack);
    multitrackView.setVisible (multitrack);
    editViewButton.setToggleState (! multitrack, juce::dontSendNotification);
    multitrackViewButton.setToggleState (multitrack, juce::dontSendNotification);
    openButton.setButtonText (multitrack ? "Insert Audio" : "Open");
    volEnvButton.setVisible (multitrack);
    panEnvButton.setVisible (multitrack);
    cleanUpButton.setVisible (! multitrack);
    autoEditButton.setVisible (! multitrack);

    resized();
    updateTitle();
    if (commands != nullptr)
        commands->refreshMenus();
    transportPanel.repaint();

    // Clips whose source file was edited in the Edit View are brought up to date.
    if (entering && exchange != nullptr)
        exchange->syncClipsFromEdits (nullptr);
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
    getEditTarget().sendChangeMessage();
}

void MainComponent::setTargetRange (juce::int64 position, juce::int64 selStart, juce::int64 selEnd)
{
    getEditTarget().setPositions (position, selStart, selEnd);
}

juce::Range<juce::int64> MainComponent::visibleRange() const
{
    return getEditTarget().getVisibleRange();
}

void MainComponent::deselect()
{
    const auto position = cursorPosition();
    setTargetRange (position, position, position);

    if (views.currentView() == EditorView::edit)
        getDocument().setEditChannels (3);

    notifyViewChanged();
}

void MainComponent::goToStart()
{
    stopTransport();
    setCursorPosition (0);
    deselect();
    scrollViewTo (0);
}

void MainComponent::goToEnd()
{
    stopTransport();
    setCursorPosition (currentLength());
    deselect();
    scrollViewTo (currentLength());
}

//==============================================================================
void MainComponent::zoomIn()
{
    // Zoom on the selection or the cursor while it is in sight; after the
    // user scrolled away from both, on what the view shows.
    const auto anchor = selectionStart() < selectionEnd() ? (selectionStart() + selectionEnd()) / 2 : cursorPosition();
    const auto view = visibleRange();
    const bool inSight = isInSight (anchor, view.getStart(), view.getEnd());
    views.viewport().zoomAbout (0.5, inSight ? anchor : (view.getStart() + view.getEnd()) / 2);
}

void MainComponent::zoomOut()
{
    views.zoomOut();
}

void MainComponent::zoomOutFull()
{
    views.viewport().zoomOutFull();
}

void MainComponent::zoomToSelection()
{
    views.viewport().zoomToSelection();
}

void MainComponent::scrollViewTo (juce::int64 position)
{
    views.viewport().scrollTo (position);
}

juce::int64 MainComponent::currentLength() const
{
    return getEditTarget().getLength();
}

juce::int64 MainComponent::selectionStart() const
{
    return getEditTarget().getSelectionStart();
}

juce::int64 MainComponent::selectionEnd() const
{
    return getEditTarget().getSelectionEnd();
}

juce::int64 MainComponent::cursorPosition() const
{
    return getEditTarget().getCursor();
}

void MainComponent::setCursorPosition (juce::int64 position)
{
    getEditTarget().setCursor (position);
}
