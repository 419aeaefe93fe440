#pragma once

#include "autoedit/CutPlanner.h"
#include "autoedit/PlannerIndex.h"
#include "autoedit/SilenceMap.h"

namespace autoedit
{
/** What one planCuts call works on; nothing of it outlives the call. */
struct PlannerWork
{
    PlannerWork (const Analysis& analysis, int level, int mode, const PlanOptions& options, bool plainScan);

    const Analysis& analysis;
    const PlanOptions& options;
    const int level;
    const LevelSettings settings;
    const bool voiceOver;
    const bool plainScan;
    const double duration;
    const SilenceMap map;
    const std::vector<Word> timed; // the words with times, in order
    const WordIndex words;

    std::vector<Cut> cuts;

    // Passed between the transcript passes.
    std::vector<TimeRange> callerRanges;
    double lineCheckEnd = 0.0;

    /** A cut of the given kind over (start, end), on and applicable. */
    static Cut shownCut (int kind, double start, double end, const juce::String& label);
};

/** The ten transcript passes, in order: fillers, repeats and retakes,
    presenter interjections, presenter over the caller, swearing, personal
    information, caller speech, line check, wrap-up and lead-in. */
void runTranscriptPasses (PlannerWork& work);

/** planCuts with the searches for overlapping words, cuts and turns done by
    looking at every one (plainScan) or through the sorted indexes; both
    give the same list. */
std::vector<Cut> planCutsWith (const Analysis& analysis, int level, int mode, const PlanOptions& options,
                               bool plainScan);

/** The text q between double quotes. */
inline juce::String quoted (const juce::String& q) { return "\"" + q + "\""; }
} // namespace autoedit
