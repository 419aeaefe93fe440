#include "fx/GraphicEq.h"

#include "fx/BiquadCascade.h"
#include "fx/FxUtil.h"

#include <cmath>

namespace fx
{
namespace
{
/** A band gain as the filter may see it: the framework's peak formula turns a gain factor of 0
    into NaN coefficients, so the range stays well clear of it. */
float usableGain (float gainDb)
{
    return juce::jlimit (-60.0f, 60.0f, finiteOr (gainDb));
}
} // namespace

const std::array<float, 10>& eqBandFrequencies()
{
    static const std::array<float, 10> frequencies { 31.5f, 63.0f, 125.0f, 250.0f, 500.0f,
                                                     1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f };
    return frequencies;
}

const std::vector<EqPreset>& eqPresets()
{
    static const std::vector<EqPreset> presets {
        { "Flat",                 { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "Phone call clean-up",  { -12, -9, -4, -1, 0, 1, 3, 3, 0, -3 } },
        { "Voice presence",       { 0, 0, -1, -2, 0, 1, 3, 2, 1, 0 } },
        { "Reduce boom / rumble", { -12, -8, -5, -2, 0, 0, 0, 0, 0, 0 } },
        { "Soften harsh line",    { 0, 0, 0, 0, 0, 0, -1, -4, -5, -3 } },
        { "Telephone effect",     { -15, -15, -12, -3, 2, 3, 2, -6, -15, -15 } },
        { "Radio warmth",         { 0, 2, 3, 1, 0, 0, 0, 1, 2, 1 } },
    };
    return presets;
}

juce::IIRCoefficients eqBandCoefficients (double sampleRate, int band, float gainDb)
{
    const auto factor = (float) dbToGain (usableGain (gainDb));
    return juce::IIRCoefficients::makePeakFilter (sampleRate, eqBandFrequencies()[(size_t) band], 1.41, factor);
}

bool eqBandIsActive (double sampleRate, int band, float gainDb)
{
    return std::abs (usableGain (gainDb)) >= 0.05f
        && (double) eqBandFrequencies()[(size_t) band] < 0.45 * sampleRate;
}

int graphicEqSections (double sampleRate, const std::array<float, 10>& gainsDb, juce::IIRCoefficients* sections)
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return 0;

    int count = 0;
    for (int band = 0; band < 10; ++band)
        if (eqBandIsActive (sampleRate, band, gainsDb[(size_t) band]))
            sections[count++] = eqBandCoefficients (sampleRate, band, gainsDb[(size_t) band]);
    return count;
}

void graphicEq (juce::AudioBuffer<float>& buffer, double sampleRate, const std::array<float, 10>& gainsDb)
{
    if (buffer.getNumSamples() <= 0)
        return;

    // The active bands in order, one after another: run as one cascade per channel.
    juce::IIRCoefficients sections[10];
    runBiquadCascade (sections, graphicEqSections (sampleRate, gainsDb, sections), buffer);
}
} // namespace fx
