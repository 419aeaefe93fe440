// The effect runner against its parts, and the live preview chain.
//
// Amplify through the runner (EffectCommands::runProcessing on a headless main
// component, as the menu runs it) on WAVELOT_BENCH_MINUTES of 48 kHz stereo
// (default 60), beside the bare fx::amplify and the copy-and-store baseline
// (Layout::read of the range plus storeFromBuffer). Targets: runner minus bare
// amplify at most 1.2 x the baseline; the peak resident memory the run adds
// at most one copy of the range plus 100 MB (reported as counters).
//
// Reverse, which has no block form, on the same length: the job and its
// completion on the message thread, timed apart (the completion target: under
// 0.1 s at any length, as it only puts the job's store in place).
//
// One 512-sample stereo block at 48 kHz through PreviewSource -> transport ->
// BufferPlayer with EqLive set (target under 25 us, no allocation), and the
// same chain with no live effect against the transport alone (the preview's
// pass-through adds under 1 us).
#include "app/EffectsController.h"
#include "app/MainComponent.h"
#include "playback/PlaybackTransport.h"
#include "playback/BufferPlayer.h"
#include "playback/PreviewSource.h"
#include "document/StoreWriter.h"
#include "fx/BufferOps.h"
#include "fx/EqLive.h"
#include "support/AllocationWatch.h"
#include "ui/CommandIds.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

juce::int64 benchLength()
{
    const auto* minutes = std::getenv ("WAVELOT_BENCH_MINUTES");
    return (juce::int64) (rate * 60.0 * (minutes != nullptr ? std::atof (minutes) : 60.0));
}

/** A store of the given length, written block by block (a quiet noise). */
SampleStorePtr makeStore (juce::int64 length)
{
    StoreWriter writer (2);
    juce::AudioBuffer<float> block (2, 65536);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (c, i, 0.1f * (random.nextFloat() - 0.5f));
    for (juce::int64 done = 0; done < length; done += 65536)
        writer.appendBuffer (block, 0, (int) std::min<juce::int64> (65536, length - done));
    return writer.finish();
}

long peakResidentKb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_AmplifyRunnerAgainstItsParts (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto length = benchLength();
    const auto store = makeStore (length);
    const auto layout = makeLayout ({ { store, 0, length } });

    for (auto _ : state)
    {
        // The baseline: read the range once and store it.
        double baseline = 0.0, bare = 0.0;
        {
            juce::AudioBuffer<float> copy (2, (int) length);
            baseline = secondsOf ([&]
            {
                for (int c = 0; c < 2; ++c)
                    layout->read (c, 0, (int) length, copy.getWritePointer (c));
                benchmark::DoNotOptimize (storeFromBuffer (copy));
            });
            bare = secondsOf ([&] { fx::amplify (copy, 6.0f); });
        }

        MainComponent mc (true);
        mc.getDocument().loadStore (store, rate, 16, juce::File(), false);
        auto& effects = mc.getEffects();
        effects.rememberValue ("Amplify/db", 6.0);

        const auto before = peakResidentKb();
        const double runner = secondsOf ([&] { effects.runEffect (CommandIds::amplify, true); });
        const auto added = peakResidentKb() - before;

        state.counters["runner_s"] = runner;
        state.counters["bare_amplify_s"] = bare;
        state.counters["read_and_store_s"] = baseline;
        state.counters["overhead_over_baseline"] = (runner - bare) / baseline;
        state.counters["peak_added_MB"] = (double) added / 1024.0;
        state.counters["one_copy_MB"] = (double) length * 2 * 4 / 1048576.0;
    }
}
BENCHMARK (BM_AmplifyRunnerAgainstItsParts)->Iterations (1)->Unit (benchmark::kSecond);

/** Reverse (an effect without a block form) on the same length through the
    runner, its completion held as the progress window delivers it: the job
    (on the job's thread behind the window) and the completion, the part that
    runs on the message thread after the window has gone and keeps the window
    from repainting or taking a click for as long as it takes. */
void BM_ReverseCompletionOnTheMessageThread (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto length = benchLength();
    const auto store = makeStore (length);

    for (auto _ : state)
    {
        MainComponent mc (true);
        mc.getDocument().loadStore (store, rate, 16, juce::File(), false);

        std::vector<std::function<void()>> held;
        mc.getTasks().holdCompletion = [&held] (std::function<void()> completion) { held.push_back (std::move (completion)); };
        const double job = secondsOf ([&] { mc.getEffects().runEffect (CommandIds::reverse, true); });
        mc.getTasks().holdCompletion = nullptr;
        if (held.size() != 1)
        {
            state.SkipWithError ("Reverse did not run");
            return;
        }

        state.counters["job_s"] = job;
        state.counters["completion_s"] = secondsOf (held.front());
        state.counters["undo_steps"] = (double) mc.getDocument().getUndoNames().size();
    }
}
BENCHMARK (BM_ReverseCompletionOnTheMessageThread)->Iterations (1)->Unit (benchmark::kSecond);

/** The Edit View's playback chain over a minute of stereo, pulled as the device would. */
struct Chain
{
    Chain()
    {
        document.loadStore (makeStore ((juce::int64) rate * 60), rate, 16, juce::File(), false);
        transport.setSource (&player, 0, nullptr, rate);
        preview.prepareToPlay (512, rate);
        player.playRange (0, document.getLength(), true);
        transport.start();
    }

    ~Chain()
    {
        preview.setLive (nullptr);
        transport.stop();
        transport.setSource (nullptr);
    }

    AudioDocument document;
    BufferPlayer player { document };
    PlaybackTransport transport;
    PreviewSource preview { transport };
    juce::AudioBuffer<float> block { 2, 512 };
};

void pullBlocks (benchmark::State& state, juce::AudioSource& source, Chain& chain)
{
    long allocations = 0;
    for (auto _ : state)
    {
        juce::AudioSourceChannelInfo info (&chain.block, 0, 512);
        allocations += wavelot::test::allocationsDuring ([&] { source.getNextAudioBlock (info); });
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = (double) allocations;
}

void BM_PreviewChainWithEqLive (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Chain chain;
    EqLive eq;
    eq.setGains ({ -12, -9, -4, -1, 0.5f, 1, 3, 3, 2, -3 });
    chain.preview.setLive (&eq);
    pullBlocks (state, chain.preview, chain);
}
BENCHMARK (BM_PreviewChainWithEqLive)->Unit (benchmark::kMicrosecond);

void BM_PreviewChainPassThrough (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Chain chain;
    pullBlocks (state, chain.preview, chain);
}
BENCHMARK (BM_PreviewChainPassThrough)->Unit (benchmark::kMicrosecond);

void BM_TransportAlone (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Chain chain;
    pullBlocks (state, chain.transport, chain);
}
BENCHMARK (BM_TransportAlone)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
