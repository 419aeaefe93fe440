#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace fx
{
/** The running state of one channel of a biquad cascade: two values per section. */
struct CascadeState
{
    static constexpr int maxSections = 10;
    float values[maxSections][2] {};
};

/** Runs up to ten biquad sections in series over [startSample, startSample + numSamples) of
    every channel, in place, with the framework filter's own arithmetic (transposed direct form
    II in single precision, states snapped to zero at the end of the run), so the result is the
    one the framework's IIRFilter gives section by section. Each sample goes through every
    section before the next starts, and four channels share one vector register, so the
    sections and channels overlap in the processor instead of waiting on each other's feedback.
    `states` holds one CascadeState per channel, carried from run to run. Without snapStates
    the states are carried as they are, so a channel run in pieces gives exactly what one run
    over it gives when only the last piece snaps. */
void runBiquadCascade (const juce::IIRCoefficients* sections, int numSections, CascadeState* states,
                       float* const* channels, int numChannels, int startSample, int numSamples,
                       bool snapStates = true) noexcept;

/** The same cascade over every whole channel of a buffer, each channel from silence. */
void runBiquadCascade (const juce::IIRCoefficients* sections, int numSections, juce::AudioBuffer<float>& buffer);
} // namespace fx
