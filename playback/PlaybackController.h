#pragma once

#include "playback/BufferPlayer.h"
#include "playback/PlaybackTransport.h"
#include "playback/PreviewSource.h"
#include "playback/SessionPlayer.h"

#include "document/AudioDocument.h"
#include "document/EditTarget.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>

/** The editor's audio engine: the audio device, the device callback that
    plays the transport, the transport, the player of the live document and
    the transport state around them (paused, looping, a scrub gesture, the
    cursor to restore when playback stops).

    It plays the one live document it is given, whose object stays the same
    while files are switched, or, once attachSession was called, the
    multitrack session through its player (until attachPlayer again). The
    play, stop and position operations read the cursor, selection and length
    of the edit target of what is attached: the document's target given to
    the constructor, or the one given with the session. It shows nothing: the main component reports
    what a refused start means and moves the views. A test drives it without
    a window, pulling blocks through getTransport() in place of a sound card.

    Message thread only, except where the audio thread reads the player's
    atomics and runs the device callback.
*/
class PlaybackController
{
public:
    /** Plays the given document through its edit target (the one the
        views and commands use); both must outlive the controller. */
    PlaybackController (AudioDocument& liveDocument, EditTarget& documentTarget);

    /** Stops, detaches every source and removes the device callback before
        any engine member goes. */
    ~PlaybackController();

    //==========================================================================
    // The device

    /** Opens the system's default output, stereo, with nothing restored from
        earlier runs (inputs open only when something needs them). A failure
        is logged and the editor goes on without sound. With
        WAVELOT_VIRTUAL_AUDIO set the virtual device is the only one. */
    void openDefaultOutput();

    /** True while an output device is open. */
    bool hasOutputDevice() const;

    /** Why no output is open, for the device settings window; empty while
        one is open. */
    juce::String describeMissingOutput();

    /** The status text of a start refused for want of an output device. */
    static constexpr const char* noOutputText = "No audio output device - Options > Audio Device Settings";

    juce::AudioDeviceManager& getDeviceManager() noexcept           { return deviceManager; }
    juce::AudioSourcePlayer& getSourcePlayer() noexcept             { return sourcePlayer; }
    PlaybackTransport& getTransport() noexcept                      { return transport; }
    const PlaybackTransport& getTransport() const noexcept          { return transport; }
    BufferPlayer& getBufferPlayer() noexcept                        { return bufferPlayer; }

    /** The last source before the device (device -> preview -> transport ->
        player), where a live effect is set while it previews. */
    PreviewSource& getPreviewSource() noexcept                      { return previewSource; }
    const BufferPlayer& getBufferPlayer() const noexcept            { return bufferPlayer; }

    //==========================================================================
    // The player

    /** Detaches the source, then attaches the document's player at the
        document's own rate when it is loaded (the transport converts to the
        device's rate). */
    void attachPlayer();

    /** Detaches the source, then attaches the session's player at the
        session's rate: the transport now plays the session. The player must
        outlive this controller; the target is the session's edit target. */
    void attachSession (SessionPlayer& player, EditTarget& sessionTarget);

    /** True while the session's player is the one played (after attachSession). */
    bool isPlayingSession() const noexcept                          { return sessionPlayer != nullptr; }

    /** Leaves the transport without a source, for an edit or a file switch. */
    void detachPlayer();

    /** The source rate given to the transport at the last attach. */
    double getPlayerRate() const noexcept                           { return playerRate; }

    //==========================================================================
    // Transport

    /** What a start did. */
    enum class Start
    {
        started,
        nothingToPlay,   // no document loaded, or a session without a clip
        noOutputDevice   // nothing would be heard: the transport stays stopped
    };

    /** Play the selection once, else from the cursor to the end. */
    Start play();

    /** Play the selection looped, else the whole file looped. */
    Start playLooped();

    /** Play from the selection start (or the cursor) to the end. */
    Start playToEnd();

    /** The single place that starts the player on a range. */
    Start playRange (juce::int64 start, juce::int64 end, bool loop);

    /** Stops playback, pause and scrub; puts the cursor back where playback
        started when something was playing or paused. */
    void stop();

    /** Pauses while playing, resumes while paused, else nothing. */
    void togglePause();

    /** While playing: moves the play head by the seconds, kept inside the
        file, and answers true. Otherwise changes nothing and answers false. */
    bool skipPlayhead (double seconds);

    /** A scrub press at a position: stops, restarts the player scrubbing
        there and starts the transport. */
    Start startScrub (juce::int64 position);

    /** A drag of the scrub gesture; ignored when no gesture runs. */
    void moveScrub (juce::int64 position);

    /** The release: stops and leaves the cursor and an empty selection at
        the position. False (nothing done) when no gesture runs. */
    bool endScrub (juce::int64 position);

    /** True once a non-looping range has played out while the transport
        still runs; the owner's clock then stops it. */
    bool hasPlayedOut() const;

    /** The play head while playing or paused, else -1. */
    juce::int64 getPlayPosition() const;

    bool isPlaying() const                                          { return transport.isPlaying(); }
    bool isPaused() const noexcept                                  { return paused; }
    bool isPlayingOrPaused() const                                  { return isPlaying() || paused; }
    bool isLooping() const noexcept                                 { return loopingPlayback; }
    bool isScrubbing() const noexcept                               { return scrubGesture; }

    /** The cursor restored by the next stop of an active playback; -1 for none. */
    juce::int64 getReturnPosition() const noexcept                  { return returnPosition; }
    void setReturnPosition (juce::int64 position) noexcept          { returnPosition = position; }

    /** The block peaks since the last call, for the meters. */
    std::pair<float, float> takePeaks();

private:
    bool canStart (Start& refusal) const;

    AudioDocument& document;
    SessionPlayer* sessionPlayer = nullptr;   // set while the session is played

    // What the operations read their positions from: the document's target,
    // or the session's while the session is played.
    EditTarget& documentTarget;
    EditTarget* target = &documentTarget;

    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer sourcePlayer;
    PlaybackTransport transport;
    PreviewSource previewSource { transport };
    BufferPlayer bufferPlayer { document };

    juce::String deviceError;
    double playerRate = 0.0;
    juce::int64 returnPosition = -1;
    bool paused = false;
    bool loopingPlayback = false;
    bool scrubGesture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackController)
};
