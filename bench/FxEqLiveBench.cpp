// One block of the live equalizer, as the audio thread runs it: 512 stereo samples through all
// ten bands, with a count of the allocations made inside the measured blocks (must be 0).
#include "fx/EqLive.h"
#include "fx/GraphicEq.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void __libc_free (void*);

namespace
{
std::atomic<long> allocationCount { 0 };
}

extern "C" void* malloc (size_t size)                { ++allocationCount; return __libc_malloc (size); }
extern "C" void* calloc (size_t count, size_t size)  { ++allocationCount; return __libc_calloc (count, size); }
extern "C" void* realloc (void* p, size_t size)      { ++allocationCount; return __libc_realloc (p, size); }
extern "C" void free (void* p)                       { __libc_free (p); }
void* operator new (std::size_t size)
{
    ++allocationCount;
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete (void* p) noexcept              { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }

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
        const long before = allocationCount.load();
        eq.process (block, 0, 512);
        allocations += allocationCount.load() - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = (double) allocations;
}
BENCHMARK (BM_EqLiveBlock512Stereo)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
