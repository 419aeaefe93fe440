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

/** A stereo sine at fs / divisor, sin (2 pi i / divisor + phase), whose true peak is
    `truePeakDb`. It fades in and out over 20 ms (a raised cosine) like a tone that starts and
    stops: a tone switched on or off at full level overshoots between the samples beside the
    step, as band-limited audio must, and would read above its own crest. */
inline juce::AudioBuffer<float> offPeakSine (double truePeakDb, int divisor, double phaseDegrees, double seconds = 2.0,
                                             double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    const double amplitude = std::pow (10.0, truePeakDb / 20.0);
    const double phase = juce::degreesToRadians (phaseDegrees);
    const int length = buffer.getNumSamples();
    const int fade = (int) (0.02 * sampleRate);
    for (int i = 0; i < length; ++i)
    {
        const int edge = std::min (i, length - 1 - i);
        const double ramp = edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * edge / fade);
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, (float) (ramp * amplitude * std::sin (juce::MathConstants<double>::twoPi * i / divisor + phase)));
    }
    return buffer;
}

/** The four true-peak tones of EBU Tech 3341, each at -6.0 dBTP at 48 kHz: fs/4 at 0 and 45
    degrees, fs/6 at 60 and fs/8 at 67.5. Every crest of the last three falls halfway between
    two samples, 3.0, 1.25 and 0.69 dB above them. */
struct OffPeakTone
{
    int divisor;
    double phaseDegrees;
};
inline const std::vector<OffPeakTone>& tech3341TruePeakTones()
{
    static const std::vector<OffPeakTone> tones { { 4, 0.0 }, { 4, 45.0 }, { 6, 60.0 }, { 8, 67.5 } };
    return tones;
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
