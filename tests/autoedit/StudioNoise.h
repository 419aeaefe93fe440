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

/** The room noise addRoomNoise lays for an air handler's rumble, beside
    fx's white, pink and brown. */
constexpr int roomRumble = 3;

/** An air handler's rumble at rmsDb dBFS RMS, count samples at rate: the
    roar of air in a duct (brown noise, its power falling 6 dB an octave,
    through two low-pass sections at 250 Hz, so that next to nothing of it
    reaches past a few hundred hertz, and two high-pass sections at 40 Hz,
    under which a room's walls and a microphone's own low cut leave little)
    with the fan's own low tones on it,
    its blades passing 58 times a second and that tone's second harmonic,
    each 15 dB under the roar and swelling and fading a little as the air
    stirs. */
inline std::vector<float> rumble (double rate, int count, float rmsDb, int seed)
{
    fx::NoiseGen noise;
    noise.colour = fx::noiseBrown;
    noise.targetRms = 1.0f;
    noise.random.setSeed (seed);
    std::vector<float> roar ((size_t) count);
    noise.fill (roar.data(), count);
    juce::IIRFilter highs[2], lows[2];
    for (auto& f : highs)
        f.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 40.0));
    for (auto& f : lows)
        f.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 250.0));
    double power = 0.0;
    for (auto& x : roar)
    {
        for (auto& f : highs)
            x = f.processSingleSampleRaw (x);
        for (auto& f : lows)
            x = f.processSingleSampleRaw (x);
        power += (double) x * x;
    }
    const auto roarRms = std::sqrt (power / std::max (1, count) + 1e-30);
    const auto toneAmplitude = roarRms * std::pow (10.0, -15.0 / 20.0) * std::sqrt (2.0);
    constexpr auto pi = juce::MathConstants<double>::pi;
    constexpr double bladesHz = 58.0;
    juce::Random random (seed + 1);
    const auto phase = random.nextDouble() * 2.0 * pi, stir = random.nextDouble() * 2.0 * pi;
    power = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto t = i / rate;
        const auto swell = 1.0 + 0.2 * std::sin (2.0 * pi * 0.3 * t + stir);
        const auto tones = toneAmplitude * swell * (std::sin (2.0 * pi * bladesHz * t + phase) + std::sin (4.0 * pi * bladesHz * t + 2.0 * phase));
        auto& x = roar[(size_t) i];
        x = (float) (x + tones);
        power += (double) x * x;
    }
    const auto gain = (float) (std::pow (10.0, rmsDb / 20.0) / std::sqrt (power / std::max (1, count) + 1e-30));
    for (auto& x : roar)
        x *= gain;
    return roar;
}

/** A room's own noise (air handling, traffic, the hum of equipment) under
    the whole call at rmsDb dBFS RMS, alike on every channel: white, pink or
    brown, whose power piles up at the low end as a room's rumble does, or
    (roomRumble) an air handler's rumble, made for a call at 44.1 kHz. */
inline void addRoomNoise (juce::AudioBuffer<float>& call, int colour, float rmsDb, int seed = 13)
{
    if (colour == roomRumble)
    {
        const auto samples = rumble (44100.0, call.getNumSamples(), rmsDb, seed);
        for (int c = 0; c < call.getNumChannels(); ++c)
            juce::FloatVectorOperations::add (call.getWritePointer (c), samples.data(), (int) samples.size());
        return;
    }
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
