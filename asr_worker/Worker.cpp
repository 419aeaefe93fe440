#include "asr_worker/Worker.h"

#include "asr_worker/Chunks.h"
#include "asr_worker/HeldFillers.h"
#include "asr_worker/Options.h"
#include "asr_worker/Output.h"
#include "asr_worker/Recognition.h"
#include "asr_worker/SpokenNumbers.h"
#include "asr_worker/WavFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace asr
{
namespace
{
constexpr int requiredRate = 16000;

// Each decoding thread holds a whole decoder (some 100 MB with Debian's
// English model); past eight threads a call decodes little faster.
constexpr size_t maxDecodingThreads = 8;

// The whole worker, audio and decoders, stays within this much memory at
// any thread count: threads beyond what fits are not started.
constexpr size_t memoryBudget = size_t { 600 } << 20;

// What decoding one chunk of up to 38 s adds to a loaded decoder (its
// search's word lattice and buffers), measured with Debian's English model.
constexpr size_t decodingAllowance = size_t { 45 } << 20;

/** The process's resident memory in bytes; 0 when it cannot be told. */
size_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    size_t total = 0, resident = 0;
    if (! (statm >> total >> resident))
        return 0;
    return resident * static_cast<size_t> (sysconf (_SC_PAGESIZE));
}

/** How many decoding threads fit the memory budget, given the resident size
    with one decoder loaded and what loading it added. */
size_t threadsThatFit (size_t residentWithOne, size_t oneDecoder)
{
    if (residentWithOne == 0)
        return 1; // nothing measured: one decoder is all that is sure to fit
    const auto perThread = oneDecoder + decodingAllowance;
    const auto used = residentWithOne + decodingAllowance;
    if (used >= memoryBudget)
        return 1;
    return 1 + (memoryBudget - used) / perThread;
}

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

/** A recogniser and an aligner that one decoding thread uses. */
struct Models
{
    std::unique_ptr<Recogniser> recogniser;
    std::unique_ptr<Aligner> aligner;

    /** Loads both; on failure the message says which and why. */
    bool load (const Options& options, std::string& message)
    {
        std::string error;
        recogniser = createRecogniser (options.asrPath, error);
        if (recogniser == nullptr || ! recogniser->load (options.asrPath))
        {
            message = "could not load the speech model: " + (recogniser != nullptr ? recogniser->getError() : error);
            return false;
        }
        aligner = createAligner (options.alignerPath, error);
        if (aligner == nullptr || ! aligner->load (options.alignerPath))
        {
            message = "could not load the aligner: " + (aligner != nullptr ? aligner->getError() : error);
            return false;
        }
        return true;
    }
};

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
        extraModels.clear();
        models = Models();
        return exitCode;
    }

    int fail (const std::string& message) { return finish (formatError (message), 1); }

    Models models;                   // loaded first, on the main thread
    std::vector<Models> extraModels; // one for each further decoding thread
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

/** What became of one chunk. */
struct ChunkOutcome
{
    bool done = false;
    bool aligned = false;    // it had words, so its alignment ran
    std::string error;       // the run's failure message when it failed
    std::vector<OutputWord> words;
};

/** The chunks of a run, decoded on one or more threads and handed to the
    main thread in recording order, so the progress lines and the result are
    the same whatever the number of threads. A thread takes the next chunk
    when it is free: each chunk's decode starts from a clean decoder state,
    so which thread takes it changes nothing in its words. */
class ChunkDecoding
{
public:
    ChunkDecoding (const std::vector<Chunk>& c, const std::vector<int16_t>& s, int r, const std::vector<ExtraWord>& e,
                   const TranscribeSettings& t)
        : chunks (c), samples (s), rate (r), extraWords (e), settings (t), outcomes (c.size())
    {
    }

    /** Takes chunks until none are left or a chunk before the next one failed. */
    void decodeWith (Models& models)
    {
        for (;;)
        {
            const auto k = next.fetch_add (1);
            if (k >= chunks.size() || k > firstFailure.load())
                return;
            auto outcome = decode (models, k);
            const std::lock_guard<std::mutex> lock (mutex);
            if (! outcome.error.empty() && k < firstFailure)
                firstFailure = k;
            outcomes[k] = std::move (outcome);
            outcomes[k].done = true;
            ready.notify_all();
        }
    }

