/*
 * Splits incoming audio into 10 ms blocks, stores one peak for each and picks a percentile from
 * them. peak and inBlock carry an unfinished block from one add to the next.
 */
#include "fx/TenMsPeakMeter.h"

#include "fx/FxUtil.h"

#include <algorithm>

namespace fx
{
TenMsPeakMeter::TenMsPeakMeter (double sampleRate, juce::int64 expectedLength)
    : tenMs (std::max (1, (int) (0.01 * sampleRate)))
{
    peaks.reserve ((size_t) (std::max<juce::int64> (0, expectedLength) / tenMs));
}

void TenMsPeakMeter::add (const float* const* channels, int numChannels, int count)
{
    for (int done = 0; done < count;)
    {
        // A piece stops at the block's end, so the peaks do not depend on how the caller cuts the
        // audio.
        const int piece = std::min (count - done, tenMs - inBlock);
        for (int c = 0; c < numChannels; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channels[c] + done, piece);
            peak = std::max ({ peak, -range.getStart(), range.getEnd() });
        }
        done += piece;
        inBlock += piece;
        if (inBlock == tenMs)
        {
            peaks.push_back (peak);
            peak = 0.0f;
            inBlock = 0;
        }
    }
}

double TenMsPeakMeter::getPercentileDb (double share, double fallback)
{
    if (peaks.empty())
        return fallback;

    // gainToDb never falls as the gain grows, so the percentile of the peaks gives the
    // percentile of their levels.
    const auto nth = peaks.begin() + (std::ptrdiff_t) ((double) (peaks.size() - 1) * share);
    // This reorders peaks, which is harmless as their order carries no meaning here. With 200
    // peaks, a share of 0.95 picks index 189.
    std::nth_element (peaks.begin(), nth, peaks.end());
    return gainToDb (*nth);
}
} // namespace fx
