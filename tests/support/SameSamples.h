#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace wavelot::test
{
/** True when the two buffers have the same shape and every sample has the
    same bits: for a result that must not change by as much as a rounding. */
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace wavelot::test
