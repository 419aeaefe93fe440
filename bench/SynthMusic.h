#pragma once

// Music-like beds and jingles made in code, for the benchmarks that check an
// effect meant for speech on the music a station's files also hold: sawtooth
// and square pads, plucked chords and a noise bed, each a few seconds long
// with its peak at 0 dBFS (0.999). The same samples on every run.
#include "fx/Filters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
#include <vector>

namespace bench
{
struct SynthMusic
{
    juce::String name;
    double rate;
    juce::AudioBuffer<float> audio;
};

namespace synth
{
inline double sawtooth (double phase) { return 2.0 * (phase - std::floor (phase)) - 1.0; }

inline double square (double phase) { return phase - std::floor (phase) < 0.5 ? 1.0 : -1.0; }

/** A chord of voices (frequencies in Hz, each detuned by `detune` cents on the
    second channel) of one waveform, low-passed steeply, under a slow gain
    swell of the given depth and rate; each voice starts phaseStep of a
    cycle after the one before. */
inline juce::AudioBuffer<float> pad (double rate, int channels, double seconds, const std::vector<double>& frequencies,
                                     double (*wave) (double), double lowPassHz, double swellDepth, double swellHz, double detune,
                                     double phaseStep = 0.37)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * rate));
    for (int c = 0; c < channels; ++c)
    {
        auto* x = audio.getWritePointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto t = i / rate;
            double sum = 0.0;
            for (size_t v = 0; v < frequencies.size(); ++v)
                sum += wave (frequencies[v] * std::pow (2.0, c * detune / 1200.0) * t + phaseStep * (double) v);
            const auto swell = 1.0 - swellDepth * (0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * swellHz * t));
            x[i] = (float) (swell * sum);
        }
    }
    fx::lowPass (audio, rate, (float) lowPassHz, true);
    return audio;
}

/** Chords of plucked strings (a noise burst through a damped delay line), one every `every` seconds. */
inline juce::AudioBuffer<float> pluckedChords (double rate, int channels, double seconds, double every)
{
    const std::vector<std::vector<double>> chords { { 196.0, 246.9, 293.7, 392.0 }, { 220.0, 261.6, 329.6, 440.0 },
                                                    { 174.6, 220.0, 261.6, 349.2 }, { 164.8, 196.0, 246.9, 329.6 } };
    juce::AudioBuffer<float> audio (channels, (int) (seconds * rate));
    audio.clear();
    std::mt19937 random (23);
    std::uniform_real_distribution<float> burst (-1.0f, 1.0f);

    int chord = 0;
    for (double start = 0.0; start < seconds; start += every, ++chord)
    {
        const auto& notes = chords[(size_t) chord % chords.size()];
        for (size_t n = 0; n < notes.size(); ++n)
        {
            // Strum: each string a little after the one before, panned across the channels.
            const auto first = (int) ((start + 0.012 * (double) n) * rate);
            std::vector<float> line ((size_t) std::max (2.0, std::round (rate / notes[n])));
            for (auto& s : line)
                s = burst (random);
            const auto pan = channels == 1 ? 0.5f : (float) (n + 1) / (float) (notes.size() + 1);
            size_t k = 0;
            for (int i = first; i < audio.getNumSamples(); ++i)
            {
                const auto next = (k + 1) % line.size();
                const auto out = line[k];
                line[k] = 0.996f * 0.5f * (line[k] + line[next]);
                k = next;
                for (int c = 0; c < channels; ++c)
                    audio.addSample (c, i, out * (channels == 1 ? 1.0f : (c == 0 ? 1.0f - pan : pan)));
            }
        }
    }
    return audio;
}

/** Band-limited noise (100 Hz - 4 kHz) under a slow swell. */
inline juce::AudioBuffer<float> noiseBed (double rate, int channels, double seconds)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * rate));
    std::mt19937 random (29);
    std::normal_distribution<float> gauss (0.0f, 1.0f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, gauss (random)
                                       * (float) (0.6 + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 0.3 * i / rate)));
    fx::lowPass (audio, rate, 4000.0f, true);
    fx::highPass (audio, rate, 100.0f, false);
    return audio;
}
} // namespace synth

/** The beds, each with its peak at 0.999. */
inline std::vector<SynthMusic> makeSynthMusic()
{
    using namespace synth;
    std::vector<SynthMusic> music {
        { "three saws, 2.5 kHz, tremolo, 44.1k", 44100.0,
          pad (44100.0, 1, 8.0, { 110.0, 138.6, 164.8 }, sawtooth, 2500.0, 0.4, 0.5, 0.0) },
        // A root, fifth and octave starting together: their ramps drop at
        // the same instants, so an 80 Hz high-pass after a clip swings the
        // waveform far over full scale.
        { "three saws in phase (110, 165, 220 Hz), 44.1k", 44100.0,
          pad (44100.0, 1, 8.0, { 110.0, 165.0, 220.0 }, sawtooth, 2500.0, 0.4, 0.5, 0.0, 0.0) },
        { "two saws, 48k stereo", 48000.0, pad (48000.0, 2, 8.0, { 98.0, 147.0 }, sawtooth, 5000.0, 0.2, 0.25, 7.0) },
        { "saw bass, 48k", 48000.0, pad (48000.0, 1, 6.0, { 55.0 }, sawtooth, 1200.0, 0.3, 1.0, 0.0) },
        { "square pad, 48k stereo", 48000.0,
          pad (48000.0, 2, 8.0, { 220.0, 277.2, 329.6 }, square, 3000.0, 0.5, 0.2, 5.0) },
        { "square lead, 44.1k", 44100.0, pad (44100.0, 1, 6.0, { 440.0 }, square, 6000.0, 0.3, 3.0, 0.0) },
        { "plucked chords, 44.1k stereo", 44100.0, pluckedChords (44100.0, 2, 8.0, 1.0) },
        { "plucked chords, 48k", 48000.0, pluckedChords (48000.0, 1, 6.0, 0.5) },
        { "noise bed, 48k stereo", 48000.0, noiseBed (48000.0, 2, 8.0) },
    };
    for (auto& m : music)
        m.audio.applyGain (0.999f / m.audio.getMagnitude (0, m.audio.getNumSamples()));
    return music;
}
} // namespace bench
