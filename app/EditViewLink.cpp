/*
 * Passes the Edit View's requests on to the parts it was given: files, file list, waveform view,
 * playback and view targets. It keeps no state beyond those parts. Starts of playback hand their
 * result to `reportStart`, so the clock and the status line are dealt with in one place. A skip is
 * offered to the play head first and moves the cursor only when the player doesn't take it.
 */
#include "app/EditViewLink.h"

#include "app/CommandWindows.h"
#include "app/FileList.h"
#include "app/FilesController.h"
#include "editview/WaveformView.h"

EditViewLink::EditViewLink (Parts partsToUse) : parts (std::move (partsToUse)) {}

Clipboards& EditViewLink::getClipboards()
{
    return parts.windows.getClipboards();
}

EditViewWindowsHost& EditViewLink::getWindows()
{
    return parts.windows;
}

void EditViewLink::newFile()
{
    parts.files.newFile();
}

void EditViewLink::closeCurrentFile()
{
    parts.files.closeFileAt (parts.files.currentFileIndex());
}

void EditViewLink::refreshFileList()
{
    parts.fileList.refresh();
}

//==============================================================================
void EditViewLink::setTargetPositions (const EditPositions& positions)
{
    parts.services.views.target().setPositions (positions.cursor, positions.selStart, positions.selEnd);
}

bool EditViewLink::isSpectralView() const
{
    return parts.waveformView.isSpectralView();
}

void EditViewLink::setSpectralView (bool on)
{
    parts.waveformView.setSpectralView (on);
}

//==============================================================================
void EditViewLink::play()
{
    parts.reportStart (parts.services.playback.play());
}

void EditViewLink::playLooped()
{
    parts.reportStart (parts.services.playback.playLooped());
}

void EditViewLink::playToEnd()
{
    parts.reportStart (parts.services.playback.playToEnd());
}

void EditViewLink::playRange (juce::int64 start, juce::int64 end, bool loop)
{
    parts.reportStart (parts.services.playback.playRange (start, end, loop));
}

void EditViewLink::togglePause()
{
    // Returns before playback is touched, so during a recording nothing is toggled and no start is
    // reported.
    if (parts.services.shell.isRecording())
        return;

    // A resume wakes the clock as any start does.
    parts.services.playback.togglePause();
    parts.reportStart (PlaybackController::Start::started);
}

void EditViewLink::skipSeconds (double seconds)
{
    auto& views = parts.services.views;

    if (views.currentView() == EditorView::edit && ! parts.document.isLoaded())
        return;

    // While playing only the play head moves.
    if (parts.services.playback.skipPlayhead (seconds))
        return;

    auto& target = views.target();
    const auto delta = (juce::int64) (target.getSampleRate() * seconds);
    const auto from = target.getCursor();
    // The upper limit is the length or the cursor, whichever is further, so a forward skip never
    // pulls back a cursor that is past the end: with length 1000 and cursor 5000 it stays at 5000.
    // A backward skip stops at 0.
    const auto newPosition = juce::jlimit ((juce::int64) 0, juce::jmax (target.getLength(), from), from + delta);
    // Cursor, start and end get the same value, so a skip also empties the selection.
    target.setPositions (newPosition, newPosition, newPosition);

    const auto shown = target.getVisibleRange();
    if (newPosition < shown.getStart() || newPosition > shown.getEnd())
        views.viewport().scrollTo (newPosition - shown.getLength() / 2);

    target.sendChangeMessage();
}
