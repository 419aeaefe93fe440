#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace fx
{
/** Brings every sample of a signal under a ceiling with a gain that is the
    minimum of the needed gain over +-W samples (W = 5 ms), then averaged over
    +-W, so that it dips before a peak instead of at it. Runs block by block
    in order from the start; the gain's running sum carries from one block
    to the next, so any blocking gives the same samples. */
class CeilingLimiter
{
public:
    CeilingLimiter (juce::int64 length, double sampleRate, float ceiling);

    /** How far before and after its block a call reads. */
    int getReach() const noexcept { return 2 * w + 1; }

    /** Writes positions [position, position + count) of every channel to
        output (output[c][0] is the sample at position). input[c][0] is the
        sample at inputStart, and input holds the unlimited signal from
        getReach() before the block to getReach() after it (as far as the
        signal goes). Output may share input's memory at the same positions. */
    void process (const float* const* input, float* const* output, int numChannels,
                  juce::int64 inputStart, juce::int64 position, int count);

private:
    juce::int64 length;
    int w;
    float ceiling;
    double sum = 0.0;
    std::vector<float> needed, minimum;
    std::vector<juce::int64> queue;
};
} // namespace fx
