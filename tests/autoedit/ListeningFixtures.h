#pragma once

#include "document/Layout.h"
#include "document/StoreWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace autoedit::test
{
/** A layout holding the whole buffer. */
inline LayoutPtr layoutOf (const juce::AudioBuffer<float>& buffer)
{
    return makeLayout ({ { storeFromBuffer (buffer), 0, buffer.getNumSamples() } }, buffer.getNumChannels());
}

/** One stretch of generated sound. */
struct Stretch
{
    double seconds;
    bool wideBand; // full-band noise (a studio microphone) or noise through a telephone band
};

/** Noise in stretches: wide-band white noise, or the same noise band-passed
    to 300-3400 Hz (eight low-pass and two high-pass sections), each at about
    -20 dBFS, over a -70 dBFS white noise floor; channel 1 as channel 0. */
inline juce::AudioBuffer<float> phoneNoise (double rate, int channels, const std::vector<Stretch>& stretches)
{
    int total = 0;
    for (const auto& stretch : stretches)
        total += (int) (stretch.seconds * rate);
    juce::AudioBuffer<float> buffer (channels, total);
    juce::Random random (42);

    juce::IIRFilter lows[4], highs[2];
    for (auto& filter : lows)
        filter.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 3000.0));
    for (auto& filter : highs)
        filter.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 300.0));

    int at = 0;
    for (const auto& stretch : stretches)
    {
        const int count = (int) (stretch.seconds * rate);
        for (int i = 0; i < count; ++i)
        {
            float s = (random.nextFloat() * 2.0f - 1.0f) * 0.17f;
            if (! stretch.wideBand)
            {
                for (auto& filter : lows)
                    s = filter.processSingleSampleRaw (s);
                for (auto& filter : highs)
                    s = filter.processSingleSampleRaw (s);
                s *= 2.0f;
            }
            s += (random.nextFloat() * 2.0f - 1.0f) * 0.00055f;
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, at + i, s);
        }
        at += count;
    }
    return buffer;
}
} // namespace autoedit::test
