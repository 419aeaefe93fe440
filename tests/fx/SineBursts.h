#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <utility>
#include <vector>

namespace fxtest
{
/** A sine of `dbfs` peak level (0 dBFS = full-scale peak) on every channel, made of segments
    that each hold their level for a number of seconds, the phase running on across segments,
    as the EBU test sequences are described. */
inline juce::AudioBuffer<float> sineSegments (const std::vector<std::pair<double, double>>& levelAndSeconds,
                                              double frequency = 1000.0, double sampleRate = 48000.0,
                                              int channels = 2)
{
    long total = 0;
    for (auto& s : levelAndSeconds)
        total += std::lround (s.second * sampleRate);

    juce::AudioBuffer<float> buffer (channels, (int) total);
    long i = 0;
    for (auto& s : levelAndSeconds)
    {
        const double amplitude = std::pow (10.0, s.first / 20.0);
        const long end = i + std::lround (s.second * sampleRate);
        for (; i < end; ++i)
        {
            const auto v = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate));
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, (int) i, v);
        }
    }
    return buffer;
}

inline juce::AudioBuffer<float> sine (double dbfs, double seconds, double frequency = 1000.0,
                                      double sampleRate = 48000.0, int channels = 2)
{
    return sineSegments ({ { dbfs, seconds } }, frequency, sampleRate, channels);
}

/** Uniform white noise with a fixed seed. */
inline juce::AudioBuffer<float> noise (double peak, int length, int channels = 2, juce::int64 seed = 42)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (float) (peak * (2.0 * random.nextDouble() - 1.0)));
    return buffer;
}

/** RMS of a channel over [start, start + count), in dB. */
inline double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    return 20.0 * std::log10 (std::max (1e-30, (double) buffer.getRMSLevel (channel, start, count)));
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

inline float largestMagnitude (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (buffer.getSample (c, i)));
    return peak;
}
} // namespace fxtest
