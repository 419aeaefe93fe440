// In-place effects through the editor's runner, whole-buffer against block by block.
//
// Amplify (+6 dB), Normalize (-1 dBFS), the Graphic EQ (eight bands),
// Normalize to Loudness (-16 LUFS, -1 dBTP) and a plug-in's offline render (an
// in-process stand-in with a latency of 512 samples, through the renderer the
// plug-in effect's Apply uses) on WAVELOT_BENCH_MINUTES (default
// 10) of 48 kHz stereo speech-like audio in a headless main component, each
// through EffectCommands as the menu runs it: `/1` streams the range through
// the effect's block form (what the menu runs now), `/0` hands the effect's
// whole-buffer form a copy of the range (what it ran before). Counters: the
// time, the peak resident memory of the process (getrusage) and how far it
// rose above the resident memory with the document open. Run one benchmark per
// process (--benchmark_filter) for a clean peak; bench/compare_block_runner.sh
// does that beside sox and ffmpeg.
#include "app/MainCommands.h"
#include "app/MainComponent.h"
#include "bench/SpeechLikeSignal.h"
#include "document/StoreWriter.h"
#include "effects/BlockEffects.h"
#include "effects/EffectActions.h"
#include "effects/PluginBlockEffect.h"
#include "fx/GraphicEq.h"
#include "plugins/PluginHost.h"
#include "support/LookAheadPlugin.h"
#include "ui/CommandIds.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace
{
constexpr double rate = 48000.0;

juce::int64 benchLength()
{
    const auto* minutes = std::getenv ("WAVELOT_BENCH_MINUTES");
    return (juce::int64) (rate * 60.0 * (minutes != nullptr ? std::atof (minutes) : 10.0));
}

/** length samples of speech-like stereo: one minute of it, repeated. */
SampleStorePtr makeStore (juce::int64 length)
{
    const auto minute = makeSpeechLikeSignal (2, rate, 60.0);
    StoreWriter writer (2);
    for (juce::int64 done = 0; done < length;)
    {
        const int n = (int) std::min<juce::int64> (minute.getNumSamples(), length - done);
        writer.appendBuffer (minute, 0, n);
        done += n;
    }
    return writer.finish();
}

double peakResidentMb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

double residentMb()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / 1048576.0;
}

const std::array<float, 10> eqGains { -3, 2, -4, 3, -2, 4, -1, 2, 0, 0 };   // eight bands active

/** The effect as the runner gets it: its label, whole-buffer form and block form. */
EffectActions::Plan planFor (int effect)
{
    switch (effect)
    {
        case 0: return EffectActions::plan (CommandIds::amplify, { { "db", 6 } }, rate);
        case 1: return EffectActions::plan (CommandIds::normalize, { { "db", -1 }, { "link", 0 } }, rate);
        case 2:
        {
            EffectActions::Plan p;
            p.label = "Graphic EQ applied";
            p.process = [] (juce::AudioBuffer<float>& b, double sr, const EffectProgress&) { fx::graphicEq (b, sr, eqGains); return true; };
            p.blocks = BlockEffects::graphicEq (eqGains);
            return p;
        }
        case 3: return EffectActions::plan (CommandIds::normalizeToLoudness, { { "preset", 2 }, { "tp", -1 } }, rate);
        default:
        {
            auto plugin = std::make_shared<wavelot::test::LookAheadPlugin> (2, 512);
            juce::String error;
            PluginHost::prepareRender (*plugin, rate, error);
            EffectActions::Plan p;
            p.label = "Applied Look Ahead";
            p.process = [plugin] (juce::AudioBuffer<float>& b, double, const EffectProgress& progress)
            {
                juce::String renderError;
                return PluginHost::renderBlocks (*plugin, b, renderError, progress, {});
            };
            p.blocks = std::make_shared<PluginBlockEffect> (plugin, nullptr);
            return p;
        }
    }
}

void BM_Effect (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto length = benchLength();
    const auto store = makeStore (length);
    const bool blocks = state.range (1) != 0;

    for (auto _ : state)
    {
        MainComponent mc (true);
        mc.getDocument().loadStore (store, rate, 16, juce::File(), false);
        auto& effects = mc.getCommands().getEffects();
        auto plan = planFor ((int) state.range (0));

        const auto open = residentMb();
        const auto start = std::chrono::steady_clock::now();
        if (blocks)
            effects.runBlocks (plan.label, plan.blocks, nullptr, false);
        else
            effects.runProcessing (plan.label, plan.process, nullptr, false);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        if (mc.getDocument().getUndoNames().size() != 1)
            state.SkipWithError ("the effect did not apply");

        state.counters["seconds"] = seconds;
        state.counters["peak_MB"] = peakResidentMb();
        state.counters["above_document_MB"] = peakResidentMb() - open;
        state.counters["audio_minutes"] = (double) length / rate / 60.0;
    }
}
BENCHMARK (BM_Effect)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 } })->ArgNames ({ "effect", "blocks" })
    ->Iterations (1)->Unit (benchmark::kSecond);
} // namespace

BENCHMARK_MAIN();
