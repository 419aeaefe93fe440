#pragma once

#include "playback/HeldStartSource.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

/** The framework's transport source behind a narrower face: a stop that
    never stalls, and no change listener.

    The framework's transport sends a change message from the audio thread
    when playback reaches the end of its source; with a listener that would
    post a message, and so allocate, on the audio thread. This class keeps
    the framework's transport private and offers no way to listen to it:
    the owner learns that playback ended by asking its player (isFinished)
    on the message thread.

    The framework's stop() waits up to a second for the audio thread to fade
    the last block out. When no audio device runs (no sound card, a device
    that failed to open, a test run) nothing ever answers, and every stop of
    a playback would freeze the message thread for that second. This stop
    waits only while the transport is prepared by a running device; otherwise
    it stops at once, keeping the source's read position. */
class PlaybackTransport : public juce::PositionableAudioSource
{
public:
    PlaybackTransport() = default;
    ~PlaybackTransport() override;

    /** As the framework's, remembering the source and its rate. */
    void setSource (juce::PositionableAudioSource* newSource, int readAheadSize = 0,
                    juce::TimeSliceThread* readAheadThread = nullptr,
                    double sourceSampleRateToCorrectFor = 0.0, int maxNumChannels = 2);

    void start()                                        { transport.start(); }
    void stop();
    bool isPlaying() const noexcept                     { return transport.isPlaying(); }

    /** True while the transport plays and its source sounds: a source that
        holds its start silent (HeldStartSource) counts from its first block
        of audio. Any thread; on the audio thread, after the transport's
        block, it tells whether that block was heard. */
    bool isSounding() const noexcept;

    /** Audio thread, right after the transport's block: how many of that
        block's samples come before the first one heard since the held
        source last started (the block's length or more: it is heard in a
        later block), 0 once it was heard before the block or for a source
        that never holds. The framework's resampler, even at ratio 1, pulls
        the source in pieces that do not line up with the device's blocks,
        so the first sound may begin partway into one. */
    juce::int64 samplesBeforeFirstSound() const noexcept;

    /** The source's position, in seconds. */
    void setPosition (double seconds)                   { transport.setPosition (seconds); }
    double getCurrentPosition() const                   { return transport.getCurrentPosition(); }

    void setGain (float newGain) noexcept               { transport.setGain (newGain); }
    float getGain() const noexcept                      { return transport.getGain(); }

    // AudioSource and PositionableAudioSource, as the framework's transport.
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override                 { transport.setNextReadPosition (newPosition); }
    juce::int64 getNextReadPosition() const override                            { return transport.getNextReadPosition(); }
    juce::int64 getTotalLength() const override                                 { return transport.getTotalLength(); }
    bool isLooping() const override                                             { return transport.isLooping(); }

    /** True between prepareToPlay and releaseResources, while a device plays us. */
    bool isPrepared() const noexcept        { return prepared.load(); }

private:
    /** Stands between the framework's transport and the source, passing
        everything on, and counts the samples each device block pulls and
        how many came before a held source's first sound (audio thread). */
    class SourceTap final : public juce::PositionableAudioSource
    {
    public:
        explicit SourceTap (const PlaybackTransport& owner) : transport (owner) {}

        void prepareToPlay (int samplesPerBlock, double rate) override     { source->prepareToPlay (samplesPerBlock, rate); }
        void releaseResources() override                                    { source->releaseResources(); }
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
        void setNextReadPosition (juce::int64 newPosition) override         { source->setNextReadPosition (newPosition); }
        juce::int64 getNextReadPosition() const override                    { return source->getNextReadPosition(); }
        juce::int64 getTotalLength() const override                         { return source->getTotalLength(); }
        bool isLooping() const override                                     { return source->isLooping(); }
        void setLooping (bool shouldLoop) override                          { source->setLooping (shouldLoop); }

        juce::PositionableAudioSource* source = nullptr;
        int pulled = 0;             // this device block
        int pulledBeforeSound = -1; // of those, before the first sound; -1: it did not begin here

    private:
        const PlaybackTransport& transport;
    };

    /** Where in the device block just played the held source's first sound
        lies, from what the tap counted (audio thread). */
    juce::int64 firstSoundInBlock (int numSamples) const noexcept;

    SourceTap tap { *this };
    juce::AudioTransportSource transport;
    juce::PositionableAudioSource* currentSource = nullptr;
    std::atomic<const HeldStartSource*> heldStartSource { nullptr };
    double currentSourceRate = 0.0;
    int currentMaxChannels = 2;
    std::atomic<bool> prepared { false };
    double deviceRate = 0.0;

    // Audio thread: device samples played before the block just played, and
    // the device sample the held source's first sound was heard at.
    juce::int64 blockStart = 0, nextBlockStart = 0, firstHeard = -1;

    JUCE_DECLARE_NON_COPYABLE (PlaybackTransport)
};
