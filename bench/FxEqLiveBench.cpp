// One block of the live equalizer, as the audio thread runs it: 512 stereo samples through all
// ten bands, with a count of the allocations made inside the measured blocks (must be 0).
#include "fx/EqLive.h"
#include "fx/GraphicEq.h"
#include "support/AllocationWatch.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_EqLiveBlock512Stereo (benchmark::State& state)
{
    EqLive eq;
    eq.prepare (48000.0);
    // Every band active, as a worst case.
    eq.setGains ({ -12, -9, -4, -1, 0.5f, 1, 3, 3, 2, -3 });

    juce::AudioBuffer<float> block (2, 512);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            block.setSample (c, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));

    long allocations = 0;
    int n = 0;
    for (auto _ : state)
    {
        // Hand over new gains now and then, so the coefficient update on the audio thread is
        // measured too.
        if (++n % 64 == 0)
        {
            state.PauseTiming();
            eq.setGains ({ -12, -9, -4, -1, (n % 128 == 0) ? 0.5f : 1.0f, 1, 3, 3, 2, -3 });
            state.ResumeTiming();
        }
        allocations += wavelot::test::allocationsDuring ([&] { eq.process (block, 0, 512); });
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = (double) allocations;
}
BENCHMARK (BM_EqLiveBlock512Stereo)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
