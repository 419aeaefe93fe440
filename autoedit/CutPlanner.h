#pragma once

#include "autoedit/Analysis.h"
#include "autoedit/Cut.h"

#include <vector>

namespace autoedit
{
/** The proposed cuts of one analysis at a level (0 Light, 1 Standard,
    2 Aggressive; others plan as Standard) and mode (1 Voice-over, others
    Phone-in), sorted by start (cuts with equal starts keep the order the
    passes made them in). A pure function: the same inputs give the same
    list, and an analysis whose rate is not a positive number gives none. */
std::vector<Cut> planCuts (const Analysis& analysis, int level, int mode, const PlanOptions& options);

/** The words around a cut: the last three words that end by start + 0.01,
    "  [ ]  ", and the first three that start from end - 0.01. */
juce::String cutContext (const Analysis& analysis, double start, double end);

/** True when the second listen heard a word that is no filler overlapping
    (start - margin, end + margin). */
bool heardRealWord (const Analysis& analysis, double start, double end, double margin);
} // namespace autoedit
