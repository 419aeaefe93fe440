#pragma once

#include "document/EditPositions.h"

#include <juce_core/juce_core.h>

/** The two views of the editor's main window. */
enum class EditorView
{
    edit,        // the Edit View: one audio document
    multitrack   // the Multitrack View: the session
};

/** What the transport, the commands and the timer act on: the document in
    the Edit View, the session in the Multitrack View. Each view brings its
    own, and the code that moves the cursor, plays or undoes asks for the
    current one instead of testing which view shows. Message thread only.
*/
class EditTarget
{
public:
    virtual ~EditTarget() = default;

    /** The view this target belongs to, and its name ("Edit View"). */
    virtual EditorView getView() const noexcept = 0;
    virtual juce::String getViewName() const = 0;

    /** True when there is audio to play (a loaded document, a session with a clip). */
    virtual bool hasAudio() const = 0;

    virtual double getSampleRate() const = 0;
    virtual juce::int64 getLength() const = 0;

    virtual juce::int64 getCursor() const = 0;
    virtual juce::int64 getSelectionStart() const = 0;
    virtual juce::int64 getSelectionEnd() const = 0;
    bool hasSelection() const                       { return getSelectionStart() < getSelectionEnd(); }

    /** Moves the cursor alone. */
    virtual void setCursor (juce::int64 position) = 0;

    /** Stores the cursor and the selection (no change message). */
    virtual void setPositions (juce::int64 cursor, juce::int64 selStart, juce::int64 selEnd) = 0;

    /** The range the view shows, never negative in width. */
    virtual juce::Range<juce::int64> getVisibleRange() const = 0;

    /** The cursor, selection, view and length together, for the keyboard moves. */
    EditPositions getPositions() const
    {
        EditPositions p;
        p.cursor = getCursor();
        p.selStart = getSelectionStart();
        p.selEnd = getSelectionEnd();
        const auto visible = getVisibleRange();
        p.viewStart = visible.getStart();
        p.viewEnd = visible.getEnd();
        p.length = getLength();
        return p;
    }

    /** What Play plays: the selection, else from the cursor to the end. */
    juce::Range<juce::int64> getPlayRange() const
    {
        if (hasSelection())
            return { getSelectionStart(), getSelectionEnd() };
        return { getCursor(), juce::jmax (getCursor(), getLength()) };
    }

    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

    /** Sends the target's change message, so its view and the window follow. */
    virtual void sendChangeMessage() = 0;
};
