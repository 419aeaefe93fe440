/*
 * Filters audio in place through a chain of second-order sections, four channels at a time in the
 * lanes of one vector. The section count selects a template instance, so the inner loop has a
 * fixed length; the channels are then split into groups of four, and each group loads its states,
 * runs and stores them back. A stream can therefore be filtered in successive calls that pass the
 * same states. The buffer form begins with fresh states and drops them afterwards, so it treats
 * its buffer as a whole signal.
 */
#include "fx/BiquadCascade.h"

#include <vector>

namespace fx
{
namespace
{
// Sixteen bytes hold four floats, and arithmetic on the type works lane by lane.
typedef float Lanes __attribute__ ((vector_size (16)));
constexpr int laneCount = 4;

// The negated test also holds for NaN, so a NaN state is cleared too.
inline Lanes snapToZero (Lanes v) noexcept
{
    // As the framework filter does at the end of a block: tiny states become 0, so that a
    // decaying tail never runs into denormals.
    for (int k = 0; k < laneCount; ++k)
        if (! (v[k] < -1.0e-8f || v[k] > 1.0e-8f))
            v[k] = 0.0f;
    return v;
}

/** Up to four channels, one per lane. */
template <int Sections>
void cascade (const juce::IIRCoefficients* sections, CascadeState* states, float* const* channels,
              int numChannels, int start, int numSamples, bool snap) noexcept
{
    Lanes c[(size_t) Sections][5], s1[(size_t) Sections], s2[(size_t) Sections];
    for (int b = 0; b < Sections; ++b)
    {
        // Adding a scalar to a zero vector copies it into all four lanes: every channel gets the
        // same filter.
        for (int k = 0; k < 5; ++k)
            c[b][k] = Lanes {} + sections[b].coefficients[k];
        for (int lane = 0; lane < laneCount; ++lane)
        {
            s1[b][lane] = lane < numChannels ? states[lane].values[b][0] : 0.0f;
            s2[b][lane] = lane < numChannels ? states[lane].values[b][1] : 0.0f;
        }
    }

    // Lanes without a channel read silence and write to a sink, so they stay at rest.
    const float silence = 0.0f;
    float sink = 0.0f;
    const float* read[laneCount];
    float* write[laneCount];
    // A step of 0 keeps an unused lane on its single float, whatever the sample index.
    int step[laneCount];
    for (int lane = 0; lane < laneCount; ++lane)
    {
        const bool used = lane < numChannels;
        read[lane] = used ? channels[lane] + start : &silence;
        write[lane] = used ? channels[lane] + start : &sink;
        step[lane] = used ? 1 : 0;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        Lanes in;
        for (int lane = 0; lane < laneCount; ++lane)
            in[lane] = read[lane][i * step[lane]];

        // Each section's output is the next one's input. s1 must be updated before s2, as it needs
        // the previous sample's s2. With coefficients 0.5, 0.5, 0, 0, 0 and input 1, 0, the first
        // output is 0.5 and leaves s1 = 0.5, which is the second output.
        for (int b = 0; b < Sections; ++b)
        {
            const Lanes out = c[b][0] * in + s1[b];
            s1[b] = c[b][1] * in - c[b][3] * out + s2[b];
            s2[b] = c[b][2] * in - c[b][4] * out;
            in = out;
        }

        for (int lane = 0; lane < laneCount; ++lane)
            write[lane][i * step[lane]] = in[lane];
    }

    for (int b = 0; b < Sections; ++b)
    {
        if (snap)
        {
            s1[b] = snapToZero (s1[b]);
            s2[b] = snapToZero (s2[b]);
        }
        // The states array has entries for real channels only, so unused lanes must not be stored.
        for (int lane = 0; lane < numChannels && lane < laneCount; ++lane)
        {
            states[lane].values[b][0] = s1[b][lane];
            states[lane].values[b][1] = s2[b][lane];
        }
    }
}

template <int Sections>
void cascadeAll (const juce::IIRCoefficients* sections, CascadeState* states, float* const* channels,
                 int numChannels, int start, int numSamples, bool snap) noexcept
{
    // Six channels run as a group of four from channel 0, then a group of two from channel 4.
    for (int first = 0; first < numChannels; first += laneCount)
        cascade<Sections> (sections, states + first, channels + first, std::min (laneCount, numChannels - first),
                           start, numSamples, snap);
}
} // namespace

void runBiquadCascade (const juce::IIRCoefficients* sections, int numSections, CascadeState* states,
                       float* const* channels, int numChannels, int startSample, int numSamples,
                       bool snapStates) noexcept
{
    jassert (numSections <= CascadeState::maxSections);
    // An empty block leaves the states as they were, without snapping them.
    if (numSamples <= 0)
        return;

    // Resonant tails that fade into silence would otherwise crawl through denormals.
    const juce::ScopedNoDenormals noDenormals;

    switch (numSections)
    {
        // With no sections, audio and states pass unchanged.
        case 0:  break;
        case 1:  cascadeAll<1> (sections, states, channels, numChannels, startSample, numSamples, snapStates); break;
        case 2:  cascadeAll<2> (sections, states, channels, numChannels, startSample, numSamples, snapStates); break;
        case 3:  cascadeAll<3> (sections, states, channels, numChannels, startSample, numSamples, snapStates); break;
        case 4:  cascadeAll<4> (sections, states, channels, numChannels, startSample, numSamples, snapStates); break;
        case 5:  cascadeAll<5> (sections, states, channels, numChannels, startSample, numSamples, snapStates); break;
        case 6:  cascadeAll<6> (sections, states, channels, numChannels, startSample, numSamples, snapStates); break;
        case 7:  cascadeAll<7> (sections, states, channels, numChannels, startSample, numSamples, snapStates); break;
        case 8:  cascadeAll<8> (sections, states, channels, numChannels, startSample, numSamples, snapStates); break;
        case 9:  cascadeAll<9> (sections, states, channels, numChannels, startSample, numSamples, snapStates); break;
        default: cascadeAll<CascadeState::maxSections> (sections, states, channels, numChannels, startSample, numSamples, snapStates); break;
    }
}

void runBiquadCascade (const juce::IIRCoefficients* sections, int numSections, juce::AudioBuffer<float>& buffer)
{
    if (numSections <= 0 || buffer.getNumSamples() <= 0 || buffer.getNumChannels() <= 0)
        return;
    std::vector<CascadeState> states ((size_t) buffer.getNumChannels());
    runBiquadCascade (sections, numSections, states.data(), buffer.getArrayOfWritePointers(),
                      buffer.getNumChannels(), 0, buffer.getNumSamples());
}
} // namespace fx
