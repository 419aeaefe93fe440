#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace fx
{
/** The long-term spectrum of a voice in the ten equalizer bands, relative to the mean speech
    level of the 500 Hz, 1 kHz and 2 kHz bands. */
struct VoiceSpectrum
{
    std::array<float, 10> speechDb {}; // mean band power of the active frames
    std::array<float, 10> noiseDb {};  // 10th-percentile band power over all frames
    bool valid = false;                // false when too short or too little speech (arrays zero)
};

/** Measures the buffer (read only); needs at least two transform lengths of audio and eight
    frames within 25 dB of its loud level. */
VoiceSpectrum analyseVoiceSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** The band gains (dB) to apply now so that, together with the gains earlier passes already
    applied, the voice moves towards the tonal target: the three lowest bands are only cut, and
    a higher band is boosted only as far as its noise floor allows. */
std::array<float, 10> solveToneEq (const VoiceSpectrum& spectrum, const std::array<float, 10>& applied);
} // namespace fx
