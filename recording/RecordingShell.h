#pragma once

#include "document/AudioDocument.h"
#include "document/EditTarget.h"
#include "editview/TransportPanel.h"
#include "editview/WaveformView.h"
#include "multitrack/MultitrackView.h"
#include "multitrack/Session.h"
#include "playback/PlaybackTransport.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

/** What recording needs of the main component: the live document and the
    Edit View's widgets, the audio device and the transport, and the few
    operations of the shell that recording starts and stops through.
    Message thread only. */
class RecordingShell
{
public:
    virtual ~RecordingShell() = default;

    virtual AudioDocument& getDocument() = 0;
    virtual WaveformView& getWaveformView() = 0;
    virtual TransportPanel& getTransportPanel() = 0;
    virtual juce::AudioDeviceManager& getDeviceManager() = 0;

    /** The transport the Edit View plays through; Punch and Roll's capture
        waits for it to play. */
    virtual PlaybackTransport& getTransportSource() = 0;

    /** The view that shows. */
    virtual EditorView getCurrentView() const = 0;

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

    /** The shell's Stop: ends a recording (through the recording's own
        stop), playback, pause and scrub. */
    virtual void stopTransport() = 0;

    /** Stops the transport source and clears the pause, without going
        through Stop again: the end of a recording. */
    virtual void stopPlayback() = 0;

    /** Plays [start, end) of the Edit View once; false when it could not
        start (no output device), the reason already on the status line. */
    virtual bool playRange (juce::int64 start, juce::int64 end) = 0;

    /** The cursor a later Stop puts back; -1 for none. */
    virtual void setReturnPosition (juce::int64 position) = 0;

    /** Runs one edit of the live document with the player detached around it. */
    virtual void applyEdit (const std::function<void()>& edit) = 0;

    virtual void detachPlayer() = 0;
    virtual void attachPlayer() = 0;

    /** Makes a new empty document the live one (an empty live one stays). */
    virtual void newFile() = 0;

    virtual void updateTitle() = 0;
    virtual void refreshFileList() = 0;
    virtual void setStatus (const juce::String& text) = 0;
    virtual void refreshMenus() = 0;

    /** An asynchronous warning box with one OK button. */
    virtual void showWarning (const juce::String& title, const juce::String& text) = 0;
};
