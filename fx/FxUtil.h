#pragma once

#include "fx/FxMath.h"

#include <cmath>
#include <functional>

namespace fx
{
/** Progress of a long job: receives the fraction done (0 to 1) and returns false to ask the
    job to stop. An empty function never cancels. */
using ProgressFn = std::function<bool (float)>;

/** Calls an optional progress callback; an empty one always answers "go on". */
inline bool reportProgress (const ProgressFn& progress, float fraction)
{
    return ! progress || progress (fraction);
}

/** A callback for an inner step that hands its fraction to the caller's callback mapped into
    [start, start + span]; empty when the caller's is empty. It refers to the caller's callback,
    so it must not outlive it. */
inline ProgressFn mapProgress (const ProgressFn& progress, float start, float span)
{
    if (! progress)
        return {};
    return [&progress, start, span] (float f) { return progress (start + span * f); };
}

/** The level in dB of a linear magnitude, floored at -200 (and -200 for silence). */
inline double gainToDb (double magnitude) noexcept
{
    return magnitude > 0.0 ? std::fmax (20.0 * std::log10 (magnitude), -200.0) : -200.0;
}

/** The linear factor of a gain in dB, where -100 dB and below is silence. */
inline double dbToGain (double db) noexcept
{
    return dbToGain (db, -100.0);
}
} // namespace fx
