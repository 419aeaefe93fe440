#pragma once

#include "fx/BiquadCascade.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace fx
{
/** The split-band de-esser, run piece by piece: a measuring run finds the threshold (half the
    95th-percentile 10 ms RMS of the band under 5 kHz, the loudest channel of each 10 ms), then
    the processing run turns down the band above 5 kHz where it grows loud against it. Each run
    carries its filter, envelope and gain from piece to piece, so pieces of any length give what
    one piece over the whole audio gives. Keeps one value per 10 ms while measuring. */
class DeEsser
{
public:
    /** expectedLength: how many samples will be measured, when known, so that the 10 ms
        values are allocated once. */
    DeEsser (double sampleRate, int numChannels, juce::int64 expectedLength = 0);

    /** Adds the next count samples of every channel to the measurement. */
    void measure (const float* const* channels, int count);

    /** Sets the threshold from what was measured; processing then starts from the beginning. */
    void finishMeasuring();

    /** De-esses the next count samples of every channel in place. */
    void process (float* const* channels, int count);

    /** The deepest gain reduction so far, dB (0 when none). */
    float getDeepestDb() const noexcept;

    /** Seconds processed with more than 3 dB of gain reduction. */
    float getSeconds() const noexcept;

private:
    /** Runs fn over the low band of [0, count) in pieces that end where the whole-buffer
        filter snapped its state (every chunkLength samples from the start). */
    template <typename Fn>
    void withLowBand (const float* const* channels, int count, Fn&& fn);

    static constexpr int chunkLength = 8192;

    double sampleRate;
    int numChannels, tenMs;
    juce::IIRCoefficients sections[2];
    std::vector<CascadeState> states; // per channel
    juce::AudioBuffer<float> low;
    juce::int64 position = 0;

    std::vector<double> squares;
    std::vector<float> blockValues;
    int inBlock = 0;

    float threshold = 0.0f, smoothing = 0.0f, attack = 0.0f, release = 0.0f;
    float envelope = 0.0f, gain = 1.0f, lowestGain = 1.0f;
    juce::int64 counted = 0;
};
} // namespace fx
