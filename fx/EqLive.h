#pragma once

#include "document/LiveEffect.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The ten-band equalizer the Graphic Equalizer dialog plays through while it previews.
    setGains and prepare run on the message thread and wait for the band lock; process runs on
    the audio thread, only tries that lock, takes no other and never allocates, so a gain change
    or a new rate that meets a busy lock is picked up by a later block. The filters' state
    belongs to the audio thread alone. Gain changes keep it (no click); prepare asks for it to
    be cleared, which the next block that gets the lock does. It is the live effect the preview
    source runs. */
class EqLive : public LiveEffect
{
public:
    static constexpr int maxChannels = 8;
    static constexpr int numBands = 10;

    EqLive();
    ~EqLive() override;

    /** Takes a new device rate: resets every filter and re-applies the gains on the next block. */
    void prepare (double sampleRate) override;

    /** Filters [startSample, startSample + numSamples) of the first eight channels in place;
        further channels pass through. */
    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;

    /** Hands new band gains (dB) to the audio thread. */
    void setGains (const std::array<float, numBands>& gainsDb);

private:
    /** Lets the tests hold the band lock as setGains or prepare would. */
    friend struct EqLiveLockProbe;

    // Shared with the message thread, under `lock`.
    juce::SpinLock lock;
    std::array<float, numBands> pendingGains {};
    bool dirty = true;
    bool resetPending = true;
    double sampleRate = 44100.0;

    // The audio thread's own: what process last took, and the running state of every band on
    // every channel (two values each), which the bank hands to one fused cascade over all
    // channels (fx::runBiquadCascade) instead of running each band's pass alone.
    std::array<float, numBands> currentGains {};
    std::array<bool, numBands> bandActive {};
    std::array<juce::IIRCoefficients, numBands> coefficients;
    float bandState[maxChannels][numBands][2] {};

    JUCE_DECLARE_NON_COPYABLE (EqLive)
};
