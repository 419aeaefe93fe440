// DeClip on the music beds and jingles that reach it through Batch Process
// and Auto Edit's clean-up: a rebuild the samples beside a clipped run do not
// support is refused, so no bed comes out further from what it was.
#include "fx/DeClip.h"
#include "fx/Filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace
{
double sawtooth (double phase) { return 2.0 * (phase - std::floor (phase)) - 1.0; }
double square (double phase) { return phase - std::floor (phase) < 0.5 ? 1.0 : -1.0; }

/** A chord of one waveform, low-passed steeply, under a slow tremolo, with its peak at 0.999. */
juce::AudioBuffer<float> bed (double rate, double seconds, std::vector<double> frequencies, double (*wave) (double),
                              float lowPassHz, double tremoloDepth, double tremoloHz)
{
    juce::AudioBuffer<float> audio (1, (int) (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        double sum = 0.0;
        for (size_t v = 0; v < frequencies.size(); ++v)
            sum += wave (frequencies[v] * t + 0.37 * (double) v);
        audio.setSample (0, i, (float) (sum * (1.0 - tremoloDepth * (0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * tremoloHz * t)))));
    }
    fx::lowPass (audio, rate, lowPassHz, true);
    audio.applyGain (0.999f / audio.getMagnitude (0, 0, audio.getNumSamples()));
    return audio;
}

juce::AudioBuffer<float> clippedAt (juce::AudioBuffer<float> audio, float level)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, juce::jlimit (-level, level, audio.getSample (0, i)));
    return audio;
}

juce::AudioBuffer<float> in16Bits (juce::AudioBuffer<float> audio, bool dither)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> half (-0.5f, 0.5f);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto noise = dither ? half (random) + half (random) : 0.0f;
        audio.setSample (0, i, juce::jlimit (-32768.0f, 32767.0f, std::round (audio.getSample (0, i) * 32768.0f + noise)) / 32768.0f);
    }
    return audio;
}

/** Squared error against the reference over the whole buffer, and over the samples the original had above the clip level. */
std::pair<double, double> errors (const juce::AudioBuffer<float>& original, const juce::AudioBuffer<float>& reference,
                                  float level, const juce::AudioBuffer<float>& audio)
{
    double whole = 0.0, cut = 0.0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto e = juce::square ((double) reference.getSample (0, i) - audio.getSample (0, i));
        whole += e;
        cut += std::abs (original.getSample (0, i)) > level ? e : 0.0;
    }
    return { whole, cut };
}
} // namespace

TEST (DeClipMusic, AClippedSynthBedComesOutNoFurtherFromItsOriginal)
{
    constexpr double rate = 44100.0;
    const auto threeSaws = bed (rate, 2.0, { 110.0, 138.6, 164.8 }, sawtooth, 2500.0f, 0.4, 0.5);
    const auto twoSaws = bed (rate, 2.0, { 98.0, 147.0 }, sawtooth, 5000.0f, 0.2, 0.25);
    const auto squareLead = bed (rate, 2.0, { 440.0 }, square, 6000.0f, 0.3, 3.0);
    // A chord of squares steps between held levels: its clipped tops are plateaus between steep edges.
    const auto squarePad = bed (rate, 2.0, { 220.0, 277.2, 329.6 }, square, 3000.0f, 0.5, 0.2);
    const auto down = juce::Decibels::decibelsToGain (-4.0f);

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& original;
        float clipDb;
        // What happened after the clip, done to the clipped bed and to the original alike (its noise only to the clipped one).
        std::function<juce::AudioBuffer<float> (juce::AudioBuffer<float>, bool clipped)> after;
    };

    const auto exact = [] (juce::AudioBuffer<float> a, bool clipped) { return clipped ? in16Bits (a, false) : a; };
    const auto turnedDown = [down] (juce::AudioBuffer<float> a, bool clipped)
    {
        a.applyGain (down);
        return clipped ? in16Bits (a, true) : a;
    };
    const auto highPassed = [] (juce::AudioBuffer<float> a, bool)
    {
        fx::highPass (a, rate, 80.0f, false);
        return a;
    };

    const Case cases[] = {
        { "three saws, 2.5 kHz, tremolo, clipped at -3 dBFS", threeSaws, -3.0f, exact },
        { "three saws clipped at -1 dBFS, then high-passed at 80 Hz", threeSaws, -1.0f, highPassed },
        { "three saws clipped at -3 dBFS, turned down 4 dB and dithered", threeSaws, -3.0f, turnedDown },
        { "two saws clipped at -3 dBFS", twoSaws, -3.0f, exact },
        { "two saws clipped at -6 dBFS, turned down 4 dB and dithered", twoSaws, -6.0f, turnedDown },
        { "a square lead clipped at -3 dBFS", squareLead, -3.0f, exact },
        { "a square lead clipped at -3 dBFS, turned down 4 dB and dithered", squareLead, -3.0f, turnedDown },
        { "a square pad clipped at -3 dBFS, turned down 4 dB and dithered", squarePad, -3.0f, turnedDown },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto level = juce::Decibels::decibelsToGain (c.clipDb);
        const auto reference = c.after (c.original, false);
        const auto damaged = c.after (clippedAt (c.original, level), true);
        auto repaired = damaged;
        fx::deClip (repaired, rate);

        const auto before = errors (c.original, reference, level, damaged);
        const auto after = errors (c.original, reference, level, repaired);
        EXPECT_LE (after.first, before.first) << "whole file: error " << before.first << " before, " << after.first << " after";
        EXPECT_LE (after.second, before.second) << "cut samples: error " << before.second << " before, " << after.second << " after";
    }
}
