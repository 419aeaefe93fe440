#pragma once

#include "autoedit/Analysis.h"
#include "autoedit/Cut.h"

#include <vector>

namespace autoedit
{
/** One line of a made-up transcript: its text and who says it. */
struct WordListLine
{
    juce::String text;
    bool presenter = false;
};

/** An analysis made from lines of text rather than a listening run, for the
    planner's tests and the self test: 16 kHz mono silence, one word per
    blank-separated token (double quotes keep a token together) lasting
    0.3 s every 0.4 s from 0.5 s, words at -20 dB over a -60 dB floor, quiet
    at -40 dB, speech at -20 dB, room at -60 dB. */
Analysis makeWordListAnalysis (const std::vector<WordListLine>& lines, bool speakersKnown, int singleVoice);

/** The number of cuts of a kind in a list. */
int countCutsOfKind (const std::vector<Cut>& cuts, int kind);

/** The options the self test plans with: breaths turned down, swearing
    bleeped, personal information removed, every kind on. */
PlanOptions selfTestPlanOptions();

/** Plans the lines at Standard in the mode (0 Phone-in, 1 Voice-over, which
    is also the single-voice flag of the analysis) with the self test's
    options, and counts the cuts of a kind. */
int countPlannedCuts (const std::vector<WordListLine>& lines, bool speakersKnown, int mode, int kind);
} // namespace autoedit
