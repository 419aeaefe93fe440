// The wiring of the main window's own parts: the file list, the tool row,
// the Edit View's waveform and the transport panel, made once by the
// constructor. The Multitrack View's and recording's are beside them.
#include "app/MainComponent.h"

#include "app/AutoEditController.h"
#include "app/EffectsController.h"
#include "app/FilesController.h"
#include "app/MainCommands.h"
#include "app/EditViewLink.h"
#include "ui/CommandIds.h"

void MainComponent::wireFileList()
{
    fileList.canDrag = [this] { return getCurrentView() == EditorView::multitrack; };
    addAndMakeVisible (fileList);
}

void MainComponent::wireToolRow()
{
    for (auto* button : { &editViewButton, &multitrackViewButton, &openButton, &cleanUpButton })
    {
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    editViewButton.setTooltip ("Edit View - one file, sample-accurate editing (F12 toggles)");
    editViewButton.onClick = [this] { setView (EditorView::edit); };
    openButton.onClick = [this]
    {
        // "Insert Audio" runs as its command, so it does nothing while greyed out.
        if (getCurrentView() == EditorView::multitrack)
            commands->getCommandManager().invokeDirectly (CommandIds::insertAudioFile, false);
        else
            files->chooseFileToOpen();
    };
    // The Multitrack View's buttons sit between Open and Clean Up.
    wireMultitrack();
    cleanUpButton.setTooltip ("Clean Up Speech: take the background noise out from under a voice, then give it a studio sound "
                              "(the selection, or the whole file)");
    cleanUpButton.onClick = [this]
    {
        if (getDocument().isLoaded())
            effects->runEffect (CommandIds::cleanUpSpeech, false);
    };
    autoEditButton.setWantsKeyboardFocus (false);
    autoEditButton.setTooltip ("Auto Edit Call: find the ums, repeats, long pauses and presenter mm-hms, and review the "
                               "cuts before applying them");
    autoEditButton.onClick = [this] { autoEdit->run(); };
    addAndMakeVisible (autoEditButton);
}

void MainComponent::wireWaveform()
{
    addAndMakeVisible (overviewBar);
    addAndMakeVisible (waveformView);

    waveformView.getPlayPosition = [this]() -> juce::int64
    {
        return getCurrentView() != EditorView::edit ? -1 : getPlayPosition();
    };
    waveformView.onCursorPlaced = [this]
    {
        auto& document = getDocument();
        restartPlaybackAt (document.getCursor(), document.getLength());
    };
    waveformView.onScrub = [this] (juce::int64 position, WaveformView::Scrub phase)
    {
        scrub (position, (int) phase);
    };
}

void MainComponent::restartPlaybackAt (juce::int64 from, juce::int64 end)
{
    // A click while playing (not looping) restarts playback at the click;
    // while recording (Punch and Roll's run-up plays) it only moves the cursor.
    if (! isRecording() && playback.isPlaying() && ! playback.isLooping())
    {
        playback.setReturnPosition (from);
        getEditView().playRange (from, end, false);
    }
}

void MainComponent::wireTransportPanel()
{
    addAndMakeVisible (transportPanel);

    transportPanel.getInfo = [this] { return panelInfo(); };
    transportPanel.onStop = [this] { stopTransport(); };
    transportPanel.onPlay = [this] { if (! refuseWhileRecording()) getEditView().play(); };
    transportPanel.onPause = [this] { if (! refuseWhileRecording()) getEditView().togglePause(); };
    transportPanel.onPlayToEnd = [this] { if (! refuseWhileRecording()) getEditView().playToEnd(); };
    transportPanel.onPlayLooped = [this] { if (! refuseWhileRecording()) getEditView().playLooped(); };
    transportPanel.onGoToStart = [this] { goToStart(); };
    transportPanel.onRewind = [this] { if (! refuseWhileRecording()) getEditView().skipSeconds (-2.0); };
    transportPanel.onFastForward = [this] { if (! refuseWhileRecording()) getEditView().skipSeconds (2.0); };
    transportPanel.onGoToEnd = [this] { goToEnd(); };
    transportPanel.onZoomIn = [this] { zoomIn(); };
    transportPanel.onZoomOut = [this] { zoomOut(); };
    transportPanel.onZoomOutFull = [this] { zoomOutFull(); };
    transportPanel.onZoomToSelection = [this] { zoomToSelection(); };

    statusLine.setStatus (readyText);
}
