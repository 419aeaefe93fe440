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

void CeilingLimiter::process (const float* const* input, float* const* output, int numChannels,
                              juce::int64 inputStart, juce::int64 position, int count)
{
    if (count <= 0)
        return;

    // The gain needed at each position the block's minimums look at.
    const auto neededStart = std::max<juce::int64> (0, position - 2 * w);
    const auto neededEnd = std::min<juce::int64> (length, position + count + 2 * w + 1);
    needed.assign ((size_t) (neededEnd - neededStart), 1.0f);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* x = input[ch] + (neededStart - inputStart);

        for (size_t i = 0; i < needed.size(); ++i)
            if (const auto a = std::abs (x[i]); a > ceiling)
                needed[i] = std::min (needed[i], ceiling / a);
    }

    auto neededAt = [&] (juce::int64 k) { return needed[(size_t) (k - neededStart)]; };

    // Sliding minimum over [j - w, j + w] with a monotonic queue of positions.
    const auto minimumStart = std::max<juce::int64> (0, position - w);
    const auto minimumEnd = std::min<juce::int64> (length, position + count + w + 1);
    minimum.resize ((size_t) (minimumEnd - minimumStart));
    queue.clear();
    size_t front = 0;
    auto added = std::max<juce::int64> (0, minimumStart - w);

    for (auto j = minimumStart; j < minimumEnd; ++j)
    {
        for (; added < length && added <= j + w; ++added)
        {
            while (queue.size() > front && neededAt (queue.back()) >= neededAt (added))
                queue.pop_back();

            queue.push_back (added);
        }

        while (queue[front] < j - w)
            ++front;

        minimum[(size_t) (j - minimumStart)] = neededAt (queue[front]);
    }

    // Sliding mean over [j - w, j + w]: positions past the end count as gain
    // 1, positions before the start are left out of the average.
    auto at = [&] (juce::int64 k) { return k < length ? (double) minimum[(size_t) (k - minimumStart)] : 1.0; };

    if (position == 0)
    {
        sum = 0.0;

        for (juce::int64 k = 0; k <= w; ++k)
            sum += at (k);
    }

    for (auto j = position; j < position + count; ++j)
    {
        const auto first = std::max<juce::int64> (0, j - w);
        const auto width = (double) (j + w - first + 1);
        const auto gain = (float) (sum / width);

        for (int ch = 0; ch < numChannels; ++ch)
            output[ch][j - position] = juce::jlimit (-ceiling, ceiling, input[ch][j - inputStart] * gain);

        sum += at (j + w + 1);

        if (j - w >= 0)
            sum -= at (j - w);
    }
}
} // namespace fx
