/*
 * Passes calls of the edit target straight to one live document, which holds the positions;
 * nothing is cached here, so getters show its current state. Undo and redo alone go through
 * edit(), which lets the wrapper surround the change. The document is held by reference and must
 * outlive this object.
 */
#include "document/DocumentEditTarget.h"

DocumentEditTarget::DocumentEditTarget (AudioDocument& documentToEdit, EditWrapper editWrapper)
    : document (documentToEdit), wrapper (std::move (editWrapper))
{
}

bool DocumentEditTarget::hasAudio() const                   { return document.isLoaded(); }
double DocumentEditTarget::getSampleRate() const            { return document.getSampleRate(); }
juce::int64 DocumentEditTarget::getLength() const           { return document.getLength(); }
juce::int64 DocumentEditTarget::getCursor() const           { return document.getCursor(); }
juce::int64 DocumentEditTarget::getSelectionStart() const   { return document.getSelectionStart(); }
juce::int64 DocumentEditTarget::getSelectionEnd() const     { return document.getSelectionEnd(); }
void DocumentEditTarget::setCursor (juce::int64 position)   { document.setCursor (position); }

void DocumentEditTarget::setPositions (juce::int64 cursor, juce::int64 selStart, juce::int64 selEnd)
{
    document.setSelectionEnd (selEnd);
    document.setSelectionStart (selStart);
    document.setCursor (cursor);
}

juce::Range<juce::int64> DocumentEditTarget::getVisibleRange() const
{
    // An end before the start gives an empty range: 500 to 300 becomes 500 to 500.
    return { document.getViewStart(), juce::jmax (document.getViewStart(), document.getViewEnd()) };
}

bool DocumentEditTarget::canUndo() const    { return document.canUndo(); }
bool DocumentEditTarget::canRedo() const    { return ! document.getRedoNames().isEmpty(); }
void DocumentEditTarget::undo()             { edit ([this] { document.undo(); }); }
void DocumentEditTarget::redo()             { edit ([this] { document.redo(); }); }
void DocumentEditTarget::sendChangeMessage() { document.sendChangeMessage(); }

void DocumentEditTarget::edit (const std::function<void()>& change)
{
    // A wrapper has to call the change itself, and the reference it gets is valid only until
    // undo() or redo() returns.
    if (wrapper)
        wrapper (change);
    else
        change();
}
