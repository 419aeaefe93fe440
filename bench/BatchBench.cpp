// Batch Process on eight five-minute 48 kHz stereo WAVs (speech-like, 16-bit):
// the chain DeClip, EQ "Phone call clean-up", -23 LUFS over all eight in one
// run, beside the same chain run file by file (one run per file); the
// anonymous memory of one run over eight files beside one over a single file;
// and all steps off, per file, for bench/compare_batch.sh to set beside
// `sox in.wav -b 16 out.wav`.
#include "bench/AnonymousPeak.h"
#include "bench/OwnTempFolder.h"
#include "bench/SpeechLikeSignal.h"
#include "document/AudioFileWriter.h"
#include "document/AudioImport.h"
#include "effects/BatchWorkers.h"
#include "fx/GraphicEq.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int fileCount = 8;

juce::File benchFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wavelot-bench-batch");
}

ExportFormat sameAsEachFile()
{
    auto format = wavFormat (16, 0.0, 2);
    format.channels = 0;
    return format;
}

/** The eight inputs, made once (WAVELOT_BENCH_MINUTES changes their length). */
const juce::StringArray& inputs()
{
    static const juce::StringArray files = []
    {
        const auto* minutesText = std::getenv ("WAVELOT_BENCH_MINUTES");
        const double minutes = minutesText != nullptr ? juce::jmax (0.1, std::atof (minutesText)) : 5.0;
        const auto folder = benchFolder().getChildFile ("in");
        folder.createDirectory();
        const auto signal = makeSpeechLikeSignal (2, 48000.0, minutes * 60.0);
        juce::StringArray paths;
        for (int i = 0; i < fileCount; ++i)
        {
            const auto file = folder.getChildFile ("call " + juce::String (i + 1) + ".wav");
            juce::String error;
            if (! file.existsAsFile())
                writeBufferToFile (file, signal, signal.getNumSamples(), 48000.0, sameAsEachFile(), error);
            paths.add (file.getFullPathName());
        }
        return paths;
    }();
    return files;
}

BatchSteps phoneChain()
{
    BatchSteps steps;
    steps.declip = true;
    for (int i = 0; i < (int) fx::eqPresets().size(); ++i)
        if (juce::String (fx::eqPresets()[(size_t) i].name) == "Phone call clean-up")
            steps.eqPreset = i;
    steps.lufs = -23.0;
    return steps;
}

/** Every benchmark here reports the same counters, as the CSV form that
    compare_batch.sh reads wants them. */
void setCounters (benchmark::State& state, double anonymousPeakMb, double secondsPerFile)
{
    state.counters["anon_peak_MB"] = anonymousPeakMb;
    state.counters["s_per_file"] = secondsPerFile;
}

/** One batch run into a fresh output folder; the count of files written. */
int runBatch (const juce::StringArray& files, const BatchSteps& steps)
{
    const auto out = benchFolder().getChildFile ("out");
    out.deleteRecursively();
    out.createDirectory();
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    int saved = 0;
    juce::StringArray problems;
    batchProcessWorker (files, formats, out, sameAsEachFile(), steps, saved, problems);
    return saved;
}

void BM_BatchEightFiles (benchmark::State& state)
{
    const auto& files = inputs();
    AnonymousPeak peak;
    for (auto _ : state)
        if (runBatch (files, phoneChain()) != fileCount)
            state.SkipWithError ("a file failed");
    setCounters (state, peak.peak.load(), 0.0);
}

void BM_SameChainFileByFile (benchmark::State& state)
{
    const auto& files = inputs();
    for (auto _ : state)
        for (const auto& file : files)
            if (runBatch ({ file }, phoneChain()) != 1)
                state.SkipWithError ("a file failed");
    setCounters (state, 0.0, 0.0);
}

void BM_BatchOneFile (benchmark::State& state)
{
    const auto& files = inputs();
    AnonymousPeak peak;
    for (auto _ : state)
        if (runBatch ({ files[0] }, phoneChain()) != 1)
            state.SkipWithError ("the file failed");
    setCounters (state, peak.peak.load(), 0.0);
}

void BM_BatchAllOffPerFile (benchmark::State& state)
{
    const auto& files = inputs();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
        if (runBatch (files, {}) != fileCount)
            state.SkipWithError ("a file failed");
    setCounters (state, 0.0, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 / fileCount);
}

BENCHMARK (BM_BatchOneFile)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_SameChainFileByFile)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_BatchEightFiles)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_BatchAllOffPerFile)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    inOwnTempFolder ("wavelot-bench-batch-temp", [&] { runBenchmarks (argc, argv); });
    benchFolder().deleteRecursively();
    return 0;
}
