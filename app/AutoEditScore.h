#pragma once

#include "autoedit/Analysis.h" // before Cut.h: its Overlap record, then the kind of the same name
#include "autoedit/Cut.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Scoring of Auto Edit's cuts against a score file: the events planted in
    a recording ("events": type, overlap, start, end in seconds) and an
    optional "mode" of "voiceOver". */
namespace autoeditscore
{
/** The cut kind a planted event's type stands for: "filler" 0, "repeat" and
    "retake" 1, "pause" 2, "breath" 6, "swear" 7, "personal" 8, "trim" 9;
    any other text the presenter's kind 3. Exact, case-sensitive. */
int plantedEventKind (const juce::String& type);

/** The outcome of scoring: the lines to print and the failures among them. */
struct Score
{
    bool hasEvents = false; // false: the file has no "events" array and nothing was scored
    juce::StringArray lines;
    int failures = 0;
};

/** Scores the cuts (in planner order) against the parsed score file: a
    voice-over not heard as one, each planted event taking the first unused
    cut of its kind (an Overlap cut for an overlap, a Sound cut for a filler)
    within 0.3 s of it or being missed, and every cut left unused that is
    not a pause, each count one failure. */
Score scoreCuts (const juce::var& scoreFile, const std::vector<autoedit::Cut>& cuts, int singleVoice);
} // namespace autoeditscore
