/*
 * Answers transcribe and align from a text file instead of from the audio: the samples are ignored
 * and only their count matters, to find where a chunk ends. The recogniser and the aligner each
 * read their own Scenario in load, which has to come first. The recogniser writes the chunk number
 * into the transcription's context, and the aligner reads it back from there because align is
 * given no chunk index. Times in the file count from the start of the recording, while aligned
 * items count from the start of the chunk.
 */
#include "asr_worker/ScenarioBackend.h"

#include "asr_worker/Words.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace asr
{
namespace
{
constexpr int sampleRate = 16000;
// Written by transcribe and parsed by align, so both sides must keep using the same text.
const char* const chunkPrefix = "chunk ";

std::string restOfLine (std::istringstream& in)
{
    std::string rest;
    // Skipping the leading blanks drops the gap after the directive; spaces inside the text stay.
    // With nothing left on the line the result is empty.
    std::getline (in >> std::ws, rest);
    return rest;
}

void writeTeardownLine (const Scenario& scenario)
{
    if (! scenario.teardownLine.empty())
    {
        std::fprintf (stderr, "%s\n", scenario.teardownLine.c_str());
        std::fflush (stderr);
    }
}
} // namespace

bool Scenario::read (const std::string& path, std::string& error)
{
    if (! isScenarioFile (path))
    {
        error = path + " is not a scenario file";
        return false;
    }

    std::ifstream file (path);
    std::string line;
    std::getline (file, line); // the tag
    int lineNumber = 1;
    while (std::getline (file, line))
    {
        ++lineNumber;
        std::istringstream in (line);
        std::string directive;
        if (! (in >> directive) || directive[0] == '#')
            continue;

        bool ok = true;
        if (directive == "word" || directive == "heard")
        {
            Entry entry;
            entry.recognised = directive == "word";
            // The text is a single token. In "word 1.0 1.4 good day" the text is "good", and "day"
            // is then taken for the confidence and rejected.
            ok = static_cast<bool> (in >> entry.start >> entry.end >> entry.text);
            std::string confidence;
            if (ok && in >> confidence)
            {
                char* end = nullptr;
                entry.confidence = std::strtof (confidence.c_str(), &end);
                // The whole token must be a number within 0..1, so "0.5x" and "nan" both fail.
                // Without a token the confidence keeps its default of -1, meaning none.
                ok = end != confidence.c_str() && *end == '\0' && entry.confidence >= 0.0f && entry.confidence <= 1.0f;
            }
            if (ok)
                entries.push_back (entry);
        }
        else if (directive == "fail-load")
        {
            loadFailure = restOfLine (in);
        }
        else if (directive == "fail-transcribe" || directive == "fail-align")
        {
            int chunk = 0;
            ok = static_cast<bool> (in >> chunk);
            // A later line for the same chunk replaces the earlier text.
            if (ok)
                (directive == "fail-transcribe" ? transcribeFailures : alignFailures)[chunk] = restOfLine (in);
        }
        else if (directive == "fewer-items")
        {
            int chunk = 0;
            ok = static_cast<bool> (in >> chunk);
            if (ok)
                fewerItems.push_back (chunk);
        }
        else if (directive == "teardown")
        {
            teardownLine = restOfLine (in);
        }
        else
        {
            ok = false;
        }

        // The first bad line ends the read, but entries parsed before it stay in the object.
        if (! ok)
        {
            error = path + " line " + std::to_string (lineNumber) + " is no scenario directive";
            return false;
        }
    }
    return true;
}

ScenarioRecogniser::~ScenarioRecogniser()
{
    writeTeardownLine (scenario);
}

bool ScenarioRecogniser::load (const std::string& path)
{
    if (! scenario.read (path, error))
        return false;
    // Checked only after the whole file has parsed, so a malformed line is reported ahead of the
    // scripted failure.
    if (! scenario.loadFailure.empty())
    {
        error = scenario.loadFailure;
        return false;
    }
    return true;
}

Transcription ScenarioRecogniser::transcribe (const float*, int count, double startSeconds, const TranscribeSettings& settings)
{
    const int chunk = settings.chunkIndex;
    Transcription result;
    // Set before the failure check, so a failed transcription carries its chunk number too.
    result.context = chunkPrefix + std::to_string (chunk);

    const auto failure = scenario.transcribeFailures.find (chunk);
    if (failure != scenario.transcribeFailures.end())
    {
        result.error = failure->second;
        return result;
    }

    const double endSeconds = startSeconds + static_cast<double> (count) / sampleRate;
    for (const auto& entry : scenario.entries)
    {
        // Only the start decides, and the range is half open: with a chunk from 10 s holding 80000
        // samples, a word at 14.9 belongs to it even if it ends later, while one at 15.0 does not.
        if (entry.recognised && entry.start >= startSeconds && entry.start < endSeconds)
        {
            if (! result.text.empty())
                result.text += ' ';
            result.text += entry.text;
        }
    }
    result.ok = true;
    return result;
}

ScenarioAligner::~ScenarioAligner()
{
    writeTeardownLine (scenario);
}

bool ScenarioAligner::load (const std::string& path)
{
    if (! scenario.read (path, error))
        return false;
    if (! scenario.loadFailure.empty())
    {
        error = scenario.loadFailure;
        return false;
    }
    // One teardown line for the run: the recogniser writes it.
    scenario.teardownLine.clear();
    return true;
}

Alignment ScenarioAligner::align (const float*, int count, double startSeconds, const std::string& text,
                                  const std::string& context)
{
    Alignment result;
    int chunk = -1;
    // "chunk 3" gives 3; a context without the prefix leaves -1.
    if (context.rfind (chunkPrefix, 0) == 0)
        chunk = std::atoi (context.c_str() + std::string (chunkPrefix).size());

    const auto failure = scenario.alignFailures.find (chunk);
    if (failure != scenario.alignFailures.end())
    {
        result.error = failure->second;
        return result;
    }

    const double endSeconds = startSeconds + static_cast<double> (count) / sampleRate;
    std::vector<const Scenario::Entry*> inChunk;
    // Heard entries count here as well as recognised ones. An entry that normalises to nothing
    // could never match a word, so it is left out.
    for (const auto& entry : scenario.entries)
        if (entry.start >= startSeconds && entry.start < endSeconds && ! normaliseWord (entry.text).empty())
            inChunk.push_back (&entry);
    // The search below only moves forward, so the entries must be in time order, which the file
    // need not keep. Equal starts stay in file order.
    std::stable_sort (inChunk.begin(), inChunk.end(),
                      [] (const auto* a, const auto* b) { return a->start < b->start; });

    // Index of the first entry still open to a match. Each match moves it past the entry used, so
    // for "the cat the" the second "the" gets the later entry. A word without a match leaves it
    // alone, and the following words can still find theirs.
    size_t next = 0;
    float previousEnd = 0.0f;
    for (const auto& word : splitWords (text))
    {
        AlignedItem item { word, previousEnd, previousEnd };
        const auto key = toLowerCase (word);
        for (size_t i = next; i < inChunk.size(); ++i)
        {
            if (toLowerCase (normaliseWord (inChunk[i]->text)) == key)
            {
                // Made relative to the chunk: in a chunk starting at 10 s, an entry from 10.5 to
                // 10.9 becomes 0.5 to 0.9.
                item.start = static_cast<float> (inChunk[i]->start - startSeconds);
                item.end = static_cast<float> (inChunk[i]->end - startSeconds);
                item.confidence = inChunk[i]->confidence;
                next = i + 1;
                break;
            }
        }
        previousEnd = item.end;
        result.items.push_back (item);
    }

    // The result is still ok, just one item shorter than the words in text.
    if (std::find (scenario.fewerItems.begin(), scenario.fewerItems.end(), chunk) != scenario.fewerItems.end()
        && ! result.items.empty())
        result.items.pop_back();

    result.ok = true;
    return result;
}
} // namespace asr
