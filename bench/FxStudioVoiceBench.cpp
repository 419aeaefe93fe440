// The studio-voice chain over one hour of 48 kHz stereo speech-like audio.
#include "fx/StudioVoice.h"
#include "bench/SpeechLikeSignal.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_StudioVoiceOneHour (benchmark::State& state)
{
    const double rate = 48000.0;
    const auto audio = makeSpeechLikeSignal (2, rate, 3600.0);
    juce::AudioBuffer<float> work;
    fx::StudioVoiceReport report;
    for (auto _ : state)
    {
        state.PauseTiming();
        work.makeCopyOf (audio);
        state.ResumeTiming();
        benchmark::DoNotOptimize (report = fx::studioVoice (work, rate, -16.0));
    }
    state.counters["finalLufs"] = report.finalLufs;
    state.counters["spectrumValid"] = report.spectrumValid ? 1 : 0;
}
BENCHMARK (BM_StudioVoiceOneHour)->Unit (benchmark::kSecond)->Iterations (1);
} // namespace

BENCHMARK_MAIN();
