#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace fx
{
/** Brings every sample of a signal under a ceiling with a gain that dips
    around each stretch of samples over it (the channels linked): the
    minimum of the needed gain over +-R samples, then averaged over +-R, so
    that it starts to fall before the stretch and keeps the crest's shape
    instead of flattening it. R is half the stretch's length (at least one
    sample, at most 5 ms), so a dip moves about three times the samples the
    stretch holds and no more: a rebuilt crest a few samples wide is tucked
    under the ceiling where it is, not by turning its neighbourhood down.
    Any blocking gives the same samples. */
class CeilingLimiter
{
public:
    CeilingLimiter (juce::int64 length, double sampleRate, float ceiling);

    /** How far before and after its block a call reads. */
    int getReach() const noexcept { return 4 * w + 2; }

    /** Writes positions [position, position + count) of every channel to
        output (output[c][0] is the sample at position). input[c][0] is the
        sample at inputStart, and input holds the unlimited signal from
        getReach() before the block to getReach() after it (as far as the
        signal goes). Output may share input's memory at the same positions. */
    void process (const float* const* input, float* const* output, int numChannels,
                  juce::int64 inputStart, juce::int64 position, int count);

private:
    /** Lowers the block's gain under the stretch [a, b) of samples over the ceiling. */
    void dipUnder (juce::int64 a, juce::int64 b, juce::int64 neededStart, juce::int64 position, int count);

    juce::int64 length;
    int w;
    float ceiling;
    std::vector<float> needed, minimum, gain;
    std::vector<double> sums;
    std::vector<juce::int64> queue;
};
} // namespace fx