    /** Waits for chunk k's outcome. */
    ChunkOutcome take (size_t k)
    {
        std::unique_lock<std::mutex> lock (mutex);
        ready.wait (lock, [&] { return outcomes[k].done; });
        return std::move (outcomes[k]);
    }

private:
    ChunkOutcome decode (Models& models, size_t k) const
    {
        ChunkOutcome outcome;
        const auto& chunk = chunks[k];
        const int count = chunk.endSample - chunk.startSample;
        // The recording is held as 16-bit values; each chunk is handed on as
        // floats, which the recognisers take.
        const auto chunkSamples = toFloats (samples, chunk.startSample, chunk.startSample + std::max (count, 0));
        const float* first = chunkSamples.data();
        const double t0 = static_cast<double> (chunk.startSample) / rate;
        const double t1 = t0 + static_cast<double> (count) / rate;

        auto chunkSettings = settings;
        chunkSettings.chunkIndex = static_cast<int> (k);
        const auto transcription = models.recogniser->transcribe (first, count, t0, chunkSettings);
        if (! transcription.ok)
        {
            outcome.error = "transcription failed: " + transcription.error;
            return outcome;
        }

        auto words = buildChunkWords (transcription.text);
        if (! extraWords.empty())
            putBackFillers (words, wordsHeardIn (extraWords, t0, t1, chunk.who != 0 ? 0.1 : 1.0));

        const auto alignmentText = words.alignmentText();
        if (alignmentText.empty())
            return outcome;

        outcome.aligned = true;
        const auto alignment = models.aligner->align (first, count, t0, alignmentText, transcription.context);
        if (! alignment.ok)
        {
            outcome.error = "alignment failed: " + alignment.error;
            return outcome;
        }
        appendChunkWords (outcome.words, words, alignment, chunk, t0);
        // With no second listen to put fillers back, the recogniser listens
        // for held ones itself.
        if (extraWords.empty())
            listenForHeldFillers (outcome.words, first, count, t0, chunk.who, *models.recogniser);
        return outcome;
    }

    const std::vector<Chunk>& chunks;
    const std::vector<int16_t>& samples;
    const int rate;
    const std::vector<ExtraWord>& extraWords;
    const TranscribeSettings settings;

    std::atomic<size_t> next { 0 };
    std::atomic<size_t> firstFailure { std::numeric_limits<size_t>::max() };
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<ChunkOutcome> outcomes;
};
} // namespace

int runWorker (const std::vector<std::string>& arguments)
{
    Run run;
    const auto options = parseCommandLine (arguments);
    if (! options.isComplete())
        return run.fail (usageText());

    // 16-bit values take half the memory of floats, and 16-bit values are
    // what the recogniser decodes.
    std::vector<int16_t> samples;
    int rate = 0;
    if (! loadAudioFile (options.audioPath, samples, rate) || rate != requiredRate)
        return run.fail ("could not read the audio (it must be 16 kHz mono WAV)");

    reportProgress (stderr, 0.0, "loading");
    std::fputs ("using CPU\n", stderr);
    std::fflush (stderr);

    preloadFile (options.asrPath);
    preloadFile (options.alignerPath);
    const auto residentBeforeModels = residentBytes();
    std::string loadError;
    if (! run.models.load (options, loadError))
        return run.fail (loadError);
    const auto residentWithModels = residentBytes();
    const auto decoderSize = residentWithModels > residentBeforeModels ? residentWithModels - residentBeforeModels : 0;

    // A second, short run hears only the stretches it is given, for digits.
    if (! options.digitsPath.empty())
        return run.finish (formatWordList (listenForDigits (samples, rate, readDigitStretchesFile (options.digitsPath),
                                                            *run.models.recogniser)),
                           0);

    const auto extraWords = readExtraWordsFile (options.extraWordsPath);
    const auto turns = readTurnsFile (options.turnsPath);
    const auto chunks = turns.empty() ? splitIntoChunks (samples.data(), static_cast<int> (samples.size()), rate)
                                      : chunksForTurns (turns, samples, rate);

    TranscribeSettings settings;
    settings.language = options.language;
    settings.threads = options.threads;

    // Chunks are independent (each is cut at a quiet point and decoded
    // alone), so they are decoded on as many threads as the command line
    // allows, each with a decoder of its own.
    const auto hardware = std::max (1u, std::thread::hardware_concurrency());
    const auto threadCount = std::min ({ static_cast<size_t> (std::max (1, options.threads)), chunks.size(),
                                         static_cast<size_t> (hardware), maxDecodingThreads,
                                         threadsThatFit (residentWithModels, decoderSize) });
    ChunkDecoding decoding (chunks, samples, rate, extraWords, settings);
    run.extraModels.resize (threadCount > 1 ? threadCount - 1 : 0);
    std::vector<std::thread> threads;
    for (auto& models : run.extraModels)
        threads.emplace_back ([&decoding, &models, &options]
                              {
                                  // A thread whose models do not load leaves its chunks to the others.
                                  std::string ignored;
                                  if (models.load (options, ignored))
                                      decoding.decodeWith (models);
                              });
    std::thread mainDecoder;
    if (! chunks.empty())
        mainDecoder = std::thread ([&decoding, &run] { decoding.decodeWith (run.models); });

    std::vector<OutputWord> output;
    std::string failure;
    const auto chunkCount = static_cast<double> (chunks.size());
    for (size_t k = 0; k < chunks.size() && failure.empty(); ++k)
    {
        reportProgress (stderr, static_cast<double> (k) / chunkCount, "transcribing");
        auto outcome = decoding.take (k);
        if (outcome.aligned)
            reportProgress (stderr, (static_cast<double> (k) + 0.6) / chunkCount, "aligning");
        if (! outcome.error.empty())
            failure = outcome.error;
        else
            output.insert (output.end(), std::make_move_iterator (outcome.words.begin()),
                           std::make_move_iterator (outcome.words.end()));
    }

    if (mainDecoder.joinable())
        mainDecoder.join();
    for (auto& thread : threads)
        thread.join();

    if (! failure.empty())
        return run.fail (failure);
    reportProgress (stderr, 1.0, "done");
    return run.finish (formatWordList (output), 0);
}
} // namespace asr
