// Import and export of one hour of 48 kHz stereo, and the time from Open to
// the waveform drawn (BM_WaveformWav: the import, the cue read the open job
// adds, the layout, and the min/max of every column of a full-HD view and
// of the overview bar over the whole file). The input files are made
// by bench/compare_fileio.sh in $WAVELOT_BENCH_DIR (in.wav, in.flac, in.mp3,
// in.m4a); run one benchmark per process (--benchmark_filter) so that each
// reports its own peak memory.
#include "document/AudioFileWriter.h"
#include "document/AudioImport.h"
#include "document/LayoutReader.h"
#include "document/WavCues.h"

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

/** The file imported as the editor's Open imports it, or null after the
    benchmark was marked skipped with the import's message. */
SampleStorePtr importOrSkip (benchmark::State& state, const juce::File& file)
{
    double rate = 0.0;
    int bits = 0;
    juce::String error;
    auto store = importAudioFile (file, formats(), 0.0, rate, bits, error);
    if (store == nullptr)
        state.SkipWithError (error.toRawUTF8());
    return store;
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
        auto store = importOrSkip (state, file);
        if (store == nullptr)
            return;

        // Deleting the store's files is not part of the import.
        state.PauseTiming();
        length = store->length;
        store.reset();
        state.ResumeTiming();
    }

    state.counters["seconds_of_audio"] = (double) length / 48000.0;
    state.counters["peak_MB"] = peakMegabytes();
}

// What the editor does from Open until the Edit View has drawn the whole file.
void openToWaveform (benchmark::State& state, const char* name)
{
    const auto file = benchFile (name);
    if (! file.existsAsFile())
    {
        state.SkipWithError ("input missing: run bench/compare_fileio.sh");
        return;
    }

    constexpr int columns = 1920;
    for (auto _ : state)
    {
        auto store = importOrSkip (state, file);
        if (store == nullptr)
            return;
        const auto cues = readWavCues (file, formats());
        benchmark::DoNotOptimize (cues.data());

        // The waveform lanes and the overview bar each ask the layout for one
        // min/max pair per column and channel.
        auto layout = makeLayout ({ { store, 0, store->length } });
        float sum = 0.0f;
        for (int view = 0; view < 2; ++view)
            for (int c = 0; c < store->numChannels; ++c)
                for (int x = 0; x < columns; ++x)
                {
                    float lo = 0.0f, hi = 0.0f;
                    layout->getMinMax (c, store->length * x / columns, store->length * (x + 1) / columns, lo, hi);
                    sum += hi - lo;
                }
        benchmark::DoNotOptimize (sum);

        // Deleting the store's files is not part of the open.
        state.PauseTiming();
        layout.reset();
        store.reset();
        state.ResumeTiming();
    }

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
static void BM_WaveformWav (benchmark::State& state) { openToWaveform (state, "in.wav"); }
static void BM_ImportFlac (benchmark::State& state) { importFile (state, "in.flac"); }
static void BM_ImportMp3 (benchmark::State& state) { importFile (state, "in.mp3"); }
static void BM_ImportM4a (benchmark::State& state) { importFile (state, "in.m4a"); }
static void BM_ExportWav24 (benchmark::State& state) { exportFile (state, 1, "out.wav"); }
static void BM_ExportFlac16 (benchmark::State& state) { exportFile (state, 9, "out.flac"); }
static void BM_ExportMp3At320 (benchmark::State& state) { exportFile (state, 3, "out.mp3"); }

BENCHMARK (BM_ImportWav)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_WaveformWav)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ImportFlac)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ImportMp3)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ImportM4a)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ExportWav24)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ExportFlac16)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_ExportMp3At320)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();

BENCHMARK_MAIN();
