// Clean Up Speech's round trip on one hour of 44.1 kHz stereo: the buffer out
// as a 48 kHz float WAV, a stand-in deep-filter that copies its input to its
// output, and the result read back at 44.1 kHz. bench/compare_cleanup.sh runs
// the same trip through sox and cp. Reports the peak memory, how far it rose
// above what the program held with the buffer made, and how far its own
// (anonymous) memory rose.
#include "bench/AnonymousPeak.h"
#include "bench/OwnTempFolder.h"
#include "bench/StandInDeepFilter.h"
#include "autoedit/SpeechCleanUp.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>


namespace
{
double peakMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

void BM_CleanUpRoundTripOneHour (benchmark::State& state)
{
    const auto helpers = useStandInDeepFilter ("wavelot-bench-helpers");

    const double rate = 44100.0;
    const int length = (int) (rate * 3600);
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (9);
    for (int c = 0; c < 2; ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < length; ++i)
            x[i] = (random.nextFloat() - 0.5f) * 0.5f;
    }
    const double before = peakMegabytes();
    const double anonymousBefore = anonymousMegabytes();
    AnonymousPeak anonymous;

    for (auto _ : state)
    {
        juce::String error;
        if (! autoedit::cleanUpSpeech (buffer, rate, 18.0f, error))
            state.SkipWithError (error.toRawUTF8());
    }
    helpers.deleteRecursively();
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["above_buffer_MB"] = peakMegabytes() - before;
    state.counters["anon_above_buffer_MB"] = anonymous.peak - anonymousBefore;
}
BENCHMARK (BM_CleanUpRoundTripOneHour)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    return inOwnTempFolder ("wavelot-bench-cleanup", [&] { runBenchmarks (argc, argv); });
}
