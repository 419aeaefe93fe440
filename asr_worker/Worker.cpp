#include "asr_worker/Worker.h"

#include "asr_worker/Chunks.h"
#include "asr_worker/Options.h"
#include "asr_worker/Output.h"
#include "asr_worker/Recognition.h"
#include "asr_worker/WavFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace asr
{
namespace
{
constexpr int requiredRate = 16000;

/** Reads a model file through once in 8 MiB blocks, so that the load that
    follows finds it in the file cache. Anything that is not a readable file
    (a model folder) is passed over; the load reports real problems. */
void preloadFile (const std::string& path)
{
    std::error_code ec;
    if (! std::filesystem::is_regular_file (path, ec))
        return;
    std::ifstream in (path, std::ios::binary);
    std::vector<char> block (8 * 1024 * 1024);
    while (in.read (block.data(), static_cast<std::streamsize> (block.size())))
    {
    }
}

/** The models of one run. The result line is written and flushed before they
    are destroyed: a library that writes to standard error while it tears
    down must never land inside the result on a merged pipe. */
class Run
{
public:
    int finish (const std::string& line, int exitCode)
    {
        std::fputs (line.c_str(), stdout);
        std::fflush (stdout);
        aligner.reset();
        recogniser.reset();
        return exitCode;
    }

    int fail (const std::string& message) { return finish (formatError (message), 1); }

    std::unique_ptr<Recogniser> recogniser;
    std::unique_ptr<Aligner> aligner;
};

void appendChunkWords (std::vector<OutputWord>& output, const ChunkWords& words, const Alignment& alignment,
                       const Chunk& chunk, double t0)
{
    const bool countsMatch = alignment.items.size() == words.size();
    for (size_t i = 0; i < alignment.items.size(); ++i)
    {
        const auto& item = alignment.items[i];
        OutputWord word;
        word.text = countsMatch ? words.display[i] : item.word;
        word.start = static_cast<double> (item.start) + t0;
        word.end = static_cast<double> (item.end) + t0;
        word.added = countsMatch && words.added[i];
        word.who = chunk.who;
        word.untimed = (item.end - item.start) < 0.001f;
        word.confidence = item.confidence;
        output.push_back (std::move (word));
    }
}
} // namespace

int runWorker (const std::vector<std::string>& arguments)
{
    Run run;
    const auto options = parseCommandLine (arguments);
    if (! options.isComplete())
        return run.fail (usageText());

    std::vector<float> samples;
    int rate = 0;
    if (! loadAudioFile (options.audioPath, samples, rate) || rate != requiredRate)
        return run.fail ("could not read the audio (it must be 16 kHz mono WAV)");

    reportProgress (stderr, 0.0, "loading");
    std::fputs ("using CPU\n", stderr);
    std::fflush (stderr);

    std::string error;
    preloadFile (options.asrPath);
    run.recogniser = createRecogniser (options.asrPath, error);
    if (run.recogniser == nullptr || ! run.recogniser->load (options.asrPath))
        return run.fail ("could not load the speech model: " + (run.recogniser != nullptr ? run.recogniser->getError() : error));

    preloadFile (options.alignerPath);
    run.aligner = createAligner (options.alignerPath, error);
    if (run.aligner == nullptr || ! run.aligner->load (options.alignerPath))
        return run.fail ("could not load the aligner: " + (run.aligner != nullptr ? run.aligner->getError() : error));

    const auto extraWords = readExtraWordsFile (options.extraWordsPath);
    const auto turns = readTurnsFile (options.turnsPath);
    const auto chunks = turns.empty() ? splitIntoChunks (samples.data(), static_cast<int> (samples.size()), rate)
                                      : chunksForTurns (turns, samples, rate);

    TranscribeSettings settings;
    settings.language = options.language;
    settings.threads = options.threads;

    std::vector<OutputWord> output;
    const auto chunkCount = static_cast<double> (chunks.size());
    for (size_t k = 0; k < chunks.size(); ++k)
    {
        const auto& chunk = chunks[k];
        const float* first = samples.data() + chunk.startSample;
        const int count = chunk.endSample - chunk.startSample;
        const double t0 = static_cast<double> (chunk.startSample) / rate;
        const double t1 = t0 + static_cast<double> (count) / rate;

        reportProgress (stderr, static_cast<double> (k) / chunkCount, "transcribing");
        const auto transcription = run.recogniser->transcribe (first, count, t0, settings);
        if (! transcription.ok)
            return run.fail ("transcription failed: " + transcription.error);

        auto words = buildChunkWords (transcription.text);
        if (! extraWords.empty())
            putBackFillers (words, wordsHeardIn (extraWords, t0, t1, chunk.who != 0 ? 0.1 : 1.0));

        const auto alignmentText = words.alignmentText();
        if (alignmentText.empty())
            continue;

        reportProgress (stderr, (static_cast<double> (k) + 0.6) / chunkCount, "aligning");
        const auto alignment = run.aligner->align (first, count, t0, alignmentText, transcription.context);
        if (! alignment.ok)
            return run.fail ("alignment failed: " + alignment.error);

        appendChunkWords (output, words, alignment, chunk, t0);
    }

    reportProgress (stderr, 1.0, "done");
    return run.finish (formatWordList (output), 0);
}
} // namespace asr
