#pragma once

#include "autoedit/Analysis.h"
#include "autoedit/Cut.h"
#include "document/LevelEdit.h"

#include <vector>

namespace autoedit
{
/** What a reviewed cut list does to the document. Only cuts that are on and
    applicable take part: a removal cut (gain 0 or more, no bleep) takes its
    range out, a level cut (gain below 0, or a bleep) turns it down or bleeps
    it, and a cut whose gain is not a number and has no bleep does nothing.
    Sample positions are absolute: the analysis's start plus the time times
    the rate, rounded half away from zero. An analysis whose rate is not a
    positive number gives empty lists. */

/** The removal ranges, sorted, overlapping and touching ones merged. */
std::vector<SampleRange> removalRanges (const Analysis& analysis, const std::vector<Cut>& cuts);

/** The turn-downs and bleeps, sorted by start: bleeps less than 0.15 s apart
    join into one, and turn-downs are trimmed off the bleeps (a turn-down
    wholly inside a bleep is left out). */
std::vector<LevelEdit> levelEdits (const Analysis& analysis, const std::vector<Cut>& cuts);

/** The seconds the removal cuts take out, overlaps counted once. */
double removedSeconds (const std::vector<Cut>& cuts);

/** The analysis's turns on the timeline after the removals, in order; turns
    left shorter than 0.05 s are dropped. */
std::vector<Turn> turnsAfterCuts (const Analysis& analysis, const std::vector<Cut>& cuts);
} // namespace autoedit
