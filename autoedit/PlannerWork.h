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

    /** Whether a word may carry a cut that removes speech on its own say-so:
        always when the second listen ran (its words check the recogniser's),
        else when the recogniser was confident of it or gave no confidence. */
    bool isSure (const Word& word) const;

    /** Whether every word of words[first .. first + count) isSure. */
    bool allSure (const std::vector<Word>& words, size_t first, size_t count) const;

    /** Leaves a cut in the list but off, saying the recogniser was unsure,
        when not all of words[first .. first + count) are sure. */
    void holdBackUnlessSure (Cut& cut, const std::vector<Word>& words, size_t first, size_t count) const;
};

/** The recogniser's posterior below which a word alone does not justify a
    cut. Set from espeak-ng phone-ins decoded by PocketSphinx: words it got
    right mostly score above it, the words it made up (a filler where a word
    was said, a repeat of a word said once) mostly below. */
constexpr float sureWordConfidence = 0.9f;

/** Why a cut built on unsure words is off. */
inline const char* unsureWordsReason() { return "The recogniser wasn't sure of these words"; }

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
