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
    partial window. Step k starts at from + k x 0.01, so a span gets exactly
    one value for each 10 ms step that starts before `to`.
*/
std::vector<float> levelEnvelope (const Analysis& analysis, double from, double to);
} // namespace autoedit
