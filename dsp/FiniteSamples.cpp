#include "dsp/FiniteSamples.h"

#include <cstring>

namespace
{
// Tested on the bits so the common case, no such sample at all, is one pass
// the compiler can vectorise.
inline bool isNonFinite (float value) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}
} // namespace

int zeroNonFiniteSamples (float* data, int count) noexcept
{
    bool any = false;
    for (int i = 0; i < count; ++i)
        any |= isNonFinite (data[i]);

    if (! any)
        return 0;

    int replaced = 0;
    for (int i = 0; i < count; ++i)
    {
        if (isNonFinite (data[i]))
        {
            data[i] = 0.0f;
            ++replaced;
        }
    }
    return replaced;
}

SampleSource finiteSamplesOf (SampleSource source)
{
    return [source = std::move (source)] (int channel, juce::int64 start, int count, float* dest)
    {
        source (channel, start, count, dest);
        zeroNonFiniteSamples (dest, count);
    };
}
