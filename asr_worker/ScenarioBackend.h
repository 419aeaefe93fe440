#pragma once

#include "asr_worker/Recognition.h"

#include <map>

namespace asr
{
/** A stand-in for a real recogniser that answers from a small text file, so
    that chunking, filler re-insertion and output can be checked exactly.

    The first line is the scenario tag, "wavelot-asr scenario". Each further
    line is one directive (blank lines and lines starting with # are passed
    over; times are seconds from the recording's start):

        word <start> <end> <text> [<c>]   a word the recogniser hears, with
                                      its confidence c (0..1) when given
        heard <start> <end> <text> [<c>]  a word only the aligner can time
        fail-load <text>              loading the model fails with <text>
        fail-transcribe <k> <text>    chunk k's transcription fails
        fail-align <k> <text>         chunk k's alignment fails
        fewer-items <k>               chunk k's alignment drops its last item
        teardown <text>               <text> goes to standard error when the
                                      model is destroyed

    A chunk's transcript is the texts of the word lines that start inside
    it, in file order. The aligner gives each alignment word the times of the
    next word or heard line in the chunk with the same letters (case aside)
    and its confidence, or a zero length at the previous item's end when
    there is none. Chunks are counted from 0 in recording order. */
struct Scenario
{
    struct Entry
    {
        double start = 0.0;
        double end = 0.0;
        std::string text;
        bool recognised = true;
        float confidence = -1.0f;
    };

    std::vector<Entry> entries;
    std::string loadFailure;
    std::map<int, std::string> transcribeFailures;
    std::map<int, std::string> alignFailures;
    std::vector<int> fewerItems;
    std::string teardownLine;

    /** Reads a scenario file; false with error set when it is not one. */
    bool read (const std::string& path, std::string& error);
};

class ScenarioRecogniser : public Recogniser
{
public:
    ~ScenarioRecogniser() override;
    bool load (const std::string& path) override;
    Transcription transcribe (const float* samples, int count, double startSeconds,
                              const TranscribeSettings& settings) override;

private:
    Scenario scenario;
};

class ScenarioAligner : public Aligner
{
public:
    ~ScenarioAligner() override;
    bool load (const std::string& path) override;
    Alignment align (const float* samples, int count, double startSeconds,
                     const std::string& text, const std::string& context) override;

private:
    Scenario scenario;
};
} // namespace asr
