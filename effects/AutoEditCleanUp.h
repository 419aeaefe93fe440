#pragma once

#include "autoedit/Analysis.h"
#include "effects/BlockRunner.h"

#include <vector>

/** The clean-up pass after Auto Edit's cuts as block stages, each reading
    the last one's result: clipped peaks rebuilt, the phone pass when the
    call has both a presenter and a caller turn, and loudness normalization
    to targetLufs under -1 dBTP. Sample for sample what
    autoedit::cleanUpAfterCuts gives over the range in one buffer, in one
    block of memory instead of several copies of the range. Silence (no
    measurable loudness) keeps nothing, as the whole-buffer form fails. */
namespace AutoEditCleanUp
{
std::vector<BlockRunner::Stage> stages (const std::vector<autoedit::Turn>& turns, bool phoneIn, double targetLufs);
} // namespace AutoEditCleanUp
