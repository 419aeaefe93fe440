#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace fx
{
/** A built-in setting of the ten-band equalizer. */
struct EqPreset
{
    const char* name;
    std::array<float, 10> gains; // dB, band order of eqBandFrequencies()
};

/** The band centres: 31.5 Hz to 16 kHz in octaves. */
const std::array<float, 10>& eqBandFrequencies();

/** The seven built-in presets, "Flat" first; callers pick one by its index. */
const std::vector<EqPreset>& eqPresets();

/** The peaking section of one band (Q 1.41). The gain is read as 0 dB when it is not finite
    and held to +-60 dB. */
juce::IIRCoefficients eqBandCoefficients (double sampleRate, int band, float gainDb);

/** Whether a band takes part: a gain of at least 0.05 dB either way and a centre below
    0.45 x the sample rate. */
bool eqBandIsActive (double sampleRate, int band, float gainDb);

/** The sections of the active bands in order, written to sections (room for ten); gives how
    many (0 also when the rate is not a positive number). */
int graphicEqSections (double sampleRate, const std::array<float, 10>& gainsDb, juce::IIRCoefficients* sections);

/** The offline equalizer: the active bands one after another over every whole channel. */
void graphicEq (juce::AudioBuffer<float>& buffer, double sampleRate, const std::array<float, 10>& gainsDb);
} // namespace fx
