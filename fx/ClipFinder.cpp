#include "fx/ClipFinder.h"

#include <algorithm>
#include <cmath>

namespace fx
{
namespace
{
constexpr float quietPeak = 0.05f;

// One or two flat stretches are more likely a held note than clipping.
constexpr size_t minimumRuns = 3;

// A smooth crest whose two top samples lie within t below the peak falls by
// up to 16 t between the next two samples (the top of a parabola sampled
// either side of its peak; limited speech has such tops at 14 t); the slope
// beside a clipped run must be steeper.
constexpr float steepFactor = 16.0f;
} // namespace

ClipFinder::ClipFinder (float top, float tolerance)
    : quiet (! (top >= quietPeak)), level (top - tolerance), steepness (steepFactor * tolerance)
{
}

void ClipFinder::decide (float slopeAfter)
{
    waiting = false;

    const auto slope = std::max (waitingSlopeBefore, slopeAfter);

    if (waitingFlatness < 0.5f * slope && slope >= steepness)
        runs.push_back (waitingRun);
}

void ClipFinder::endRun (juce::int64 end, float atEnd)
{
    inRun = false;

    if (end - run.start < 2)
        return;

    waiting = true;
    waitingRun = { run.start, end };
    waitingFlatness = hi - lo;
    waitingSlopeBefore = slopeBefore;
    waitingAtEnd = atEnd;
}

void ClipFinder::add (const float* samples, int count)
{
    if (quiet)
        return;

    for (int k = 0; k < count; ++k, ++position)
    {
        const auto x = samples[k];

        if (waiting && position == waitingRun.end + 1)
            decide (std::abs (waitingAtEnd - x));

        if (inRun)
        {
            if (std::abs (x) >= level && (x > 0.0f) == positive)
            {
                lo = std::min (lo, x);
                hi = std::max (hi, x);
            }
            else
            {
                endRun (position, x);
            }
        }

        // The sample that ends a run may start the next one.
        if (! inRun && std::abs (x) >= level)
        {
            inRun = true;
            positive = x > 0.0f;
            run.start = position;
            lo = hi = x;
            slopeBefore = position >= 2 ? std::abs (before1 - before2) : 0.0f;
        }

        before2 = before1;
        before1 = x;
    }
}

const std::vector<ClipRun>& ClipFinder::finish()
{
    // A run at the very end, or one sample before it, has no slope after it.
    if (inRun)
        endRun (position, 0.0f);

    if (waiting)
        decide (0.0f);

    if (runs.size() < minimumRuns)
        runs.clear();

    return runs;
}
} // namespace fx
