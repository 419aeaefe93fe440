#pragma once

#include <cmath>
#include <functional>

namespace fx
{
/** Progress of a long job: receives the fraction done (0 to 1) and returns false to ask the
    job to stop. An empty function never cancels. */
using ProgressFn = std::function<bool (float)>;

/** A typed "1e999" or a NaN must never reach the audio: anything that is not a finite number
    reads as 0. */
inline float finiteOrZero (float v) noexcept    { return std::isfinite (v) ? v : 0.0f; }
inline double finiteOrZero (double v) noexcept  { return std::isfinite (v) ? v : 0.0; }

/** A level in dB of a linear magnitude, floored at -200 (and -200 for silence). */
inline double gainToDb (double magnitude) noexcept
{
    return magnitude > 0.0 ? std::fmax (20.0 * std::log10 (magnitude), -200.0) : -200.0;
}

/** The linear factor of a gain in dB; a gain at or below -100 dB silences. */
inline double dbToGain (double db) noexcept
{
    return db <= -100.0 ? 0.0 : std::pow (10.0, db / 20.0);
}

/** Calls an optional progress callback; an empty one always answers "go on". */
inline bool reportProgress (const ProgressFn& progress, float fraction)
{
    return ! progress || progress (fraction);
}

/** A callback that hands an inner step's fraction to the caller's callback mapped into
    [start, start + span]. Empty when the caller's is empty. */
inline ProgressFn mapProgress (const ProgressFn& progress, float start, float span)
{
    if (! progress)
        return {};
    return [&progress, start, span] (float f) { return progress (start + span * f); };
}
} // namespace fx
