#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

/** The framework's transport source, with a stop that never stalls.

    The framework's stop() waits up to a second for the audio thread to fade
    the last block out. When no audio device runs (no sound card, a device
    that failed to open, a test run) nothing ever answers, and every stop of
    a playback would freeze the message thread for that second. This stop
    waits only while the transport is prepared by a running device; otherwise
    it stops at once, keeping the source's read position. */
class PlaybackTransport : public juce::AudioTransportSource
{
public:
    PlaybackTransport() = default;
    ~PlaybackTransport() override;

    /** As the framework's, remembering the source and its rate. */
    void setSource (juce::PositionableAudioSource* newSource, int readAheadSize = 0,
                    juce::TimeSliceThread* readAheadThread = nullptr,
                    double sourceSampleRateToCorrectFor = 0.0, int maxNumChannels = 2);

    void stop();

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;

    /** True between prepareToPlay and releaseResources, while a device plays us. */
    bool isPrepared() const noexcept        { return prepared.load(); }

private:
    juce::PositionableAudioSource* currentSource = nullptr;
    double currentSourceRate = 0.0;
    int currentMaxChannels = 2;
    std::atomic<bool> prepared { false };

    JUCE_DECLARE_NON_COPYABLE (PlaybackTransport)
};
