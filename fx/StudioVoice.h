#pragma once

#include "fx/FxUtil.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace fx
{
/** What one studio-voice run did. */
struct StudioVoiceReport
{
    std::array<float, 10> spectrumBefore {}; // voice spectrum before equalizing (zero when invalid)
    std::array<float, 10> spectrumAfter {};  // voice spectrum after equalizing
    std::array<float, 10> eqGains {};        // total equalizer gain per band, dB
    float compressorThresholdDb = 0.0f;
    float finalLufs = 0.0f;                  // integrated loudness after the last normalisation
    float deEssMaxDb = 0.0f;                 // deepest de-esser gain reduction, dB (both passes)
    float deEssSeconds = 0.0f;               // time with more than 3 dB of de-essing (both passes)
    bool spectrumValid = false;              // the voice was found and equalized
};

/** The studio-voice treatment, in place: rumble filter, de-esser, automatic tone equalizer,
    compressor, de-esser again and loudness normalisation under -1 dBTP. A target of exactly 0
    (or one that is not a number) keeps the programme's own loudness within -40..-9 LUFS.
    A cancel stops the chain where it is, with the report filled as far as it got. */
StudioVoiceReport studioVoice (juce::AudioBuffer<float>& buffer, double sampleRate, double targetLufs,
                               const ProgressFn& progress = {});

/** Split-band de-esser: turns down only the band above 5 kHz when it grows loud against the
    voice below it. Adds what it did to the report's de-essing fields. */
void deEss (juce::AudioBuffer<float>& buffer, double sampleRate, StudioVoiceReport& report);
} // namespace fx
