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

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, channelPeak (buffer, ch));

    return peak;
}

// The gain may be far outside the float range when a channel's peak is tiny
// (a denormal), so it is applied in double and only the product is stored.
void scaleChannel (float* samples, int count, double gain) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = (float) (samples[i] * gain);
}
} // namespace

void amplify (juce::AudioBuffer<float>& buffer, float gainDb)
{
    if (buffer.hasBeenCleared())
        return;

    const auto db = clampFinite (gainDb, -200.0f, 60.0f);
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

    for (int i = 0, n = buffer.getNumSamples(); i < n; ++i)
        peak = std::max (peak, std::abs (samples[i]));   // a NaN sample is passed over

    return peak;
}

void normalizePeak (juce::AudioBuffer<float>& buffer, float targetDb, bool linked)
{
    const auto target = (double) clampFinite (targetDb, -200.0f, 60.0f);
    const auto targetGain = dbToGain (target, -100.0);
    const auto channels = buffer.getNumChannels();
    const auto length = buffer.getNumSamples();

    if (linked)
    {
        const auto peak = largestChannelPeak (buffer);

        if (peak > 0.0f)
            for (int ch = 0; ch < channels; ++ch)
                scaleChannel (buffer.getWritePointer (ch), length, targetGain / peak);

        return;
    }

    for (int ch = 0; ch < channels; ++ch)
        if (const auto peak = channelPeak (buffer, ch); peak > 0.0f)
            scaleChannel (buffer.getWritePointer (ch), length, targetGain / peak);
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

    if (length <= 0)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        double sum = 0.0;

        for (int i = 0; i < length; ++i)
            sum += samples[i];

        const auto mean = (float) (sum / length);

        for (int i = 0; i < length; ++i)
            samples[i] -= mean;
    }
}

void fade (juce::AudioBuffer<float>& buffer, bool fadeIn, int curve)
{
    const auto length = buffer.getNumSamples();

    if (length < 2)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto numChannels = buffer.getNumChannels();
    const auto last = (float) (length - 1);
    const auto halfPi = juce::MathConstants<float>::halfPi;
    const auto pi = juce::MathConstants<float>::pi;

    for (int i = 0; i < length; ++i)
    {
        auto x = (float) i / last;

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
