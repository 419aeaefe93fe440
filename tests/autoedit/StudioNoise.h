#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "fx/Generators.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The sound of a made-up phone-in, shared by the tests and the benchmarks
// (no test framework here): how each voice is coloured on its way into the
// studio, and the noise a studio and a telephone line lay under speech.
namespace autoedit::test
{
/** sox effects for a voice: the studio microphone's presence lift over
    espeak-ng's dull top end, or the telephone line's 300-3400 Hz band. */
inline juce::StringArray voiceColour (bool presenter)
{
    if (presenter)
        return { "treble", "+10", "6000" };
    return { "sinc", "300-3400" };
}

/** White noise at rmsDb dBFS RMS added to every channel alike (uniform in
    [-a, a] has an RMS of a / sqrt 3). */
inline void addNoiseFloor (juce::AudioBuffer<float>& call, float rmsDb, int seed = 7)
{
    juce::Random random (seed);
    const float amplitude = std::pow (10.0f, rmsDb / 20.0f) * std::sqrt (3.0f);
    for (int i = 0; i < call.getNumSamples(); ++i)
    {
        const auto noise = (random.nextFloat() * 2.0f - 1.0f) * amplitude;
        for (int c = 0; c < call.getNumChannels(); ++c)
            call.addSample (c, i, noise);
    }
}

/** A room's own noise (air handling, traffic, the hum of equipment) under
    the whole call at rmsDb dBFS RMS, alike on every channel: white, or pink,
    whose power piles up at the low end as a room's rumble does. */
inline void addRoomNoise (juce::AudioBuffer<float>& call, int colour, float rmsDb, int seed = 13)
{
    fx::NoiseGen noise;
    noise.colour = colour;
    noise.targetRms = std::pow (10.0f, rmsDb / 20.0f);
    noise.random.setSeed (seed);
    std::vector<float> samples ((size_t) call.getNumSamples());
    noise.fill (samples.data(), (int) samples.size());
    for (int c = 0; c < call.getNumChannels(); ++c)
        juce::FloatVectorOperations::add (call.getWritePointer (c), samples.data(), (int) samples.size());
}

/** Band-limited noise added to channels 0 and 1 over [from, to) seconds at
    rmsDb dBFS RMS: white noise through four high-pass sections at lowHz and,
    at highHz, four low-pass sections or (topOrder above 0) a Butterworth
    low-pass of that order. */
inline void addBandNoise (juce::AudioBuffer<float>& call, double rate, double lowHz, double highHz, float rmsDb, double from, double to,
                          int seed, int topOrder = 0)
{
    const auto first = std::max (0, (int) (from * rate)), last = std::min ((int) (to * rate), call.getNumSamples());
    if (last <= first)
        return;
    std::vector<float> noise ((size_t) (last - first));
    juce::Random random (seed);
    juce::IIRFilter highs[4], lows[4];
    for (auto& f : highs)
        f.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, lowHz));
    for (auto& f : lows)
        f.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, highHz));
    std::vector<juce::dsp::IIR::Filter<double>> top;
    if (topOrder > 0)
        for (auto& coefficients : juce::dsp::FilterDesign<double>::designIIRLowpassHighOrderButterworthMethod (highHz, rate, topOrder))
            top.emplace_back (coefficients);
    double power = 0.0;
    for (auto& x : noise)
    {
        float s = random.nextFloat() * 2.0f - 1.0f;
        for (auto& f : highs)
            s = f.processSingleSampleRaw (s);
        if (top.empty())
        {
            for (auto& f : lows)
                s = f.processSingleSampleRaw (s);
        }
        else
        {
            double d = s;
            for (auto& f : top)
                d = f.processSample (d);
            s = (float) d;
        }
        x = s;
        power += (double) s * s;
    }
    const auto gain = (float) (std::pow (10.0, rmsDb / 20.0) / std::sqrt (power / (double) noise.size() + 1e-30));
    for (int c = 0; c < std::min (2, call.getNumChannels()); ++c)
        for (int i = first; i < last; ++i)
            call.addSample (c, i, noise[(size_t) (i - first)] * gain);
}

/** A telephone line's own noise over [from, to) at rmsDb dBFS RMS: its
    300-3400 Hz band, with a top edge as steep as a line's codec leaves it
    (58 dB down at 4.5 kHz, where four low-pass sections leave only 24), for
    a line sampled at 8 kHz carries nothing over 4 kHz. */
inline void addLineNoise (juce::AudioBuffer<float>& call, double rate, float rmsDb, double from, double to, int seed)
{
    addBandNoise (call, rate, 300.0, 3400.0, rmsDb, from, to, seed, 24);
}
} // namespace autoedit::test
