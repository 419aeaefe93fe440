#include "fx/CrestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fx
{
namespace
{
// The steps beside a run that its slope is read from: the steepest of them,
// so that a single wiggle at the run's edge does not hide the rise.
constexpr int slopeSteps = 3;

// How far past the level the waveform is slowing down to a rebuild may rise,
// as a multiple of that level's height above the top.
constexpr double levelOffFactor = 2.0;

constexpr double unbounded = std::numeric_limits<double>::max();

/** Whether the two points are neighbouring samples: a step across another
    clipped run, whose samples are not points, says nothing of the slope. */
bool adjacent (const CrestPoint& a, const CrestPoint& b)
{
    return std::abs (a.t - b.t) == 1.0;
}

/** The steepest rise towards the run over the nearest steps of one side, per
    sample: 0 or below when the side never rises towards it, unknown (NaN)
    when its nearest sample stands alone next to another clipped run, as
    where dither broke one flat top in two. */
double steepestRise (const CrestPoint* p, int count)
{
    if (! adjacent (p[0], p[1]))
        return std::numeric_limits<double>::quiet_NaN();

    auto steepest = p[0].value - p[1].value;

    for (int k = 1; k + 1 < std::min (count, slopeSteps + 1); ++k)
        steepest = std::max (steepest, (p[k].value - p[k + 1].value) / std::abs (p[k].t - p[k + 1].t));

    return steepest;
}

/** The highest a rounded crest can reach between the two sides: under the
    line rising from each side's nearest sample at that side's steepest
    rise. A side that never rises towards the run holds it at its edges; a
    side whose slope is unknown leaves it to the other's line. */
double highestBetween (const CrestPoint& in, double slopeIn, const CrestPoint& out, double slopeOut)
{
    const auto span = out.t - in.t;

    if (std::isnan (slopeIn) && std::isnan (slopeOut))
        return unbounded;

    if (std::isnan (slopeIn) || std::isnan (slopeOut))
    {
        const auto& edge = std::isnan (slopeIn) ? out : in;
        const auto slope = std::isnan (slopeIn) ? slopeOut : slopeIn;
        return slope <= 0.0 ? edge.value : edge.value + slope * span;
    }

    if (slopeIn <= 0.0 || slopeOut <= 0.0)
        return std::max (in.value, out.value);

    // Where in.value + slopeIn (t - in.t) meets out.value + slopeOut (out.t - t), within the span.
    const auto meet = std::clamp ((out.value - in.value + slopeOut * span) / (slopeIn + slopeOut), 0.0, span);
    return std::min (in.value + slopeIn * meet, out.value + slopeOut * (span - meet));
}

/** Where the waveform levels off climbing from one side: when its last step
    is less steep than the one before, it is slowing down, and at that rate
    stops rising s^2 / 2d above its edge. Unbounded where it is not slowing
    down. */
double levelsOffAt (const CrestPoint* p, int count)
{
    if (count < 3 || ! adjacent (p[0], p[1]))
        return unbounded;

    const auto gap = std::abs (p[1].t - p[2].t);
    const auto slope = p[0].value - p[1].value;
    const auto slowing = ((p[1].value - p[2].value) / gap - slope) / (0.5 * (1.0 + gap));

    if (slope <= 0.0)
        return p[0].value;

    if (slowing <= 0.0)
        return unbounded;

    return p[0].value + slope * slope / (2.0 * slowing);
}
} // namespace

bool isSupportedCrest (const CrestPoint* before, int beforeCount, const CrestPoint* after, int afterCount,
                       float top, float rise)
{
    const auto allowance = (double) (1.0f / 32768.0f);
    const auto highest = highestBetween (before[0], steepestRise (before, beforeCount), after[0], steepestRise (after, afterCount));

    if (highest != unbounded && (double) rise > highest - (double) top + allowance)
        return false;

    const auto levels = std::max (levelsOffAt (before, beforeCount), levelsOffAt (after, afterCount));
    return levels == unbounded || (double) rise <= levelOffFactor * (levels - (double) top) + allowance;
}
} // namespace fx
