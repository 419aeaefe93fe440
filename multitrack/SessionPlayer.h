#pragma once

#include "multitrack/Session.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** Plays a Session through the audio device: each callback renders the next
    stretch of the play range, wrapping when looping and finishing at the end.

    The audio thread takes the session's lock only with a try-lock: while the
    message thread edits, the block is silent and the position stays where it
    was. Every field is atomic, so the message thread sets the range and
    seeks without a lock. The declared source rate is the session's rate.
*/
class SessionPlayer : public juce::PositionableAudioSource
{
public:
    explicit SessionPlayer (Session& sessionToPlay);
    ~SessionPlayer() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping (bool shouldLoop) override;

    /** Prepares playback of [start, stop) (message thread, transport stopped):
        resets the session's inserts, sets the range and the loop choice and
        rewinds to start. */
    void startRange (juce::int64 start, juce::int64 stop, bool loop);

    /** The peaks since the last call, taken by exchange with 0. */
    float takePeakLeft() noexcept { return peakL.exchange (0.0f); }
    float takePeakRight() noexcept { return peakR.exchange (0.0f); }

    Session& session;
    std::atomic<juce::int64> position { 0 };
    std::atomic<juce::int64> loopStart { 0 };
    std::atomic<juce::int64> end { 0 };
    std::atomic<bool> looping { false };
    std::atomic<bool> finished { true };
    std::atomic<float> peakL { 0.0f };
    std::atomic<float> peakR { 0.0f };

private:
    static void raisePeak (std::atomic<float>& peak, float value) noexcept;

    JUCE_DECLARE_NON_COPYABLE (SessionPlayer)
};
