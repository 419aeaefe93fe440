// All of Clean Up Speech (effect 219, "Natural", then studio voice to -16
// LUFS) on one hour of 44.1 kHz stereo speech-like audio, through a stand-in
// deep-filter that copies its input to its output: the whole process, the
// time of each stage (read from where the progress crosses 0.8), and the
// anonymous memory it adds above the buffer. WAVELOT_BENCH_MINUTES changes
// the length.
#include "bench/AnonymousPeak.h"
#include "bench/OwnTempFolder.h"
#include "bench/SpeechLikeSignal.h"
#include "bench/StandInDeepFilter.h"
#include "effects/CleanUpSpeechEffect.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_CleanUpSpeechEffectOneHour (benchmark::State& state)
{
    const auto helpers = useStandInDeepFilter ("wavelot-bench-helpers-219");

    const auto* minutesText = std::getenv ("WAVELOT_BENCH_MINUTES");
    const double minutes = minutesText != nullptr ? juce::jmax (0.1, std::atof (minutesText)) : 60.0;
    const double rate = 44100.0;
    auto buffer = makeSpeechLikeSignal (2, rate, minutes * 60.0);
    const double before = anonymousMegabytes();
    AnonymousPeak peak;

    double cleanUpSeconds = 0.0, studioSeconds = 0.0;
    for (auto _ : state)
    {
        auto run = CleanUpSpeechEffect::plan ({ { "amount", 0 }, { "tone", 0 } }, true);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        double split = 0.0;
        const bool ok = run.plan.process (buffer, rate, [&] (float f)
        {
            if (split == 0.0 && f >= 0.8f)
                split = juce::Time::getMillisecondCounterHiRes();
            return true;
        });
        const auto end = juce::Time::getMillisecondCounterHiRes();
        if (! ok)
            state.SkipWithError (run.error->toRawUTF8());
        cleanUpSeconds = (split - start) / 1000.0;
        studioSeconds = (end - split) / 1000.0;
    }
    helpers.deleteRecursively();
    state.counters["clean_up_s"] = cleanUpSeconds;
    state.counters["studio_voice_s"] = studioSeconds;
    state.counters["anon_above_buffer_MB"] = peak.peak - before;
}
BENCHMARK (BM_CleanUpSpeechEffectOneHour)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-cleanup-219", [&] { runBenchmarks (argc, argv); });
}
