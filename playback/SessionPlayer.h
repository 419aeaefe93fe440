#pragma once

#include "playback/HeldStartSource.h"
#include "playback/PlayRequests.h"
#include "playback/PlaybackReadAhead.h"
#include "playback/RestartableSource.h"
#include "playback/RetiredSlots.h"
#include "playback/SessionEngine.h"
#include "playback/SessionPlans.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

/** Plays a Session through the audio device: each callback renders the next
    stretch of the play range from the session's render plan, wrapping when
    looping and finishing at the end.

    It keeps the playback layer's audio-thread contract. The callback plays
    its own reference to a plan; at the start of each block it takes a newer
    one when the session published one (SessionPlans::takeNewestPlan, one
    exchange that never waits on an edit), and hands the old plan back in
    the same box through a lock-free queue for releaseRetired to let go of
    on the message thread. An edit therefore
    never silences a block. A read-ahead thread keeps the next seconds of
    every clip under the play position in RAM, and the message thread reads
    the first second itself before it starts or moves playback. The mix runs
    through an engine of the player's own. After a start, seek or skip the
    engine feeds the inserts their latency's worth of pre-roll one device
    block's worth per callback, the output silent and the position held
    meanwhile; a loop wrap is no reset: the inserts' input runs on through
    the loop. The pre-roll is fed by time, not by count: as many device
    blocks' worth per callback as fit in half the device period, so a cheap
    insert sounds at once however long its latency, and a dear one never
    makes a callback overrun the period: the first block plays beside the
    last of the pre-roll only when what all its inserts cost (the ones
    without latency too, which the pre-roll does not feed) fits beside it.

    The message thread drives it through startRange, setNextReadPosition
    (a seek) and skip. Each is a request the audio thread takes whole at the
    start of its next block: a new range is never half seen, a seek and
    the sum of the skips since the last block are each taken by one
    exchange, and a skip adds to wherever playback has got to, so no press
    made while a block renders is overwritten. Played through the
    transport, the take and the render are called apart (RestartableSource),
    so that a restart is heard from the first sample of a device block. The
    declared source rate is the session's rate.
*/
class SessionPlayer : public HeldStartSource,
                      public RestartableSource
{
public:
    /** Plays the plans a session publishes; the session must outlive the player. */
    explicit SessionPlayer (SessionPlans& sessionToPlay);

    /** Message thread, once the audio callback no longer calls the player. */
    ~SessionPlayer() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override;

    /** Where playback goes on from once the audio thread has taken what was
        asked so far (a pending seek's target, a pending skip added). It is
        an answer for the moment it is read: a seek made after the read and
        before the next block's take is taken by that block, which then
        starts at the seek's target, not where this said. */
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping (bool shouldLoop) override;

    /** Follows the session's newer plan, then takes a new range, a loop
        change, a seek and the skips (audio thread). */
    bool takeRequests() noexcept override;
    void renderBlock (const juce::AudioSourceChannelInfo& info) noexcept override;

    /** Prepares playback of [start, stop) (message thread, transport stopped):
        resets the inserts of the session's plan, reads the first second and
        requests the range, the loop choice and the rewind to start as one. */
    void startRange (juce::int64 start, juce::int64 stop, bool loop);

    /** Moves the playing position by delta samples, kept inside [0, the
        range's end]; several skips before the next block add up. */
    void skip (juce::int64 delta);

    /** The monotonic time (in seconds) a callback shares its period out by. */
    using Clock = SessionEngine::Clock;

    /** Times the pre-roll and the inserts by this clock from now on (message
        thread, before playback starts; the clock must outlive the player).
        A test gives one whose time follows the work done, so its counts
        are exact. */
    void useClock (const Clock& newClock) noexcept
    {
        clock = &newClock;
        engine.timeInsertsBy (clock);
    }

    /** Of the device period, the share a callback spends at most feeding
        the pre-roll, and the share within which it must expect to finish
        its block's own render to play it in the same callback. */
    static constexpr double preRollShare = 0.5;
    static constexpr double renderShare = 0.75;

    /** True from startRange until the first block of the range that is
        heard: a recording made against the session starts with it. */
    bool isHoldingStart() const noexcept override { return ! requests.hasSounded(); }

    /** True once the range has played out (or before the first startRange). */
    bool isFinished() const noexcept { return requests.isFinished(); }

    /** The rate of the session's newest plan (message thread). */
    double getSampleRate() const;

    /** The peaks since the last call, taken by exchange with 0. */
    float takePeakLeft() noexcept { return peakL.exchange (0.0f); }
    float takePeakRight() noexcept { return peakR.exchange (0.0f); }

    /** Lets go of the plans the audio thread and the read-ahead handed back.
        Every message-thread method here calls it; the owner also calls it
        from a timer so that an edit's old plan (and any audio only it held)
        goes soon. */
    void releaseRetired();

private:
    void markFinished() noexcept;
    /** Feeds the pre-roll for a callback of n samples as time allows; true
        when the block itself is to be rendered now (audio thread). */
    bool preRollWithinPeriod (int n) noexcept;

    static void raisePeak (std::atomic<float>& peak, float value) noexcept;
    /** Takes the session's newer plan when there is one and room to hand the old one back. */
    void followSessionPlan() noexcept;
    /** The read-ahead's spans: ahead of the position, and the loop's start. */
    int spansToKeepWarm (PlaybackReadAhead::Spans& spans) const noexcept;
    /** Reads the first second from position on, on the calling (message) thread. */
    void warmUp (juce::int64 position) const;

    SessionPlans& session;
    SessionEngine engine;
    const Clock* clock;

    PlayRequests requests;

    // Published by the audio thread.
    std::atomic<float> peakL { 0.0f };
    std::atomic<float> peakR { 0.0f };
    std::atomic<double> playingRate { 44100.0 };
    std::atomic<int> playingLatency { 0 };

    // Audio thread only.
    SessionPlanPtr playing;
    juce::int64 playPosition = 0, loopStart = 0, endPosition = 0;
    bool looping = false, rangeDone = true;

    // Plans the audio thread hands back to the message thread.
    RetiredSlots<SessionPlans::HandOver, 64> retired;

    std::unique_ptr<PlaybackReadAhead> readAhead;

    JUCE_DECLARE_NON_COPYABLE (SessionPlayer)
};
