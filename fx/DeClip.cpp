#include "fx/DeClip.h"
#include "fx/FxMath.h"

#include <array>
#include <cmath>
#include <deque>

namespace fx
{
namespace
{
// Clipping stays within about 0.1 dB of the peak.
constexpr float clipLevelFactor = 0.9886f;
constexpr float quietPeak = 0.05f;
constexpr int minimumRuns = 3;

constexpr int neighbourReach = 24;
constexpr int pointsPerSide = 8;
constexpr float overshootLimit = 2.5f;

struct Point
{
    double t;
    double value;
};

/** Least-squares cubic through the points; false when the system is singular. */
bool fitCubic (const Point* points, int count, std::array<double, 4>& coefficients)
{
    double m[4][5] = {};

    for (int p = 0; p < count; ++p)
    {
        double powers[7];
        powers[0] = 1.0;

        for (int k = 1; k < 7; ++k)
            powers[k] = powers[k - 1] * points[p].t;

        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 4; ++c)
                m[r][c] += powers[r + c];

            m[r][4] += powers[r] * points[p].value;
        }
    }

    // Gauss-Jordan with partial pivoting; the rows are not normalised, so
    // each coefficient is its row's right-hand side over its diagonal.
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;

        for (int r = col + 1; r < 4; ++r)
            if (std::abs (m[r][col]) > std::abs (m[pivot][col]))
                pivot = r;

        if (pivot != col)
            for (int c = 0; c < 5; ++c)
                std::swap (m[col][c], m[pivot][c]);

        if (std::abs (m[col][col]) < 1e-12)
            return false;

        for (int r = 0; r < 4; ++r)
        {
            if (r == col)
                continue;

            const auto factor = m[r][col] / m[col][col];

            for (int c = col; c < 5; ++c)
                m[r][c] -= factor * m[col][c];
        }
    }

    for (int r = 0; r < 4; ++r)
        coefficients[(size_t) r] = m[r][4] / m[r][r];

    return true;
}

/** Rebuilds one run from its unmarked neighbours; false when it cannot be fitted. */
bool rebuildRun (float* x, int count, const ClipRun& run, const std::vector<bool>& clipped, float channelPeak)
{
    Point points[2 * pointsPerSide];
    int before = 0, after = 0;

    for (int i = run.start - 1; i >= 0 && run.start - i <= neighbourReach && before < pointsPerSide; --i)
        if (! clipped[(size_t) i])
            points[before++] = { (double) (i - run.start), (double) x[i] };

    for (int i = run.end; i < count && i - run.end < neighbourReach && after < pointsPerSide; ++i)
        if (! clipped[(size_t) i])
            points[before + after++] = { (double) (i - run.start), (double) x[i] };

    if (before < 2 || after < 2)
        return false;

    std::array<double, 4> c {};

    if (! fitCubic (points, before + after, c))
        return false;

    const auto sign = x[run.start] > 0.0f ? 1.0f : -1.0f;
    const auto limit = overshootLimit * channelPeak;

    for (int i = run.start; i < run.end; ++i)
    {
        const auto t = (double) (i - run.start);
        const auto v = sign * (float) (c[0] + t * (c[1] + t * (c[2] + t * c[3])));
        const auto old = std::abs (x[i]);
        x[i] = sign * (old > v ? old : std::min (v, limit));
    }

    return true;
}

/** Brings every sample under the ceiling with a gain that is the minimum of
    the needed gain over +-W samples, then averaged over +-W, so that it
    dips before a peak instead of at it. */
