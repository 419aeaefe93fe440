#pragma once

#include "autoedit/Analysis.h"

#include <functional>
#include <vector>

/** What the listening run hands its helper programs and how it reads what
    they give back: command lines, progress lines, whisper.json, the worker's
    result line, the diarizer's segment lines, and the passes over the words
    that follow the worker. Each works alone, on text in and values out. */
namespace autoedit
{
/** The analysis run's progress: the fraction done (0..1) and a stage text;
    answering false asks the run to stop. */
using AnalysisProgress = std::function<bool (float fraction, const juce::String& stage)>;

/** whisper-cli's 20 arguments for the second listen. */
juce::StringArray whisperArguments (const juce::String& program, const juce::String& modelFile, const juce::String& audioFile,
                                    int threads, const juce::String& outputBase);

/** The diarizer's 7 arguments. */
juce::StringArray diarizationArguments (const juce::String& program, const juce::String& segmentationModel,
                                        const juce::String& embeddingModel, int threads, const juce::String& audioFile);

/** A whisper-cli line with "progress =" reports 0.04 + 0.2 x percent / 100;
    other lines report nothing and answer true. */
bool parseWhisperProgress (const juce::String& line, const AnalysisProgress& progress);

/** Reads the worker's lines: "progress <v> <stage>" reports 0.25 + 0.6 x v
    with the stage's text; a line beginning with "{" becomes the kept result
    line; anything else is passed over. */
struct WorkerLineReader
{
    juce::String resultLine;
    bool operator() (const juce::String& line, const AnalysisProgress& progress);
};

/** The longest result line the worker may print for a call of this many
    seconds: about thirty times what a call of steady talk needs (some 150
    bytes a second), and never less than 16 MiB, so a call of any length
    arrives whole. */
size_t workerResultLineLimit (double seconds);

/** Every diarizer line reports 0.9, "Telling the speakers apart". */
bool parseDiarizerProgress (const juce::String& line, const AnalysisProgress& progress);

/** "CPU", "GPU (Vulkan)", "GPU (CUDA)" or "GPU (Metal)" from the markers in
    the worker's whole output. */
juce::String detectComputeDevice (const juce::String& output);

/** The second listen's words read from whisper.json's text: words is what
    goes into the record (with a normalised form), lines what goes into
    second-listen.txt (every non-empty word). Unreadable text gives neither. */
void readSecondListen (const juce::String& whisperJson, std::vector<Word>& words, juce::StringArray& lines);

/** Finishes one second-listen word: adds its line and, when it normalises to
    something, the word. The text is emptied either way. */
void flushListenedWord (juce::String& text, double start, double end, std::vector<Word>& words, juce::StringArray& lines);

/** The text of second-listen.txt or turns.txt: the lines, each ended by CR LF. */
juce::String linesText (const juce::StringArray& lines);

/** turns.txt's lines: "12.340 15.600 P". */
juce::StringArray turnLines (const std::vector<Turn>& turns);

/** The words of the worker's result object (its "words" array) in ascending
    start order (stable), those without a normalised form left out. Times
    are clamped into [0, duration]. */
std::vector<Word> readWorkerWords (const juce::var& result, double duration);

/** Joins a backchannel the worker split in two ("uh" + "huh" into "uh-huh"). */
void joinSplitBackchannels (std::vector<Word>& words);

/** Overlaps that start right after a sentence end become presenter turns,
    with the words from that sentence's end to the overlap's end marked as
    the presenter's; the others stay overlaps. */
void givePresenterTurnsAtSentenceEnds (std::vector<Word>& words, std::vector<Overlap>& overlaps, std::vector<Turn>& turns);

/** One line of the diarizer's output. */
struct SpeakerSegment
{
    double start = 0.0;
    double end = 0.0;
    int speaker = 0;
};

/** The segments of the diarizer's lines ("0.318 -- 6.865 speaker_00"). */
std::vector<SpeakerSegment> readSpeakerSegments (const juce::String& output);

/** The speaker whose segment overlaps [a, b] the most (the earliest on
    ties); -1 when none overlaps it. */
int dominantSpeaker (const std::vector<SpeakerSegment>& segments, double a, double b);

/** How speaker separation turned out for a run's words. */
enum class SeparationOutcome
{
    nothing,     // no usable segments
    singleVoice, // one voice did 90 % or more of the talk, or only one speaker
    separated,   // words were given to presenter and caller
    noWords      // two voices, but no words to give them to
};

/** Applies the diarizer's segments to the record's words as the presenter
    (the speaker of the first word) and the caller. */
SeparationOutcome applySpeakerSegments (const std::vector<SpeakerSegment>& segments, Analysis& analysis);
} // namespace autoedit
