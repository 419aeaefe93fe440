#include "fx/ClipTop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fx
{
namespace
{
// The samples counted sit within 0.1 dB of the peak.
constexpr float band = 0.9886f;

// Bins of the float's exponent and top mantissa bits: 2^15 an octave, about
// half a 16-bit step near full scale. 0.1 dB is about 540 of them.
constexpr int binShift = 8;
constexpr juce::uint32 ringSize = 1024;

constexpr float step16 = 1.0f / 32768.0f;
constexpr float floorSteps = 2.0f;

// From the median's distance below the peak to the lowest held samples'.
constexpr float spreadFactor = 2.2f;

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

ClipTop::ClipTop() : counts (ringSize, 0) {}

void ClipTop::raise (float magnitude) noexcept
{
    peak = magnitude;
    bandFloor = band * magnitude;
    const auto newTop = binOf (magnitude);

    // The slots the new top bins take held bins now below the ring.
    for (auto bin = topBin + 1; bin <= newTop && bin - topBin <= ringSize; ++bin)
        counts[bin % ringSize] = 0;

    topBin = std::max (topBin, newTop);
}

void ClipTop::add (const float* samples, int count) noexcept
{
    for (int k = 0; k < count; ++k, ++position)
    {
        const auto x = samples[k];
        const auto magnitude = std::abs (x);

        if (magnitude > peak)
            raise (magnitude);

        if (position >= 2 && std::min ({ std::abs (before2), std::abs (before1), magnitude }) >= bandFloor
            && bandFloor > 0.0f && (before2 > 0.0f) == (x > 0.0f) && (before1 > 0.0f) == (x > 0.0f))
            ++counts[binOf (std::abs (before1)) % ringSize];

        before2 = before1;
        before1 = x;
    }
}

float ClipTop::getTolerance() const noexcept
{
    const auto low = binOf (band * peak);
    juce::int64 total = 0;

    for (auto bin = low; bin <= topBin; ++bin)
        total += counts[bin % ringSize];

    float spread = 0.0f;

    if (total > 0)
    {
        juce::int64 seen = 0;
        auto bin = topBin;

        while (bin > low && (seen += counts[bin % ringSize]) < (total + 1) / 2)
            --bin;

        spread = std::max (0.0f, peak - middleOf (bin));
    }

    return std::min (std::max (floorSteps * step16, spreadFactor * spread), (1.0f - band) * peak);
}
} // namespace fx
