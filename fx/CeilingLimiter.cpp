#include "fx/CeilingLimiter.h"
#include "fx/FxMath.h"

#include <cmath>

namespace fx
{
CeilingLimiter::CeilingLimiter (juce::int64 lengthToUse, double sampleRate, float ceilingToUse)
    : length (lengthToUse),
      w ((int) std::max (1.0, std::min (std::floor (0.005 * std::max (0.0, finiteOr (sampleRate))), (double) lengthToUse))),
      ceiling (ceilingToUse)
{
}

void CeilingLimiter::dipUnder (juce::int64 a, juce::int64 b, juce::int64 neededStart, juce::int64 position, int count)
{
    // Half the stretch's length each side, at least one sample and at most 5 ms.
    const auto reach = (int) std::min<juce::int64> (w, std::max<juce::int64> (1, (b - a + 1) / 2));
    const auto from = std::max<juce::int64> (position, a - 2 * reach);
    const auto to = std::min<juce::int64> (position + count, b + 2 * reach);

    if (from >= to)
        return;

    // Minimum of the needed gain over [j - reach, j + reach] within the
    // stretch, for j in [a - reach, b + reach), with a monotonic queue.
    const auto minimumStart = a - reach;
    minimum.resize ((size_t) (b - a + 2 * reach));
    queue.clear();
    size_t front = 0;
    auto added = a;

    for (auto j = minimumStart; j < b + reach; ++j)
    {
        for (; added < b && added <= j + reach; ++added)
        {
            while (queue.size() > front && needed[(size_t) (queue.back() - neededStart)] >= needed[(size_t) (added - neededStart)])
                queue.pop_back();

            queue.push_back (added);
        }

        while (queue[front] < j - reach)
            ++front;

        minimum[(size_t) (j - minimumStart)] = needed[(size_t) (queue[front] - neededStart)];
    }

    // Mean of that minimum over [j - reach, j + reach], counting only the
    // positions inside the signal; 1 where the minimum was not taken.
    const auto sumStart = std::max<juce::int64> (0, from - reach), sumEnd = std::min<juce::int64> (length, to + reach);
    sums.resize ((size_t) (sumEnd - sumStart + 1));
    sums[0] = 0.0;

    for (auto k = sumStart; k < sumEnd; ++k)
        sums[(size_t) (k - sumStart + 1)] = sums[(size_t) (k - sumStart)]
                                            + (k >= minimumStart && k < b + reach ? (double) minimum[(size_t) (k - minimumStart)] : 1.0);

    for (auto j = from; j < to; ++j)
    {
        const auto first = std::max<juce::int64> (0, j - reach), end = std::min<juce::int64> (length, j + reach + 1);
        const auto mean = (sums[(size_t) (end - sumStart)] - sums[(size_t) (first - sumStart)]) / (double) (end - first);
        auto& g = gain[(size_t) (j - position)];
        g = std::min (g, (float) mean);
    }
}

void CeilingLimiter::process (const float* const* input, float* const* output, int numChannels,
                              juce::int64 inputStart, juce::int64 position, int count)
{
    if (count <= 0)
        return;

    // The gain needed at every position whose stretch over the ceiling can
    // reach the block: a stretch reaches twice its own reach (at most 2w)
    // past its ends, and is seen for at least 2w + 1 samples or to its end.
    const auto neededStart = std::max<juce::int64> (0, position - getReach());
    const auto neededEnd = std::min<juce::int64> (length, position + count + getReach());
    needed.assign ((size_t) (neededEnd - neededStart), 1.0f);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* x = input[ch] + (neededStart - inputStart);

        for (size_t i = 0; i < needed.size(); ++i)
            if (const auto a = std::abs (x[i]); a > ceiling)
                needed[i] = std::min (needed[i], ceiling / a);
    }

    gain.assign ((size_t) count, 1.0f);

    for (auto k = neededStart; k < neededEnd;)
    {
        if (needed[(size_t) (k - neededStart)] >= 1.0f)
        {
            ++k;
            continue;
        }

        const auto a = k;

        while (k < neededEnd && needed[(size_t) (k - neededStart)] < 1.0f)
            ++k;

        dipUnder (a, k, neededStart, position, count);
    }

    for (int ch = 0; ch < numChannels; ++ch)
        for (int j = 0; j < count; ++j)
            output[ch][j] = juce::jlimit (-ceiling, ceiling, input[ch][position + j - inputStart] * gain[(size_t) j]);
}
} // namespace fx
