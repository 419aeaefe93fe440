#include "fx/DeClip.h"
#include "fx/CeilingLimiter.h"
#include "fx/ClipTop.h"
#include "fx/CrestSupport.h"

#include <array>
#include <cmath>

namespace fx
{
namespace
{
constexpr int neighbourReach = deClipReach;
constexpr int pointsPerSide = 8;
constexpr float overshootLimit = 2.5f;

// A clipped run of one sign with one of the other sign nearer than this
// share of its length: the waveform swings from one clipped level to the
// other faster than a rounded crest between them could, as a square wave's
// edges do; its neighbours cannot tell how far the crest went.
constexpr double oppositeRunShare = 0.35;

// A stepped wave (a square pad, a chord of squares) climbs from one held
// level to the next and holds there: a clipped run between two such steps
// is a plateau, however steeply its edges rise. A rounded crest has no held
// stretch beside it within half its length (its trough lies further off),
// and speech holds still only near its rest level, between pulses. Held:
// steps under this share of the steepest step between there and the run,
// at a level above this share of the run's top, for heldStepsOneSide steps
// in a row on one side or heldStepsBothSides on each side.
constexpr float stillStepShare = 0.07f;
constexpr float heldLevelShare = 0.25f;
constexpr int heldStepsOneSide = 3;
constexpr int heldStepsBothSides = 2;

/** Least-squares cubic through the points; false when the system is singular. */
bool fitCubic (const CrestPoint* points, int count, std::array<double, 4>& coefficients)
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

/** Whether a run of the other sign lies within oppositeRunShare of the run's length. */
bool swingsToTheOtherSide (const float* x, int count, int runStart, int runEnd, const std::vector<bool>& clipped)
{
    const auto positive = x[runStart] > 0.0f;
    const auto near = (int) (oppositeRunShare * (runEnd - runStart));

    for (int i = std::max (0, runStart - near); i < std::min (count, runEnd + near); ++i)
        if (clipped[(size_t) i] && (x[i] > 0.0f) != positive)
            return true;

    return false;
}

/** Whether the waveform holds still at a level away from rest beside the
    run, within half the run's length (a stepped wave's lower step). */
bool holdsStillBeside (const float* x, int count, int runStart, int runEnd, const std::vector<bool>& clipped)
{
    const auto reach = std::min (neighbourReach, (runEnd - runStart) / 2);
    const auto level = heldLevelShare * std::abs (x[runStart]);
    int longest[2] = { 0, 0 };

    for (const int direction : { -1, 1 })
    {
        const auto edge = direction < 0 ? runStart - 1 : runEnd;
        auto& held = longest[direction > 0 ? 1 : 0];
        float steepest = 0.0f;
        int inRow = 0;

        for (int k = 0; k + 1 < reach; ++k)
        {
            const auto i = edge + direction * k, next = i + direction;

            if (next < 0 || next >= count || clipped[(size_t) i] || clipped[(size_t) next])
                break;

            const auto step = std::abs (x[next] - x[i]);
            steepest = std::max (steepest, step);
            inRow = step < stillStepShare * steepest && std::abs (x[next]) > level ? inRow + 1 : 0;
            held = std::max (held, inRow);
        }
    }

    return std::max (longest[0], longest[1]) >= heldStepsOneSide || std::min (longest[0], longest[1]) >= heldStepsBothSides;
}
} // namespace

float channelPeak (const float* samples, int count)
{
    float peak = 0.0f;

    for (int i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}

std::vector<ClipRun> findClips (const float* samples, int count)
{
    if (samples == nullptr || count <= 0)
        return {};

    ClipTop top;
    top.add (samples, count);
    ClipFinder finder (top.getTop(), top.getTolerance());
    finder.add (samples, count);
    return finder.finish();
}

bool rebuildClip (float* x, int count, const ClipRun& run, const std::vector<bool>& clipped, float channelPeak)
{
    CrestPoint points[2 * pointsPerSide];
    int before = 0, after = 0;

    const auto runStart = (int) run.start, runEnd = (int) run.end;

    for (int i = runStart - 1; i >= 0 && runStart - i <= neighbourReach && before < pointsPerSide; --i)
        if (! clipped[(size_t) i])
            points[before++] = { (double) (i - runStart), (double) x[i] };

    for (int i = runEnd; i < count && i - runEnd < neighbourReach && after < pointsPerSide; ++i)
        if (! clipped[(size_t) i])
            points[before + after++] = { (double) (i - runStart), (double) x[i] };

    if (before < 2 || after < 2 || swingsToTheOtherSide (x, count, runStart, runEnd, clipped)
        || holdsStillBeside (x, count, runStart, runEnd, clipped))
        return false;

    std::array<double, 4> c {};

    if (! fitCubic (points, before + after, c))
        return false;

    const auto sign = x[runStart] > 0.0f ? 1.0f : -1.0f;
    const auto limit = overshootLimit * channelPeak;
    const auto fitted = [&] (int i)
    {
        const auto t = (double) (i - runStart);
        return sign * (float) (c[0] + t * (c[1] + t * (c[2] + t * c[3])));
    };

    // Clipping cut off a crest the samples around it rise towards: where
    // they do not lead above the flat top, it is a crest of its own (a
    // smooth peak that happens to sit flat for two samples) and stays.
    float rise = 0.0f, crest = 0.0f, top = 0.0f;
    for (int i = runStart; i < runEnd; ++i)
    {
        rise = std::max (rise, fitted (i) - std::abs (x[i]));
        crest = std::max (crest, fitted (i));
        top = std::max (top, std::abs (x[i]));
    }

    if (! (rise > clipTolerance))
        return false;

    // A crest the samples beside the run do not lead to leaves the audio
    // further from anything it was: refused.
    CrestPoint magnitudes[2 * pointsPerSide];
    for (int p = 0; p < before + after; ++p)
        magnitudes[p] = { points[p].t, sign * points[p].value };

    if (! isSupportedCrest (magnitudes, before, magnitudes + before, after, top, crest - top))
        return false;

    // A crest rebuilt over the ceiling from a top under it is brought under
    // here, its rise above the top scaled to fit, so that the ceiling's gain
    // need not turn down the samples around it.
    const auto ceiling = getDeClipCeiling();
    const auto highest = std::min (crest, limit);
    const auto share = top < ceiling && highest > ceiling ? (ceiling - top) / (highest - top) : 1.0f;

    for (int i = runStart; i < runEnd; ++i)
    {
        const auto v = fitted (i);
        const auto old = std::abs (x[i]);
        const auto magnitude = old > v ? old : std::min (v, limit);
        x[i] = sign * (magnitude > top ? top + (magnitude - top) * share : magnitude);
    }

    return true;
}

float getDeClipCeiling()
{
    return std::pow (10.0f, -0.015f);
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

        for (const auto& run : runs)
            for (auto i = run.start; i < run.end; ++i)
                clipped[(size_t) i] = true;

        const auto peak = channelPeak (x, n);

        for (const auto& run : runs)
            if (rebuildClip (x, n, run, clipped, peak))
                ++rebuilt;
    }

    if (rebuilt > 0)
    {
        CeilingLimiter limiter (n, sampleRate, getDeClipCeiling());
        auto* const* data = buffer.getArrayOfWritePointers();
        limiter.process (data, data, buffer.getNumChannels(), 0, 0, n);
    }

    return rebuilt;
}
} // namespace fx
