#pragma once

#include "autoedit/Analysis.h"

#include <vector>

namespace autoedit
{
/** The linear RMS level of the analysed audio in 10 ms steps from `from` up
    to (not including) `to`, seconds from the start of the analysed range.

    Each window is a hundredth of the rate long (at least one sample) and
    averages every channel. A window that starts before the audio or runs past
    its end counts as 0, so callers near the edges see silence rather than a
    partial window. The steps advance by adding 0.01 each time, so the count
    for a span matches the way the listening run and the cut planner index it.
*/
std::vector<float> levelEnvelope (const Analysis& analysis, double from, double to);
} // namespace autoedit
