// Import and export of one hour of 48 kHz stereo. The input files are made
// by bench/compare_fileio.sh in $WAVELOT_BENCH_DIR (in.wav, in.flac, in.mp3,
// in.m4a); run one benchmark per process (--benchmark_filter) so that each
// reports its own peak memory.
#include "document/AudioFileWriter.h"
#include "document/AudioImport.h"
#include "document/LayoutReader.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace
{
juce::File benchFile (const char* name)
{
    const char* dir = std::getenv ("WAVELOT_BENCH_DIR");
    return dir != nullptr ? juce::File (juce::String::fromUTF8 (dir)).getChildFile (name) : juce::File();
}

double peakMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        registerAudioFileFormats (manager);
    return manager;
}

void importFile (benchmark::State& state, const char* name)
{
    const auto file = benchFile (name);
    if (! file.existsAsFile())
    {
        state.SkipWithError ("input missing: run bench/compare_fileio.sh");
        return;
    }

    juce::int64 length = 0;
    for (auto _ : state)
    {
        double rate = 0.0;
        int bits = 0;
        juce::String error;
        auto store = importAudioFile (file, formats(), 0.0, rate, bits, error);
        if (store == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        // Deleting the store's files is not part of the import.
        state.PauseTiming();
        length = store->length;
        store.reset();
        state.ResumeTiming();
    }

    state.counters["seconds_of_audio"] = (double) length / 48000.0;
    state.counters["peak_MB"] = peakMegabytes();
}

void exportFile (benchmark::State& state, size_t preset, const char* name)
{
    const auto input = benchFile ("in.wav");
    if (! input.existsAsFile())
    {
        state.SkipWithError ("input missing: run bench/compare_fileio.sh");
        return;
    }

    double rate = 0.0;
    int bits = 0;
    juce::String error;
    const auto store = importAudioFile (input, formats(), 0.0, rate, bits, error);
    if (store == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    // The editor's export reads its layout with pread, not through the store's
    // mapping, so the peak below is what an export adds to the open document.
    const auto layout = makeLayout ({ { store, 0, store->length } });

    for (auto _ : state)
    {
        const auto source = sequentialSource (layout);
        if (! writeAudioFile (benchFile (name), store->numChannels, store->length, source, rate,
                              exportPresets()[preset], error))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
    }

    state.counters["peak_MB"] = peakMegabytes();
}
} // namespace

static void BM_ImportWav (benchmark::State& state) { importFile (state, "in.wav"); }
static void BM_ImportFlac (benchmark::State& state) { importFile (state, "in.flac"); }
static void BM_ImportMp3 (benchmark::State& state) { importFile (state, "in.mp3"); }
static void BM_ImportM4a (benchmark::State& state) { importFile (state, "in.m4a"); }
static void BM_ExportWav24 (benchmark::State& state) { exportFile (state, 1, "out.wav"); }
static void BM_ExportFlac16 (benchmark::State& state) { exportFile (state, 9, "out.flac"); }
static void BM_ExportMp3At320 (benchmark::State& state) { exportFile (state, 3, "out.mp3"); }

BENCHMARK (BM_ImportWav)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ImportFlac)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ImportMp3)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ImportM4a)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ExportWav24)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ExportFlac16)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ExportMp3At320)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();

BENCHMARK_MAIN();
