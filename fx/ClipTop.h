#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace fx
{
/** Measures, front to back in pieces of any size, where a channel's top is
    and how far the samples held there spread: the level clipped runs would
    sit at, and the tolerance a clipped run's samples may lie below it.

    The top is the peak, unless the peak stands alone: a click or two louder
    than everything else would otherwise set the level above every clipped
    run. The channel's crests (each the largest sample within 32 samples
    either side) are ranked; the top is the highest crest within 0.1 dB of
    the third highest, so one or two crests further above that are passed
    over.

    A clipped crest held flat and then dithered, gain-changed or given
    noise no longer sits at one level: its samples scatter around the old
    flat top, and the top is the highest of them. The samples held near the
    top (the middle of three same-sign samples all within 0.1 dB of it)
    tell how far: half of them lie less than the median's distance below
    the top, so the lowest lie about twice that. Exact flat tops give a
    tolerance of two 16-bit steps; smooth crests spread over the whole
    0.1 dB, which the finder's slope test then rules out. */
class ClipTop
{
public:
    ClipTop() = default;

    /** The channel's next count samples. */
    void add (const float* samples, int count) noexcept;

    /** The largest absolute sample so far. */
    float getPeak() const noexcept { return peak; }

    /** After the last samples: the level clipped runs would sit at, the
        peak unless one or two crests stand more than 0.1 dB above all the
        others. */
    float getTop() const noexcept;

    /** After the last samples: how far below the top a clipped run's
        samples may lie, from two 16-bit steps up to 0.1 dB of the top. */
    float getTolerance() const noexcept;

private:
    /** Counts of held samples in bins of the float's exponent and top
        mantissa bits, in a ring whose last bin is a rising top's. */
    class HeldBins
    {
    public:
        HeldBins();
        void raise (float top) noexcept;
        void count (float magnitude) noexcept;
        float getFloor() const noexcept { return floor; }

        /** How far below the top the median held sample lies. */
        float spreadBelow (float top) const noexcept;

    private:
        float floor = 0.0f;
        juce::uint32 topBin = 0;
        std::vector<juce::int64> counts;
    };

    void addCrest (float magnitude) noexcept;
    static float topOf (const std::array<float, 3>& ranked) noexcept;

    float peak = 0.0f;
    HeldBins nearPeak, nearTop;

    // The three highest crests so far, highest first, and the crest being
    // looked at: the largest sample since the last crest was taken.
    std::array<float, 3> crests {};
    float candidate = 0.0f;
    juce::int64 candidateAt = 0;
    float runningTop = 0.0f;

    float before1 = 0.0f, before2 = 0.0f;
    juce::int64 position = 0;
};
} // namespace fx
