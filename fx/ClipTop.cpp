#include "fx/ClipTop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fx
{
namespace
{
// The samples counted sit within 0.1 dB of the top.
constexpr float band = 0.9886f;

// Bins of the float's exponent and top mantissa bits: 2^15 an octave, about
// half a 16-bit step near full scale. 0.1 dB is about 540 of them.
constexpr int binShift = 8;
constexpr juce::uint32 ringSize = 1024;

constexpr float step16 = 1.0f / 32768.0f;
constexpr float floorSteps = 2.0f;

// From the median's distance below the top to the lowest held samples'.
constexpr float spreadFactor = 2.2f;

// A crest is the largest sample within this many samples either side.
constexpr juce::int64 crestReach = 32;

juce::uint32 binOf (float magnitude) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &magnitude, sizeof (bits));
    return bits >> binShift;
}

float middleOf (juce::uint32 bin) noexcept
{
    const juce::uint32 bits = (bin << binShift) | (1u << (binShift - 1));
    float magnitude;
    std::memcpy (&magnitude, &bits, sizeof (magnitude));
    return magnitude;
}
} // namespace

ClipTop::HeldBins::HeldBins() : counts (ringSize, 0) {}

void ClipTop::HeldBins::raise (float top) noexcept
{
    floor = band * top;
    const auto newTop = binOf (top);

    // The slots the new top bins take held bins now below the ring.
    for (auto bin = topBin + 1; bin <= newTop && bin - topBin <= ringSize; ++bin)
        counts[bin % ringSize] = 0;

    topBin = std::max (topBin, newTop);
}

void ClipTop::HeldBins::count (float magnitude) noexcept
{
    // A sample above the top (a click's neighbour) counts as at it.
    ++counts[std::min (binOf (magnitude), topBin) % ringSize];
}

float ClipTop::HeldBins::spreadBelow (float top) const noexcept
{
    const auto low = binOf (band * top);
    juce::int64 total = 0;

    for (auto bin = low; bin <= topBin; ++bin)
        total += counts[bin % ringSize];

    if (total == 0)
        return 0.0f;

    juce::int64 seen = 0;
    auto bin = topBin;

    while (bin > low && (seen += counts[bin % ringSize]) < (total + 1) / 2)
        --bin;

    return std::max (0.0f, top - middleOf (bin));
}

float ClipTop::topOf (const std::array<float, 3>& ranked) noexcept
{
    // Fewer than three crests: nothing to rank the highest against.
    if (ranked[2] <= 0.0f)
        return ranked[0];

    for (const auto crest : ranked)
        if (crest <= ranked[2] / band)
            return crest;

    return ranked[2];
}

void ClipTop::addCrest (float magnitude) noexcept
{
    if (magnitude > crests[2])
    {
        crests[2] = magnitude;
        std::sort (crests.begin(), crests.end(), std::greater<float>());
    }

    // Counting near the top starts with the third crest: before it the top
    // may still fall below a crest that turns out to stand alone.
    const auto top = crests[2] > 0.0f ? topOf (crests) : 0.0f;

    if (top > runningTop)
    {
        runningTop = top;
        nearTop.raise (top);
    }
}

void ClipTop::add (const float* samples, int count) noexcept
{
    for (int k = 0; k < count; ++k, ++position)
    {
        const auto x = samples[k];
        const auto magnitude = std::abs (x);

        if (magnitude > peak)
        {
            peak = magnitude;
            nearPeak.raise (magnitude);
        }

        if (candidate > 0.0f && position - candidateAt > crestReach)
        {
            addCrest (candidate);
            candidate = 0.0f;
        }

        if (magnitude > candidate)
        {
            candidate = magnitude;
            candidateAt = position;
        }

        if (position >= 2 && (before2 > 0.0f) == (x > 0.0f) && (before1 > 0.0f) == (x > 0.0f))
        {
            const auto held = std::min ({ std::abs (before2), std::abs (before1), magnitude });

            for (auto* bins : { &nearPeak, &nearTop })
                if (bins->getFloor() > 0.0f && held >= bins->getFloor())
                    bins->count (std::abs (before1));
        }

        before2 = before1;
        before1 = x;
    }
}

float ClipTop::getTop() const noexcept
{
    // The crest still being looked at counts as taken.
    auto ranked = crests;

    if (candidate > ranked[2])
    {
        ranked[2] = candidate;
        std::sort (ranked.begin(), ranked.end(), std::greater<float>());
    }

    return topOf (ranked);
}

float ClipTop::getTolerance() const noexcept
{
    // Without a crest standing above the others the top is the peak, and the
    // samples held near it were counted from the start.
    const auto top = getTop();
    const auto spread = top < peak ? nearTop.spreadBelow (top) : nearPeak.spreadBelow (peak);
    return std::min (std::max (floorSteps * step16, spreadFactor * spread), (1.0f - band) * top);
}
} // namespace fx
