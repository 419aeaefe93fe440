/*
 * Passes the calls of the general EditTarget interface on to a Session, so that code knowing only
 * EditTarget can work on the multitrack view. It keeps no state of its own: positions, length and
 * undo state are read from the session at the moment of the call.
 */
#pragma once

#include "document/EditTarget.h"
#include "multitrack/Session.h"

/** The Multitrack View's target: the session. */
class SessionEditTarget : public EditTarget
{
public:
    explicit SessionEditTarget (Session& sessionToEdit) : session (sessionToEdit) {}

    EditorView getView() const noexcept override    { return EditorView::multitrack; }
    juce::String getViewName() const override       { return "Multitrack View"; }
    bool hasAudio() const override                  { return ! session.isEmpty(); }
    double getSampleRate() const override           { return session.getSampleRate(); }
    juce::int64 getLength() const override          { return session.length(); }
    juce::int64 getCursor() const override          { return session.getCursor(); }
    juce::int64 getSelectionStart() const override  { return session.getSelectionStart(); }
    juce::int64 getSelectionEnd() const override    { return session.getSelectionEnd(); }
    void setCursor (juce::int64 position) override  { session.setCursor (position); }

    void setPositions (juce::int64 cursor, juce::int64 selStart, juce::int64 selEnd) override
    {
        session.setCursor (cursor);
        session.setSelection (selStart, selEnd);
    }

    juce::Range<juce::int64> getVisibleRange() const override
    {
        /* A view end below the view start gives an empty range at the start: start 500 and end 200
           become 500 to 500. */
        return { session.getViewStart(), juce::jmax (session.getViewStart(), session.getViewEnd()) };
    }

    bool canUndo() const override                   { return session.canUndo(); }
    bool canRedo() const override                   { return session.canRedo(); }
    void undo() override                            { session.undo(); }
    void redo() override                            { session.redo(); }
    void sendChangeMessage() override               { session.sendChangeMessage(); }

private:
    /* Held by reference and not owned, so the session must outlive this target. */
    Session& session;
};
