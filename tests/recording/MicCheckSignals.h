#pragma once

// Small generated signals for the Mic Check tests: room noise, hum, a
// speech stand-in (noise in syllables), decaying bursts, low thumps.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace miccheck_test
{
inline float amplitudeOf (double decibels)      { return (float) std::pow (10.0, decibels / 20.0); }

inline juce::AudioBuffer<float> silence (int channels, double seconds, double rate)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
    buffer.clear();
    return buffer;
}

/** White noise at an RMS level on every channel (each its own noise). */
inline void addNoise (juce::AudioBuffer<float>& buffer, double rmsDb, int seed = 7)
{
    juce::Random random (seed);
    const float gain = amplitudeOf (rmsDb) * std::sqrt (3.0f);   // uniform noise has an RMS of 1/sqrt(3)
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.addSample (c, i, gain * (random.nextFloat() * 2.0f - 1.0f));
}

/** A sine at an RMS level on every channel. */
inline void addSine (juce::AudioBuffer<float>& buffer, double rate, double hz, double rmsDb)
{
    const double amplitude = amplitudeOf (rmsDb) * std::sqrt (2.0);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.addSample (c, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
}

/** Speech stand-in on one channel: white noise in 200 ms syllables (a Hann
    envelope) every 250 ms, eight to a phrase, with 400 ms between phrases,
    from start for the given seconds, at the given peak envelope. */
inline void addSpeech (juce::AudioBuffer<float>& buffer, int channel, double rate, double start, double seconds,
                       float amplitude, int seed = 3)
{
    juce::Random random (seed);
    const int from = (int) (start * rate), to = std::min (buffer.getNumSamples(), (int) ((start + seconds) * rate));
    const double phrase = 8 * 0.25 + 0.4;
    for (int i = from; i < to; ++i)
    {
        const double t = std::fmod ((i - from) / rate, phrase);
        if (t >= 8 * 0.25)
            continue;
        const double inSyllable = std::fmod (t, 0.25);
        if (inSyllable >= 0.2)
            continue;
        const double envelope = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * inSyllable / 0.2);
        buffer.addSample (channel, i, (float) (amplitude * envelope * (random.nextFloat() * 2.0f - 1.0f)));
    }
}

/** Noise held steady for holdSeconds, then falling exponentially by 20 dB
    every fallSeconds down to silence, on one channel. */
inline void addDecayingBurst (juce::AudioBuffer<float>& buffer, int channel, double rate, double start,
                              double holdSeconds, double fallSeconds, float amplitude, int seed = 11)
{
    juce::Random random (seed);
    const int from = (int) (start * rate);
    const int hold = (int) (holdSeconds * rate);
    const int tail = (int) (fallSeconds * 4.0 * rate);   // 80 dB down
    for (int i = 0; i < hold + tail && from + i < buffer.getNumSamples(); ++i)
    {
        const double fallen = i < hold ? 0.0 : (i - hold) / rate / fallSeconds * 20.0;
        buffer.addSample (channel, from + i, (float) (amplitude * std::pow (10.0, -fallen / 20.0)
                                                      * (random.nextFloat() * 2.0f - 1.0f)));
    }
}

/** A low thump (a 40 Hz sine under a Hann envelope) of the given length. */
inline void addThump (juce::AudioBuffer<float>& buffer, int channel, double rate, double start, double seconds,
                      float amplitude)
{
    const int from = (int) (start * rate), length = (int) (seconds * rate);
    for (int i = 0; i < length && from + i < buffer.getNumSamples(); ++i)
    {
        const double envelope = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / length);
        buffer.addSample (channel, from + i,
                          (float) (amplitude * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 40.0 * i / rate)));
    }
}

/** Scales a channel so that its highest absolute sample is exactly peak. */
inline void setPeak (juce::AudioBuffer<float>& buffer, int channel, float peak)
{
    auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel), buffer.getNumSamples());
    const float highest = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
    if (highest <= 0.0f)
        return;
    buffer.applyGain (channel, 0, buffer.getNumSamples(), 0.9f * peak / highest);
    buffer.setSample (channel, buffer.getNumSamples() / 2, peak);
}
} // namespace miccheck_test
