#pragma once

#include "document/PreviewSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The ten-band equalizer the Graphic Equalizer dialog plays through while it previews.
    setGains and prepare run on the message thread and wait for the band lock; process runs on
    the audio thread, only tries that lock and never allocates, so a gain change that meets a
    busy lock is picked up by a later block. Gain changes keep the filters' state (no click);
    prepare resets it. It is the live effect the preview source runs. */
class EqLive : public PreviewSource::Live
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
    /** A framework filter whose coefficients and state the bank hands to one fused cascade
        over all channels (fx::runBiquadCascade) instead of running each band's pass alone. */
    struct BandFilter : juce::IIRFilter
    {
        friend class EqLive;
    };

    juce::SpinLock lock;
    std::array<float, numBands> pendingGains {};
    std::array<float, numBands> currentGains {};
    bool dirty = true;
    double sampleRate = 44100.0;
    BandFilter filters[maxChannels][numBands];
    std::array<bool, numBands> bandActive {};

    JUCE_DECLARE_NON_COPYABLE (EqLive)
};
