/*
 * Takes a fresh snapshot of the editor's state and hands it back by value, so nothing has to be
 * kept up to date here, and a context held across a change still shows the old state.
 */
#include "app/CommandHost.h"

CommandContext CommandHost::makeCommandContext()
{
    CommandContext c;
    auto& editView = getEditView();
    auto& document = editView.getDocument();
    const auto& clipboards = editView.getClipboards();

    c.view = editView.getCurrentView();
    c.audio = document.isLoaded();
    c.documentSelection = document.hasSelection();
    c.channels = document.getNumChannels();
    c.editChannels = document.getEditChannels();
    c.documentHasCues = ! document.getCues().empty();
    c.documentCanUndo = document.canUndo();
    // Redo is on offer when at least one redo step name is listed.
    c.documentCanRedo = ! document.getRedoNames().isEmpty();

    c.recording = isRecording();
    c.monitoring = isMonitoring();
    c.automaticUpdateChecks = getAutomaticUpdateChecks();
    c.currentClipboardEmpty = clipboards.getCurrent().isEmpty();
    c.currentClipboard = clipboards.getCurrentIndex();
    c.cueListOpen = isCueListOpen();
    c.spectralView = editView.isSpectralView();
    c.undoHistoryVisible = isUndoHistoryVisible();

    return c;
}
