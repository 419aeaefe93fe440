#pragma once

#include "playback/HeldStartSource.h"
#include "playback/RestartableSource.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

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
    it stops at once, keeping the source's read position.

    The framework's transport would resample the source itself; here the
    source's rate is converted by a resampler of the tap's own, which starts
    afresh at every restart of a RestartableSource (a start, a seek, a
    skip), so a restart is never heard after a few samples that resampler
    read ahead from the old position. */
class PlaybackTransport : public juce::PositionableAudioSource
{
public:
    PlaybackTransport() = default;
    ~PlaybackTransport() override;

    /** As the framework's, remembering the source and its rate, which the
        tap converts to the device's (0: played as it comes). */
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
        everything on (audio thread, except where said).

        It converts the source's rate to the device's through a resampler of
        its own, so that it can let go of what the resampler holds: the
        framework's resampler reads 3 samples ahead of what it plays, and
        after a restart those would be heard from the old position. A
        RestartableSource has its requests taken here once per device block,
        before the resampler pulls, and when they restart playback the
        resampler starts afresh; its render is pulled without a take. The
        tap also counts the samples each device block pulls and how many
        came before a held source's first sound. */
    class SourceTap final : public juce::PositionableAudioSource
    {
    public:
        explicit SourceTap (const PlaybackTransport& owner) : transport (owner) {}

        /** Plays newSource at sourceRate, converted to the device's rate (0:
            as it comes). Message thread, while the framework's transport
            does not call the tap. */
        void select (juce::PositionableAudioSource* newSource, double sourceRate, int maxNumChannels);

        /** Lets go of what the resampler holds (message thread, while nothing plays the tap). */
        void forgetHeldSamples();

        void prepareToPlay (int samplesPerBlock, double rate) override;
        void releaseResources() override;
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

        // Positions and lengths at the device's rate, as the framework's transport counts them.
        void setNextReadPosition (juce::int64 newPosition) override;
        juce::int64 getNextReadPosition() const override;
        juce::int64 getTotalLength() const override;
        bool isLooping() const override                                     { return source->isLooping(); }
        void setLooping (bool shouldLoop) override                          { source->setLooping (shouldLoop); }

        int pulled = 0;             // this device block
        int pulledBeforeSound = -1; // of those, before the first sound; -1: it did not begin here

    private:
        /** What the resampler pulls: the source's render. */
        class Render final : public juce::AudioSource
        {
        public:
            explicit Render (SourceTap& owner) : tap (owner) {}

            void prepareToPlay (int samplesPerBlock, double rate) override    { tap.source->prepareToPlay (samplesPerBlock, rate); }
            void releaseResources() override                                  { tap.source->releaseResources(); }
            void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override { tap.pull (info); }

        private:
            SourceTap& tap;
        };

        /** One pull of the source's render, counted. */
        void pull (const juce::AudioSourceChannelInfo& info);

        /** True when both rates are known: positions are converted between them,
            in the framework transport's own arithmetic. */
        bool convertsRate() const noexcept;
        juce::int64 atDeviceRate (juce::int64 sourcePosition) const noexcept;

        const PlaybackTransport& transport;
        juce::PositionableAudioSource* source = nullptr;
        RestartableSource* restartable = nullptr;
        Render render { *this };
        std::unique_ptr<juce::ResamplingAudioSource> resampler;   // none when the source's rate is not corrected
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
    double deviceRate = 44100.0;   // until a device prepares it, as the framework's transport assumes

    // Audio thread: device samples played before the block just played, and
    // the device sample the held source's first sound was heard at.
    juce::int64 blockStart = 0, nextBlockStart = 0, firstHeard = -1;

    JUCE_DECLARE_NON_COPYABLE (PlaybackTransport)
};
