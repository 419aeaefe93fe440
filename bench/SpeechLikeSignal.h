#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** A deterministic stand-in for a spoken-word programme: a voiced buzz with formant-like
    colour and a hiss band, in syllables of 150-400 ms with pauses between phrases, at a
    level that varies slowly. Stereo channels differ slightly. */
inline juce::AudioBuffer<float> makeSpeechLikeSignal (int channels, double sampleRate, double seconds)
{
    const auto length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (1234);

    double phase = 0.0, envelope = 0.0, low = 0.0, band = 0.0;
    double f0 = 120.0, syllableLeft = 0.0, target = 0.0;
    for (int i = 0; i < length; ++i)
    {
        if (syllableLeft <= 0.0)
        {
            const bool pause = random.nextFloat() < 0.2f;
            syllableLeft = (0.15 + 0.25 * random.nextDouble()) * sampleRate;
            target = pause ? 0.0 : 0.15 + 0.35 * random.nextDouble();
            f0 = 90.0 + 110.0 * random.nextDouble();
        }
        --syllableLeft;
        envelope += (target - envelope) * (200.0 / sampleRate);

        phase += f0 / sampleRate;
        phase -= std::floor (phase);
        const double buzz = 2.0 * phase - 1.0;
        low += (buzz - low) * 0.08;
        const double noise = random.nextDouble() * 2.0 - 1.0;
        band += (noise - band) * 0.6;
        const double slow = 0.7 + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * i / (sampleRate * 41.0));
        const double v = envelope * slow * (0.8 * low + 0.05 * (noise - band));

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, (float) (v * (c == 0 ? 1.0 : 0.9)));
    }
    return buffer;
}
