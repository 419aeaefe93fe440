// Converts one hour of 48 kHz stereo noise with SincResampler, block by block
// as import and export do, discarding the output after every block.
#include "dsp/SincResampler.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
void convertOneHour (benchmark::State& state, double outputRate)
{
    constexpr double inputRate = 48000.0;
    constexpr int block = 32768;
    const juce::int64 total = (juce::int64) inputRate * 3600;

    // One block of noise from a fixed seed serves for the whole hour, so neither generating it nor
    // holding an hour of input affects the result.
    std::vector<std::vector<float>> input (2, std::vector<float> (block));
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (auto& ch : input)
        for (auto& s : ch)
            s = dist (rng);
    const float* pointers[] = { input[0].data(), input[1].data() };

    for (auto _ : state)
    {
        // A new resampler for each pass, since the last one has already been flushed and holds the
        // end of its input.
        SincResampler resampler (inputRate, outputRate, 2);
        std::vector<std::vector<float>> output;
        juce::int64 produced = 0;

        for (juce::int64 pos = 0; pos < total; pos += block)
        {
            // The hour isn't a whole number of blocks: after 5,273 full ones, the last append
            // takes the remaining 14,336 samples.
            resampler.append (pointers, (int) std::min<juce::int64> (block, total - pos));
            resampler.process (false, 0, output);
            produced += (juce::int64) output[0].size();
            // Clearing the channels keeps their capacity, so later blocks can reuse the memory and
            // the output never grows to an hour.
            for (auto& ch : output)
                ch.clear();
        }

        // The final call flushes the tail and passes the length expected for the whole hour, not
        // just for what is left.
        resampler.process (true, SincResampler::exportLength (total, inputRate, outputRate), output);
        produced += (juce::int64) output[0].size();
        benchmark::DoNotOptimize (produced);
    }

    // Seconds of audio converted per second of measured time: an hour done in 10 s reads as 360.
    state.counters["realtime_x"] = benchmark::Counter (3600.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

static void BM_Resample48kTo44k1 (benchmark::State& state) { convertOneHour (state, 44100.0); }
static void BM_Resample48kTo16k (benchmark::State& state) { convertOneHour (state, 16000.0); }

BENCHMARK (BM_Resample48kTo44k1)->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK (BM_Resample48kTo16k)->Unit (benchmark::kSecond)->Iterations (1);

BENCHMARK_MAIN();
