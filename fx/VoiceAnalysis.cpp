/*
 * Measures a voice's band levels in two passes over one buffer, then turns them into equalizer
 * gains that step towards a fixed tonal target.
 */
#include "fx/VoiceAnalysis.h"

#include "fx/VoiceSpectrumMeter.h"

#include <algorithm>

namespace fx
{
namespace
{
// Entries 4 to 6 sum to 0, like the reference bands of speechDb.
constexpr std::array<float, 10> toneTarget { -30, -20, 2, 6, 5, -1, -4, -5, -5, -16 };
} // namespace

VoiceSpectrum analyseVoiceSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    VoiceSpectrumMeter meter (sampleRate, buffer.getNumChannels());
    meter.addLevels (buffer.getArrayOfReadPointers(), buffer.getNumSamples());
    if (meter.finishLevels())
        meter.addFrames (buffer.getArrayOfReadPointers(), buffer.getNumSamples());
    return meter.finish();
}

std::array<float, 10> solveToneEq (const VoiceSpectrum& spectrum, const std::array<float, 10>& applied)
{
    std::array<float, 10> result {};
    for (size_t k = 0; k < 10; ++k)
    {
        const float desired = toneTarget[k] - spectrum.speechDb[k] + applied[k];

        float boost = 0.0f;
        float cut = -12.0f;
        if (k >= 3)
        {
            // Speech 20 dB above the noise gives 5 dB; a desired 18 dB then halves that to 2.5.
            const float headroom = juce::jlimit (0.0f, 8.0f, (spectrum.speechDb[k] - spectrum.noiseDb[k] - 10.0f) * 0.5f);
            boost = headroom * std::min (1.0f, std::max (0.0f, (24.0f - desired) / 12.0f));
            cut = k <= 6 ? -12.0f : -6.0f;
        }

        // The limits hold for all passes together: with 3 dB applied and 4 allowed, a desired 6
        // returns 1.
        const float total = desired < cut ? cut : (desired > boost ? boost : desired);
        result[k] = total - applied[k];
    }
    return result;
}
} // namespace fx
