#pragma once

#include "fx/DeEsser.h"
#include "fx/FxUtil.h"
#include "fx/TenMsPeakMeter.h"
#include "fx/VoiceAnalysis.h"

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

/** The chain's fixed settings and choices, shared by studioVoice and its block-by-block form. */
namespace studio_voice
{
constexpr float rumbleHz = 70.0f;                               // the steep high-pass
constexpr float ratio = 3.0f, attackMs = 5.0f, releaseMs = 90.0f; // the compressor
constexpr double ceilingDbtp = -1.0;                            // the loudness normalisation's

/** The target for "keep the programme's own loudness": its loudness within -40..-9 LUFS,
    -23 when it has none. */
inline double ownTarget (double ownLufs)
{
    return std::isfinite (ownLufs) ? juce::jlimit (-40.0, -9.0, ownLufs) : -23.0;
}

/** Adds one equalizer pass's band gains to the total applied so far. */
inline void addGains (std::array<float, 10>& total, const std::array<float, 10>& gains)
{
    for (size_t b = 0; b < 10; ++b)
        total[b] += gains[b];
}

/** Whether the loudness reached after a normalisation is far enough under the target for a
    second one (the limiter took some of the gain back). */
inline bool levelAgain (double reachedLufs, double target)
{
    return std::isfinite (reachedLufs) && reachedLufs < target - 0.3;
}
} // namespace studio_voice

/** Split-band de-esser: turns down only the band above 5 kHz when it grows loud against the
    voice below it. Adds what it did to the report's de-essing fields. */
void deEss (juce::AudioBuffer<float>& buffer, double sampleRate, StudioVoiceReport& report);

/** Adds what a de-esser run did to the report's de-essing fields. */
void addDeEssing (StudioVoiceReport& report, const DeEsser& deEsser);

/** The equalizer's second look at the voice: 70% of what solveToneEq still wants. */
std::array<float, 10> trimToneEq (const VoiceSpectrum& second, const std::array<float, 10>& applied);

/** The compressor's threshold: 10 dB under the 95th-percentile 10 ms peak level of the
    audio the meter was given (-30 dB when it holds not one whole 10 ms). */
float compressorThreshold (TenMsPeakMeter& peaks);
} // namespace fx
