#pragma once

#include <algorithm>
#include <cmath>

/** Small numeric helpers shared by the processors. Parameters typed by a user
    ("1e999", NaN) reach the processors as they are; reading them through
    these keeps infinities and NaNs out of the audio. */
namespace fx
{
/** The value, or `fallback` when it is infinite or NaN. */
template <typename T>
inline T finiteOr (T value, T fallback = T (0)) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** A parameter read as finite (non-finite values count as 0) and limited to [low, high]. */
template <typename T>
inline T clampFinite (T value, T low, T high) noexcept
{
    return std::clamp (finiteOr (value), low, high);
}

/** Linear gain of a level in dB; `silentAtOrBelow` and anything lower give 0. */
inline double dbToGain (double db, double silentAtOrBelow) noexcept
{
    return db <= silentAtOrBelow ? 0.0 : std::pow (10.0, db / 20.0);
}
} // namespace fx