void limitToCeiling (juce::AudioBuffer<float>& buffer, double sampleRate, float ceiling)
{
    const auto n = buffer.getNumSamples();
    const auto channels = buffer.getNumChannels();

    if (n <= 0)
        return;

    std::vector<float> needed ((size_t) n, 1.0f);

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);

        for (int i = 0; i < n; ++i)
            if (const auto a = std::abs (x[i]); a > ceiling)
                needed[(size_t) i] = std::min (needed[(size_t) i], ceiling / a);
    }

    const auto w = (int) std::max (1.0, std::min (std::floor (0.005 * std::max (0.0, finiteOr (sampleRate))),
                                                  (double) n));

    // Sliding minimum over [j - w, j + w] with a monotonic queue of indices.
    std::vector<float> minimum ((size_t) n);
    std::deque<int> queue;
    int added = 0;

    for (int j = 0; j < n; ++j)
    {
        for (; added < n && added <= j + w; ++added)
        {
            while (! queue.empty() && needed[(size_t) queue.back()] >= needed[(size_t) added])
                queue.pop_back();

            queue.push_back (added);
        }

        while (queue.front() < j - w)
            queue.pop_front();

        minimum[(size_t) j] = needed[(size_t) queue.front()];
    }

    // Sliding mean over [j - w, j + w]: positions past the end count as gain
    // 1, positions before the start are left out of the average.
    auto at = [&] (juce::int64 k) { return k < n ? (double) minimum[(size_t) k] : 1.0; };
    double sum = 0.0;

    for (juce::int64 k = 0; k <= w; ++k)
        sum += at (k);

    auto* const* data = buffer.getArrayOfWritePointers();

    for (int j = 0; j < n; ++j)
    {
        const auto first = std::max (0, j - w);
        const auto width = (double) ((juce::int64) j + w - first + 1);
        const auto gain = (float) (sum / width);

        for (int ch = 0; ch < channels; ++ch)
            data[ch][j] = juce::jlimit (-ceiling, ceiling, data[ch][j] * gain);

        sum += at ((juce::int64) j + w + 1);

        if (j - w >= 0)
            sum -= at (j - w);
    }
}
} // namespace

std::vector<ClipRun> findClips (const float* samples, int count)
{
    std::vector<ClipRun> runs;

    if (samples == nullptr || count <= 0)
        return runs;

    float peak = 0.0f;

    for (int i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    if (! (peak >= quietPeak))
        return runs;

    const auto level = clipLevelFactor * peak;

    for (int i = 0; i < count;)
    {
        if (! (std::abs (samples[i]) >= level))
        {
            ++i;
            continue;
        }

        const bool positive = samples[i] > 0.0f;
        int end = i + 1;

        while (end < count && std::abs (samples[end]) >= level && (samples[end] > 0.0f) == positive)
            ++end;

        if (end - i >= 2)
        {
            float lo = samples[i], hi = samples[i];

            for (int k = i + 1; k < end; ++k)
            {
                lo = std::min (lo, samples[k]);
                hi = std::max (hi, samples[k]);
            }

            const auto slopeBefore = i >= 2 ? std::abs (samples[i - 1] - samples[i - 2]) : 0.0f;
            const auto slopeAfter = end + 1 < count ? std::abs (samples[end] - samples[end + 1]) : 0.0f;

            if (hi - lo < 0.5f * std::max (slopeBefore, slopeAfter))
                runs.push_back ({ i, end });
        }

        i = end;
    }

    // One or two flat stretches are more likely a held note than clipping.
    if ((int) runs.size() < minimumRuns)
        runs.clear();

    return runs;
}

int deClip (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const auto n = buffer.getNumSamples();
    int rebuilt = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        buffer.setNotClear();
        auto* x = buffer.getWritePointer (ch);
        const auto runs = findClips (x, n);

        if (runs.empty())
            continue;

        std::vector<bool> clipped ((size_t) n, false);
        float peak = 0.0f;

        for (const auto& run : runs)
            for (int i = run.start; i < run.end; ++i)
                clipped[(size_t) i] = true;

        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (x[i]));

        for (const auto& run : runs)
            if (rebuildRun (x, n, run, clipped, peak))
                ++rebuilt;
    }

    if (rebuilt > 0)
        limitToCeiling (buffer, sampleRate, std::pow (10.0f, -0.015f));

    return rebuilt;
}
} // namespace fx
