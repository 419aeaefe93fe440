/*
 * Runs second-order Butterworth high-pass and low-pass filters over a whole buffer in place.
 * highPass and lowPass both go through runFilter, which has filterSections work out one or two
 * equal biquads and hands them to the cascade. Nothing is kept between calls, so the coefficients
 * are worked out anew each time.
 */
#include "fx/Filters.h"

#include "fx/BiquadCascade.h"
#include "fx/FxUtil.h"

#include <cmath>

namespace fx
{
namespace
{
double limitedCutoff (double sampleRate, double cutoffHz)
{
    // The upper bound is applied last, so it wins where the two cross, at rates below about 22 Hz.
    // Staying under half the rate keeps the tangent positive and finite; at 48 kHz the limit is
    // 21600 Hz.
    return std::min (std::max (finiteOr (cutoffHz), 10.0), 0.45 * sampleRate);
}

void runFilter (juce::AudioBuffer<float>& buffer, double sampleRate, float cutoffHz, bool steep, bool high)
{
    if (buffer.getNumSamples() <= 0)
        return;

    juce::IIRCoefficients sections[2];
    runBiquadCascade (sections, filterSections (sampleRate, cutoffHz, steep, high, sections), buffer);
}
} // namespace

int filterSections (double sampleRate, float cutoffHz, bool steep, bool high, juce::IIRCoefficients* sections)
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return 0;

    // The steep filter is the same section twice; run as one cascade, the second pass sees
    // exactly what a separate pass over the filtered channel would.
    sections[0] = sections[1] = high ? butterworthHighPass (sampleRate, cutoffHz) : butterworthLowPass (sampleRate, cutoffHz);
    return steep ? 2 : 1;
}

juce::IIRCoefficients butterworthHighPass (double sampleRate, double cutoffHz)
{
    // For a cutoff at a quarter of the rate K is 1, so g is 0.293 and the feedback terms are 0 and
    // 0.172.
    const double K = std::tan (juce::MathConstants<double>::pi * limitedCutoff (sampleRate, cutoffHz) / sampleRate);
    const double g = 1.0 / (1.0 + std::sqrt (2.0) * K + K * K);
    return { g, -2.0 * g, g, 1.0, 2.0 * g * (K * K - 1.0), g * (1.0 - std::sqrt (2.0) * K + K * K) };
}

juce::IIRCoefficients butterworthLowPass (double sampleRate, double cutoffHz)
{
    // With n = 1/K the numerator and denominator both sum to 4g at DC, so low frequencies pass at
    // gain 1.
    const double n = 1.0 / std::tan (juce::MathConstants<double>::pi * limitedCutoff (sampleRate, cutoffHz) / sampleRate);
    const double g = 1.0 / (1.0 + std::sqrt (2.0) * n + n * n);
    return { g, 2.0 * g, g, 1.0, 2.0 * g * (1.0 - n * n), g * (1.0 - std::sqrt (2.0) * n + n * n) };
}

void highPass (juce::AudioBuffer<float>& buffer, double sampleRate, float cutoffHz, bool steep)
{
    runFilter (buffer, sampleRate, cutoffHz, steep, true);
}

void lowPass (juce::AudioBuffer<float>& buffer, double sampleRate, float cutoffHz, bool steep)
{
    runFilter (buffer, sampleRate, cutoffHz, steep, false);
}
} // namespace fx
