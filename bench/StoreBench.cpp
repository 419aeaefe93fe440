// Sample store throughput: writing an hour of 48 kHz stereo into the page
// cache, and the min/max of 1,920 screen columns over a three-hour store.
#include "bench/OwnTempFolder.h"
#include "document/StoreWriter.h"
#include "document/TempFolder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace
{
constexpr juce::int64 hourAt48k = 48000LL * 3600;

// The fixed seed gives every run the same samples, each between -1 and 1.
juce::AudioBuffer<float> noiseChunk (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (42);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

// The highest resident size so far, in kilobytes on Linux. It never falls, so a difference of two
// readings shows only growth past the earlier peak.
long peakRssKb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Appends the same chunk over and over, the last time cut to what is left: an hour is 172,800,000
// samples, so 2,636 whole chunks and then 47,104 samples.
std::shared_ptr<SampleStore> writeStore (juce::int64 length, int channels)
{
    const auto chunk = noiseChunk (channels, 65536);
    StoreWriter writer (channels);
    for (juce::int64 done = 0; done < length; done += 65536)
        writer.appendBuffer (chunk, 0, (int) std::min<juce::int64> (65536, length - done));
    return writer.finish();
}

void BM_WriteOneHourStereo (benchmark::State& state)
{
    const auto rssBefore = peakRssKb();
    for (auto _ : state)
    {
        auto store = writeStore (hourAt48k, 2);
        benchmark::DoNotOptimize (store);
        // Deleting the files (dropping their pages) is not part of writing.
        state.PauseTiming();
        // Left to the end of the loop body, the store would go after the timer resumes and its
        // deletion would be counted.
        store.reset();
        state.ResumeTiming();
    }
    // 172,800,000 samples x 2 channels x 4 bytes, about 1.38 GB an iteration.
    const double bytes = (double) hourAt48k * 2 * sizeof (float);
    state.counters["GB/s"] = benchmark::Counter (bytes * (double) state.iterations() / 1e9, benchmark::Counter::kIsRate);
    state.counters["peakRssGrowthMB"] = (double) (peakRssKb() - rssBefore) / 1024.0;
}
BENCHMARK (BM_WriteOneHourStereo)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

void BM_MinMax1920ColumnsThreeHours (benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the store is written once, before the timed loop.
    static auto store = writeStore (3 * hourAt48k, 1);
    // 518,400,000 / 1920 = 270,000 samples a column, with no remainder.
    const juce::int64 perColumn = store->length / 1920;
    for (auto _ : state)
    {
        float total = 0;
        for (int column = 0; column < 1920; ++column)
        {
            float mn, mx;
            store->getMinMax (0, column * perColumn, (column + 1) * perColumn, mn, mx);
            total += mx - mn;
        }
        benchmark::DoNotOptimize (total);
    }
}
BENCHMARK (BM_MinMax1920ColumnsThreeHours)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-store", [&] { runBenchmarks (argc, argv); });
}
