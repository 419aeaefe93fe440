#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

/** Spectral noise reduction against a captured noise profile. Capture and
    reduction share one framing: 2048-sample periodic Hann frames, hop 512,
    the first frame starting 1536 samples before the buffer, so every sample
    is covered by four frames. */
namespace fx
{
/** The average magnitude spectrum of a stretch of background noise. */
struct NoiseProfile
{
    std::vector<float> magnitudes; // bins 0..1024 of a 2048-point transform; empty when nothing was captured
    double sampleRate = 0.0;       // rate of the audio it was taken from

    bool isEmpty() const noexcept { return magnitudes.empty(); }
};

/** Averages the magnitude spectrum of all frames of all channels. */
NoiseProfile captureNoiseProfile (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Lowers every bin that does not stand clearly above the profile, by at
    most `reductionDb` (0 or more; a non-finite value counts as 0). A bin
    whose magnitude is at most `sensitivity` times the profile gets the full
    reduction, one 2.5 times above it or more is kept. Works in place,
    channel by channel. Returns false when the progress callback answered
    false: channels finished before then stay changed. An empty profile or
    buffer returns true without change. The profile's rate is not checked. */
bool reduceNoise (juce::AudioBuffer<float>& buffer, const NoiseProfile& profile, float reductionDb,
                  float sensitivity, const std::function<bool (float)>& progress);
} // namespace fx
