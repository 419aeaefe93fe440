// Loudness measurement and normalisation over one hour of 48 kHz stereo.
//
//   bench_FxLoudnessBench                 runs the benchmarks
//   bench_FxLoudnessBench --measure FILE  reads FILE and prints one line with the load time, the
//                                         measurement time and the readings (used by
//                                         compare_loudness.sh)
#include "fx/Loudness.h"
#include "bench/SpeechLikeSignal.h"
#include "bench/RunBenchmarks.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
constexpr double rate = 48000.0;

const juce::AudioBuffer<float>& oneHour()
{
    static const auto buffer = makeSpeechLikeSignal (2, rate, 3600.0);
    return buffer;
}

void BM_MeasureLoudnessOneHour (benchmark::State& state)
{
    const auto& audio = oneHour();
    fx::Loudness result;
    for (auto _ : state)
        benchmark::DoNotOptimize (result = fx::measureLoudness (audio, rate));
    state.counters["integratedLufs"] = result.integratedLufs;
    state.counters["rangeLu"] = result.loudnessRangeLu;
    state.counters["truePeakDbtp"] = result.truePeakDbtp;
}
BENCHMARK (BM_MeasureLoudnessOneHour)->Unit (benchmark::kSecond)->Iterations (2);

void BM_TruePeakOneHour (benchmark::State& state)
{
    const auto& audio = oneHour();
    for (auto _ : state)
        benchmark::DoNotOptimize (fx::measureTruePeak (audio));
}
BENCHMARK (BM_TruePeakOneHour)->Unit (benchmark::kSecond)->Iterations (2);

void BM_NormalizeLoudnessOneHour (benchmark::State& state)
{
    const auto& audio = oneHour();
    juce::AudioBuffer<float> work;
    fx::Loudness result;
    for (auto _ : state)
    {
        state.PauseTiming();
        work.makeCopyOf (audio);
        state.ResumeTiming();
        benchmark::DoNotOptimize (result = fx::normalizeLoudness (work, rate, (double) state.range (0), -1.0));
    }
    state.counters["integratedLufs"] = result.integratedLufs;
    state.counters["truePeakDbtp"] = result.truePeakDbtp;
}
// -23 LUFS needs gain only; -10 LUFS under -1 dBTP also needs the limiter passes.
BENCHMARK (BM_NormalizeLoudnessOneHour)->Arg (-23)->Arg (-10)->Unit (benchmark::kSecond)->Iterations (1);

int measureFile (const char* path)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (juce::String (path))));
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        std::fprintf (stderr, "cannot read %s\n", path);
        return 1;
    }
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    const auto loaded = Clock::now();

    const auto result = fx::measureLoudness (audio, reader->sampleRate);
    const auto measured = Clock::now();

    std::printf ("load_s=%.3f measure_s=%.3f integrated=%.3f lra=%.3f truepeak=%.3f\n",
                 std::chrono::duration<double> (loaded - start).count(),
                 std::chrono::duration<double> (measured - loaded).count(),
                 result.integratedLufs, result.loudnessRangeLu, result.truePeakDbtp);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], "--measure") == 0)
        return measureFile (argv[2]);

    return runBenchmarks (argc, argv);
}
