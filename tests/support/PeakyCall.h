#pragma once

// A mono call whose peaks stand far above its loudness, as a phone-in with
// plosives does: levelled to -22 LUFS its peaks sit near -3 dBFS, so levelling
// it to -16 LUFS under a -1 dBTP ceiling cannot reach the target.
#include "fx/Loudness.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace wavelot::test
{
inline juce::AudioBuffer<float> peakyCall (double rate, double seconds = 6.0, double lufs = -22.0)
{
    juce::AudioBuffer<float> buffer (1, (int) (seconds * rate));
    const double pi = juce::MathConstants<double>::pi;
    const double f0 = 120.0;
    const int harmonics = (int) std::min (11.0, 0.45 * rate / f0);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        // Syllables: four a second, with a rest every second.
        const double syllable = std::fmod (t, 1.0) < 0.75 ? std::pow (std::sin (pi * 4.0 * t), 2.0) : 0.0;
        // A voice of buzzing pulses: every harmonic in phase.
        double pulse = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            pulse += std::cos (2.0 * pi * f0 * h * t);
        buffer.setSample (0, i, (float) (syllable * pulse / harmonics));
    }

    const auto measured = fx::measureLoudness (buffer, rate);
    buffer.applyGain ((float) std::pow (10.0, (lufs - measured.integratedLufs) / 20.0));
    return buffer;
}
} // namespace wavelot::test
