#pragma once

#include "autoedit/ListeningOutput.h"

namespace autoedit
{
/** Listens to a range of the open recording and fills one record: a 16 kHz
    mono copy of the range, presenter and caller turns from the telephone
    band, a second listen through whisper-cli (when installed) that catches
    the fillers, the words from the speech worker, the levels and each word's
    tilt, and speaker separation through the diarizer when the telephone band
    told nothing (when installed). A stage whose helper or whose helper's
    models are missing is left out, said once in the log and in the record's
    skippedStages.

    Runs on the calling thread (a background task) and takes minutes on a
    long call. The record is reset on entry. Returns true when the analysis
    is complete; false with error set when it failed; false with error
    untouched when progress answered false or the thread was asked to stop.
    The work folder in the temp audio folder is gone again on every return. */
bool runAnalysis (std::shared_ptr<const Layout> source, int channels, double rate, juce::int64 start, juce::int64 length,
                  Analysis& analysis, juce::String& error, const AnalysisProgress& progress);
} // namespace autoedit
