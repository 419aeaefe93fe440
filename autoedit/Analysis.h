#pragma once

#include "document/Layout.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace autoedit
{
/** One recognised word. Times are seconds from the start of the analysed range. */
struct Word
{
    double start = 0.0;
    double end = 0.0;
    juce::String text;      // as the recogniser wrote it, punctuation included
    juce::String norm;      // text after normaliseWord()
    bool presenter = false; // false: the caller, or unknown
    bool added = false;     // put back from the second listen
    float tiltDb = -100.0f; // high band over speech band inside the word; -100: not measured
    bool untimed = false;   // the aligner gave it no duration; its times are estimates
    float confidence = -1.0f; // the recogniser's posterior for the word, 0..1; negative: not given
    juce::String replaced;    // an added filler's: what the recogniser wrote where the filler was found
    float replacedConfidence = -1.0f; // the recogniser's posterior for that, 0..1; negative: not given
};

/** A stretch of one speaker's talking. */
struct Turn
{
    double start = 0.0;
    double end = 0.0;
    bool presenter = false;
};

/** A stretch where the presenter spoke over the caller. */
struct Overlap
{
    double start = 0.0;
    double end = 0.0;
};

/** What one listening run learned about a stretch of the open recording.

    Filled once by the run, then shared read-only. Time t seconds of any part
    of it is sample start + t * rate of the document; audio is the layout that
    was analysed, so a holder can tell whether the analysis still applies.
*/
struct Analysis
{
    std::vector<Word> words;        // ascending start
    bool speakersKnown = false;
    juce::String speakersMethod;    // "bandwidth", "diarization" or empty
    juce::String device;            // where the recogniser ran
    std::vector<Turn> turns;        // ascending start
    std::vector<Overlap> overlaps;
    std::vector<Word> secondListen; // in the order heard
    bool secondListenRan = false;   // whisper-cli listened to the whole range and its words were read
    std::vector<float> level;       // dB per 10 ms step, never below -100
    float quietDb = -40.0f;
    float speechDb = -20.0f;
    float roomDb = -100.0f;
    int singleVoice = 0;            // 1: one voice did nearly all the talking
    double elapsedSeconds = 0.0;
    std::shared_ptr<const Layout> audio;
    double rate = 44100.0;
    int channels = 2;
    juce::int64 start = 0;
    juce::int64 length = 0;
    juce::String skippedStages;     // one sentence per stage left out for a missing helper; empty when all ran
};

/** The one rule by which Auto Edit compares words: lower case, only letters,
    digits, apostrophes (U+0027) and hyphens, without apostrophes or hyphens
    at either end. Letters are told by the wide-character classification, so
    accented letters follow the process locale. */
juce::String normaliseWord (const juce::String& word);
} // namespace autoedit
