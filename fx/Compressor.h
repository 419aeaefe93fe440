#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace fx
{
/** Feed-forward peak compressor with a hard knee; the channels share one envelope so the
    stereo image stays put. A ratio below 1 counts as 1; attack is at least 0.05 ms, release at
    least 1 ms; the make-up gain is held to +-60 dB. */
void compress (juce::AudioBuffer<float>& buffer, double sampleRate, float thresholdDb, float ratio,
               float attackMs, float releaseMs, float makeUpDb);

/** Look-ahead brick-wall limiter: no sample leaves above the ceiling. The gain reaches its
    target over a 5 ms look-ahead and recovers with the given release. */
void limit (juce::AudioBuffer<float>& buffer, double sampleRate, float ceilingDb, float releaseMs);
} // namespace fx
