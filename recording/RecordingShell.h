#pragma once

#include "document/AudioDocument.h"
#include "editview/TransportPanel.h"
#include "editview/WaveformView.h"
#include "multitrack/MultitrackView.h"
#include "multitrack/Session.h"
#include "playback/PlaybackController.h"

/** What recording needs of the main window beyond the editor's services:
    the live document and the Edit View's widgets, the session with its view
    and player, the report of a start of playback, and the open files.
    Message thread only. */
class RecordingShell
{
public:
    virtual ~RecordingShell() = default;

    virtual AudioDocument& getDocument() = 0;
    virtual WaveformView& getWaveformView() = 0;
    virtual TransportPanel& getTransportPanel() = 0;

    /** The multitrack session the Multitrack View shows; null where the
        shell has none (a recording in that view is then refused). */
    virtual Session* getSession()                                       { return nullptr; }

    /** The Multitrack View, which draws the takes growing on their tracks
        and offers the record-input choices in its track headers; null
        where the shell has none. */
    virtual MultitrackView* getMultitrackView()                         { return nullptr; }

    /** Plays [start, end) of the session once, not looped, even when the
        session is empty while a recording runs; false when it could not
        start (no output device), the reason already on the status line. */
    virtual bool playSessionRange (juce::int64 /*start*/, juce::int64 /*end*/) { return false; }

    /** Reports how a start of playback went: a start wakes the window's
        clock; a start refused for want of an output device puts the reason
        on the status line. */
    virtual void reportStart (PlaybackController::Start result) = 0;

    /** Makes a new empty document the live one (an empty live one stays). */
    virtual void newFile() = 0;

    virtual void refreshFileList() = 0;
};
