// Loudness Statistics as the menu runs it: a file imported into the document's
// store, then measured block by block from the store files on the job
// (BlockRunner::measureLoudness), with the time of the measurement and the
// peak resident memory of the whole process (import included).
//
//   WAVELOT_BENCH_FILE=hour.wav bench_LoudnessStatisticsBench
//
// bench/compare_loudness_statistics.sh runs it beside
// `ffmpeg -af ebur128=peak=true` on the same file.
#include "document/AudioImport.h"
#include "effects/BlockRunner.h"
#include "fx/Loudness.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

namespace
{
double peakResidentMb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

void BM_LoudnessStatistics (benchmark::State& state)
{
    const auto* path = std::getenv ("WAVELOT_BENCH_FILE");
    if (path == nullptr)
    {
        state.SkipWithError ("set WAVELOT_BENCH_FILE to a WAV file");
        return;
    }

    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    double rate = 0.0;
    int bits = 0;
    juce::String error;
    const auto store = importAudioFile (juce::File (juce::String::fromUTF8 (path)), formats, 0.0, rate, bits, error);
    if (store == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    const BlockRange range { makeLayout ({ { store, 0, store->length } }), 0, store->length, 3, rate };
    for (auto _ : state)
    {
        fx::Loudness result;
        const auto start = std::chrono::steady_clock::now();
        if (! BlockRunner::measureLoudness (range, result, [] (float) { return true; }))
            state.SkipWithError ("the measurement stopped");
        state.counters["seconds"] = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.counters["integrated"] = result.integratedLufs;
        state.counters["true_peak"] = result.truePeakDbtp;
    }
    state.counters["peak_MB"] = peakResidentMb();
}
BENCHMARK (BM_LoudnessStatistics)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
