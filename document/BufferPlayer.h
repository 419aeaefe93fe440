#pragma once

#include "document/AudioDocument.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** The audio source through which the Edit View plays its document: a range
    once or looped, or scrubbing after a target the mouse moves, with a peak
    level per channel for the meters.

    The message thread drives it through the atomic fields alone, in the
    order described beside them. On the audio thread it takes no lock but the
    document's layout-pointer spin lock and never allocates: it reads the
    current Layout straight from the mapped stores and scrubs in fixed arrays
    inside the object. It never stops the transport itself: it sets
    `finished`, and the owner stops the transport when it sees that.
*/
class BufferPlayer : public juce::PositionableAudioSource
{
public:
    /** Plays the given document, which must outlive the player. */
    explicit BufferPlayer (AudioDocument& documentToPlay);
    ~BufferPlayer() override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping (bool shouldLoop) override;

    AudioDocument* const document;

    // To play [start, end): scrubbing = false, loopStart = start,
    // endPosition = max (start, end), looping, finished = false, position = start.
    // To scrub from p: scrubRate, scrubTarget = p, position = p, looping = false,
    // finished = false, scrubRestart = true, scrubbing = true; then move scrubTarget.

    std::atomic<bool> scrubbing { false };
    std::atomic<bool> scrubRestart { false };
    std::atomic<juce::int64> scrubTarget { 0 };
    std::atomic<double> scrubRate { 44100.0 };

    std::atomic<juce::int64> position { 0 };
    std::atomic<juce::int64> loopStart { 0 };
    std::atomic<juce::int64> endPosition { 0 };
    std::atomic<bool> looping { false };

    /** Set when the range has played out, or when there is nothing to play. */
    std::atomic<bool> finished { true };

    /** The largest block peaks since the meters last exchanged them with 0. */
    std::atomic<float> peakLeft { 0.0f };
    std::atomic<float> peakRight { 0.0f };

private:
    static constexpr int scrubChunk = 1024;

    void renderScrub (const juce::AudioSourceChannelInfo& info, const Layout& audio);
    void updatePeak (std::atomic<float>& peak, const juce::AudioSourceChannelInfo& info, int channel) noexcept;

    // Audio thread only.
    double scrubPosition = 0.0;
    double scrubVelocity = 0.0;
    std::array<double, scrubChunk> scrubPositions {};
    std::array<float, scrubChunk> scrubGains {};
    std::array<float, scrubChunk * 5 + 4> scrubSource {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferPlayer)
};
