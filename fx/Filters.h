#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace fx
{
/** Second-order Butterworth sections (Q = 1/sqrt 2). The cutoff is held to 10 Hz .. 0.45 x the
    sample rate. */
juce::IIRCoefficients butterworthHighPass (double sampleRate, double cutoffHz);
juce::IIRCoefficients butterworthLowPass (double sampleRate, double cutoffHz);

/** Butterworth filters over every whole channel, in place: 12 dB/octave, or 24 dB/octave
    (two passes) when steep. */
void highPass (juce::AudioBuffer<float>& buffer, double sampleRate, float cutoffHz, bool steep);
void lowPass (juce::AudioBuffer<float>& buffer, double sampleRate, float cutoffHz, bool steep);

/** The biquad sections highPass (high) or lowPass runs, written to sections (room for two);
    gives how many: 1, 2 when steep, 0 when the rate is not a positive number. */
int filterSections (double sampleRate, float cutoffHz, bool steep, bool high, juce::IIRCoefficients* sections);
} // namespace fx
