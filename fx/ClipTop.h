#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace fx
{
/** Measures, front to back in pieces of any size, where a channel's top is
    and how far the samples held there spread: its peak, and the tolerance
    a clipped run's samples may lie below it. A clipped crest held flat and
    then dithered, gain-changed or given noise no longer sits at one level:
    its samples scatter around the old flat top, and the peak is the highest
    of them. The samples held near the top (the middle of three same-sign
    samples all within 0.1 dB of the peak) tell how far: half of them lie
    less than the median's distance below the peak, so the lowest lie about
    twice that. Exact flat tops give a tolerance of two 16-bit steps; smooth
    crests spread over the whole 0.1 dB, which the finder's slope test then
    rules out. */
class ClipTop
{
public:
    ClipTop();

    /** The channel's next count samples. */
    void add (const float* samples, int count) noexcept;

    /** The largest absolute sample so far. */
    float getPeak() const noexcept { return peak; }

    /** After the last samples: how far below the peak a clipped run's
        samples may lie, from two 16-bit steps up to 0.1 dB of the peak. */
    float getTolerance() const noexcept;

private:
    void raise (float magnitude) noexcept;

    float peak = 0.0f, bandFloor = 0.0f;
    juce::uint32 topBin = 0;
    std::vector<juce::int64> counts; // a ring of bins, the last of them topBin
    float before1 = 0.0f, before2 = 0.0f;
    juce::int64 position = 0;
};
} // namespace fx
