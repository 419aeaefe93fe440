/*
 * Edits audio buffers in place: level changes, fades, sign and order flips, and mean removal, plus
 * the peak measurement that normalizing and level reporting share. Normalizing runs in two passes,
 * first measuring a peak, then scaling by a gain derived from it. Fading a whole buffer is the
 * piecewise fade called with one piece starting at 0. Nothing is kept between calls, so a caller
 * working in pieces passes the position or running sum itself.
 */
#include "fx/BufferOps.h"
#include "fx/FxUtil.h"

#include <algorithm>
#include <cmath>

namespace fx
{
namespace
{
float largestChannelPeak (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;

    // With no channels the result stays 0, which normalizePeak treats as silence.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, channelPeak (buffer, ch));

    return peak;
}
} // namespace

void scaleSamples (float* samples, int count, double gain) noexcept
{
    // The product is formed in double and only then narrowed: a peak of 1e-40 needs a gain near
    // 1e40, which as a float would be infinite.
    for (int i = 0; i < count; ++i)
        samples[i] = (float) (samples[i] * gain);
}

double normalizeGain (float peak, float targetDb)
{
    const auto target = (double) clampFinite (targetDb, -200.0f, 60.0f);
    // Dividing by the peak means it must not be 0; callers here test that first. A peak of 0.5
    // with a 0 dB target gives 2.
    return dbToGain (target, -100.0) / peak;
}

void amplify (juce::AudioBuffer<float>& buffer, float gainDb)
{
    if (buffer.hasBeenCleared())
        return;

    const auto db = clampFinite (gainDb, -200.0f, 60.0f);
    // The lower limit maps to exactly 0 rather than a tiny gain; -20 dB gives 0.1.
    const auto gain = db <= -200.0f ? 0.0f : std::pow (10.0f, db / 20.0f);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, buffer.getNumSamples());
}

float channelPeak (const juce::AudioBuffer<float>& buffer, int channel)
{
    if (buffer.hasBeenCleared())
        return 0.0f;

    const auto* samples = buffer.getReadPointer (channel);
    float peak = 0.0f;

    // The running peak must stay the first argument, because std::max returns it when the
    // comparison with NaN is false.
    for (int i = 0, n = buffer.getNumSamples(); i < n; ++i)
        peak = std::max (peak, std::abs (samples[i]));   // a NaN sample is passed over

    return peak;
}

void normalizePeak (juce::AudioBuffer<float>& buffer, float targetDb, bool linked)
{
    const auto channels = buffer.getNumChannels();
    const auto length = buffer.getNumSamples();

    if (linked)
    {
        // Measured before the loop, since scaling the first channel would change the shared peak.
        const auto peak = largestChannelPeak (buffer);

        if (peak > 0.0f)
            for (int ch = 0; ch < channels; ++ch)
                scaleSamples (buffer.getWritePointer (ch), length, normalizeGain (peak, targetDb));

        return;
    }

    for (int ch = 0; ch < channels; ++ch)
        if (const auto peak = channelPeak (buffer, ch); peak > 0.0f)
            scaleSamples (buffer.getWritePointer (ch), length, normalizeGain (peak, targetDb));
}

float peakDb (const juce::AudioBuffer<float>& buffer)
{
    return (float) gainToDb (largestChannelPeak (buffer));
}

void invert (juce::AudioBuffer<float>& buffer)
{
    if (buffer.hasBeenCleared())
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::negate (buffer.getWritePointer (ch), buffer.getReadPointer (ch),
                                             buffer.getNumSamples());
}

void reverse (juce::AudioBuffer<float>& buffer)
{
    if (buffer.hasBeenCleared())
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        std::reverse (samples, samples + buffer.getNumSamples());
    }
}

void removeDcOffset (juce::AudioBuffer<float>& buffer)
{
    buffer.setNotClear();
    const auto length = buffer.getNumSamples();

    // Guards the division by length below.
    if (length <= 0)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        double sum = 0.0;
        addSamples (samples, length, sum);

        const auto mean = (float) (sum / length);

        for (int i = 0; i < length; ++i)
            samples[i] -= mean;
    }
}

void addSamples (const float* samples, int count, double& sum) noexcept
{
    for (int i = 0; i < count; ++i)
        sum += samples[i];
}

void fade (juce::AudioBuffer<float>& buffer, bool fadeIn, int curve)
{
    fadeRange (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), 0,
               buffer.getNumSamples(), fadeIn, curve);
}

void fadeRange (float* const* channels, int numChannels, int count, juce::int64 first, juce::int64 total,
                bool fadeIn, int curve)
{
    // A total of 1 would make the divisor below 0.
    if (total < 2)
        return;

    // Dividing by total - 1 lands the last sample on 1: five samples give 0, 0.25, 0.5, 0.75, 1.
    const auto last = (float) (total - 1);
    const auto halfPi = juce::MathConstants<float>::halfPi;
    const auto pi = juce::MathConstants<float>::pi;

    for (int i = 0; i < count; ++i)
    {
        auto x = (float) (first + i) / last;

        // Mirrored before the curve is applied, so a fade out is the fade in reversed in time:
        // squared at x = 0.25 gives 0.5625, not 1 - 0.0625.
        if (! fadeIn)
            x = 1.0f - x;

        float gain;

        switch (curve)
        {
            case fadeSine:    gain = std::sin (x * halfPi); break;
            case fadeSquared: gain = x * x; break;
            case fadeCosine:  gain = 0.5f - 0.5f * std::cos (x * pi); break;
            default:          gain = x; break;
        }

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= gain;
    }
}
} // namespace fx
