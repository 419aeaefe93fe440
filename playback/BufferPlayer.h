#pragma once

#include "document/AudioDocument.h"
#include "playback/PlayRequests.h"
#include "playback/PlaybackReadAhead.h"
#include "playback/RestartableSource.h"
#include "playback/RetiredSlots.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

/** The audio source through which the Edit View plays its document: a range
    once or looped, or scrubbing after a target the mouse moves, with a peak
    level per channel for the meters.

    The message thread drives it through playRange, startScrub,
    setScrubTarget, stopScrub, seek and skip. Each of these is a request the
    audio thread takes whole at the start of its next block: a new range, a
    scrub or a seek is never half seen, and a skip made while playing adds to
    wherever playback has got to, so the audio thread cannot overwrite it.
    Played through the transport, the take and the render are called apart
    (RestartableSource), so that a restart is heard from the first sample
    of a device block. It never stops the transport itself: when the range has played out it
    reports isFinished(), and the owner stops the transport when it sees that.

    It keeps the playback layer's audio-thread contract (README.md, under
    "Layout"): no allocation, no blocking lock, no last reference released
    and no disk read in the callback. The callback keeps its own reference
    to the layout it plays; when the document installs another it hands the
    old one back through a lock-free queue, and the message thread releases
    it (releaseRetired). A background read-ahead (PlaybackReadAhead) keeps
    the next second of every playing span in RAM, and the message thread
    touches the first second itself before it starts or moves playback.
*/
class BufferPlayer : public juce::PositionableAudioSource,
                     public RestartableSource
{
public:
    /** Plays the given document, which must outlive the player. */
    explicit BufferPlayer (AudioDocument& documentToPlay);

    /** Message thread, once the audio callback no longer calls the player. */
    ~BufferPlayer() override;

    //==========================================================================
    // Message thread.

    /** Plays [start, end) once, or looped; an empty range finishes at once. */
    void playRange (juce::int64 start, juce::int64 end, bool loop);

    /** Starts scrubbing at a position, gliding after the target (see
        setScrubTarget) at the document's rate. */
    void startScrub (juce::int64 position, double documentRate);

    /** Moves the position a scrub glides toward. */
    void setScrubTarget (juce::int64 position) noexcept;

    /** Ends a scrub, leaving the position where it got to; true when a scrub
        was running (the player then reports finished). */
    bool stopScrub();

    /** Continues playing (or scrubbing) from position. */
    void seek (juce::int64 position);

    /** Moves the playing position by delta samples, each skip kept inside
        the audio; several skips before the next block add up. */
    void skip (juce::int64 delta);

    /** True when the range has played out, a scrub was stopped, or there is
        nothing to play; false from playRange or startScrub on. */
    bool isFinished() const noexcept                { return requests.isFinished(); }

    /** True between startScrub and stopScrub (or the next playRange). */
    bool isScrubbing() const noexcept               { return requestedMode.load() == scrubMode; }

    /** The range last given to playRange, and whether it loops. */
    juce::int64 getRangeStart() const noexcept      { return requests.getStart(); }
    juce::int64 getRangeEnd() const noexcept        { return requests.getEnd(); }
    bool isLoopingRange() const noexcept            { return requests.isLooping(); }

    /** The position a scrub glides toward. */
    juce::int64 getScrubTarget() const noexcept     { return scrubTarget.load(); }

    /** The largest block peak of the left and right output since the last
        call, and resets both to 0 (for the meters). */
    std::pair<float, float> takePeaks() noexcept;

    /** The peaks without resetting them. */
    float getPeak (int channel) const noexcept      { return (channel == 0 ? peakLeft : peakRight).load(); }

    /** Releases the layouts the audio thread and the read-ahead handed back.
        Every message-thread method here calls it; the owner also calls it
        from a timer so that an edit's old audio goes soon. */
    void releaseRetired();

    /** The document being played. */
    AudioDocument& getDocument() const noexcept     { return document; }

    //==========================================================================
    // PositionableAudioSource. getNextAudioBlock runs on the audio thread;
    // setNextReadPosition is seek and setLooping changes the looping of the
    // current range.

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping (bool shouldLoop) override;

    //==========================================================================
    // RestartableSource (audio thread).

    /** Follows the document's newer layout, then takes a complete new
        request, a loop change, a seek and the skips. */
    bool takeRequests() noexcept override;
    void renderBlock (const juce::AudioSourceChannelInfo& info) noexcept override;

private:
    static constexpr int scrubChunk = 1024;
    static constexpr int idleMode = 0, playMode = 1, scrubMode = 2;

    /** Publishes a range with its mode and rate as one request (message thread). */
    void publishRequest (int mode, juce::int64 start, juce::int64 end, bool loop, double rate);

    /** Swaps to the document's current layout when it changed (audio thread). */
    void followDocumentLayout() noexcept;

    /** Reads the first second from position on the message thread. */
    void warmUp (juce::int64 position);
    /** Wakes the read-ahead; called once a request is in place. */
    void wakeReadAhead();

    int spansToKeepWarm (PlaybackReadAhead::Spans& spans) const noexcept;
    void renderPlay (const juce::AudioSourceChannelInfo& info, const Layout& audio) noexcept;
    void renderScrub (const juce::AudioSourceChannelInfo& info, const Layout& audio) noexcept;
    void updatePeak (std::atomic<float>& peak, const juce::AudioSourceChannelInfo& info, int channel) noexcept;

    AudioDocument& document;

    // The requests; the mode and rate travel with the range, inside its window.
    PlayRequests requests;
    std::atomic<int> requestedMode { idleMode };
    std::atomic<double> requestedRate { 44100.0 };
    std::atomic<juce::int64> scrubTarget { 0 };

    // Published by the audio thread.
    std::atomic<float> peakLeft { 0.0f };
    std::atomic<float> peakRight { 0.0f };

    std::atomic<double> deviceRate { 44100.0 };

    // Audio thread only.
    LayoutPtr playing;
    juce::uint64 layoutSerial = 0;
    int mode = idleMode;
    juce::int64 playPosition = 0, loopStart = 0, endPosition = 0;
    bool looping = false;
    double scrubRate = 44100.0;
    double scrubPosition = 0.0;
    double scrubVelocity = 0.0;
    std::array<double, scrubChunk> scrubPositions {};
    std::array<float, scrubChunk> scrubGains {};
    std::array<float, scrubChunk * 5 + 4> scrubSource {};

    // Layouts the audio thread hands back to the message thread.
    RetiredSlots<LayoutPtr, 64> retired;

    std::unique_ptr<PlaybackReadAhead> readAhead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferPlayer)
};
