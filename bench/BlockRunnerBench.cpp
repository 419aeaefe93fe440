// In-place effects through the editor's runner, whole-buffer against block by block.
//
// Amplify (+6 dB), Normalize (-1 dBFS), the Graphic EQ (eight bands),
// Normalize to Loudness (-16 LUFS, -1 dBTP), Noise Reduction (12 dB, with a
// profile of the first two seconds), DeClip (of the audio clipped flat at
// a quarter of full scale), Stretch to 80 % and 125 % and a plug-in's offline
// render (an in-process stand-in with a latency of 512 samples, through the
// renderer the plug-in effect's Apply uses), Clean Up Speech's studio-voice
// chain (-16 LUFS, as the menu runs it without deep-filter) and a batch chain
// (DeClip, EQ "Phone call clean-up", studio voice to -16 LUFS; `/0` through
// BatchSteps::apply on the range read whole, `/1` through applyInBlocks) on
// WAVELOT_BENCH_MINUTES (default
// 10) of 48 kHz stereo speech-like audio in a headless main component, each
// through EffectCommands as the menu runs it: `/1` streams the range through
// the effect's block form (what the menu runs now), `/0` hands the effect's
// whole-buffer form a copy of the range (what it ran before; for Stretch, the
// range read whole, stretched whole and written to a store). Counters: the
// time, the peak resident memory of the process (getrusage) and how far it
// rose above the resident memory with the document open. Run one benchmark per
// process (--benchmark_filter) for a clean peak; bench/compare_block_runner.sh
// does that beside sox and ffmpeg.
#include "app/EffectsController.h"
#include "app/MainComponent.h"
#include "bench/SpeechLikeSignal.h"
#include "document/StoreWriter.h"
#include "effects/BatchSteps.h"
#include "effects/BlockEffects.h"
#include "effects/CleanUpSpeechEffect.h"
#include "effects/EffectActions.h"
#include "effects/PluginBlockEffect.h"
#include "fx/GraphicEq.h"
#include "fx/NoiseReduction.h"
#include "fx/TimeStretch.h"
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

/** length samples of speech-like stereo: one minute of it, repeated, and
    clipped flat at clipAt when that is above 0. */
SampleStorePtr makeStore (juce::int64 length, float clipAt)
{
    auto minute = makeSpeechLikeSignal (2, rate, 60.0);
    if (clipAt > 0.0f)
        for (int c = 0; c < minute.getNumChannels(); ++c)
            juce::FloatVectorOperations::clip (minute.getWritePointer (c), minute.getReadPointer (c), -clipAt, clipAt,
                                               minute.getNumSamples());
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

enum { noiseReduction = 4, deClip = 5, stretchShorter = 6, stretchLonger = 7, pluginRender = 8, studioVoice = 9, batchChain = 10 };

/** The batch chain over the whole document, as Batch Process runs it on a file: streamed
    from the stores, or on the range read whole; the result replaces the range. */
void runBatchChain (AudioDocument& doc, bool blocks)
{
    BatchSteps steps;
    steps.declip = true;
    steps.eqPreset = 0;
    steps.studioVoice = true;
    steps.lufs = -16.0;
    juce::String error;
    if (blocks)
    {
        auto layout = doc.getLayout();
        juce::int64 start = 0;
        if (! BatchSteps::applyInBlocks (layout, start, doc.getLength(), rate, steps, error))
            return;
        doc.replaceRange (0, doc.getLength(), layout->slice (start, start + doc.getLength()), "Batch");
        return;
    }

    auto buffer = doc.readRange (0, doc.getLength());
    if (! BatchSteps::apply (buffer, rate, steps, error))
        return;
    const auto store = storeFromBuffer (buffer);
    doc.replaceRange (0, doc.getLength(), { { store, 0, store->length } }, "Batch");
}

/** Stretch as the job ran it before it streamed: the range read whole, the
    whole-buffer stretch, and the result written to a store. */
void stretchWhole (AudioDocument& doc, double ratio, const juce::String& label)
{
    const auto buffer = doc.readRange (0, doc.getLength());
    juce::String error;
    const auto out = fx::stretchAndPitch (buffer, doc.getSampleRate(), ratio, 0.0, nullptr, error);
    const auto store = storeFromBuffer (out);
    doc.replaceRange (0, doc.getLength(), { { store, 0, store->length } }, label);
}

/** The noise profile of the store's first two seconds, as the menu's capture takes it. */
fx::NoiseProfile firstSeconds (const SampleStore& store)
{
    juce::AudioBuffer<float> noise (store.numChannels, (int) std::min<juce::int64> (store.length, (juce::int64) (2 * rate)));
    for (int c = 0; c < noise.getNumChannels(); ++c)
        store.read (c, 0, noise.getNumSamples(), noise.getWritePointer (c));
    return fx::captureNoiseProfile (noise, rate);
}

/** The effect as the runner gets it: its label, whole-buffer form and block form. */
EffectActions::Plan planFor (int effect, const SampleStore& store)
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
        case noiseReduction:
            return EffectActions::plan (CommandIds::noiseReduction, { { "db", 12 }, { "sens", 2 } }, rate, firstSeconds (store));
        case pluginRender:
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
        case studioVoice: return CleanUpSpeechEffect::plan ({ { "tone", 0 } }, false).plan;
        default: return EffectActions::plan (CommandIds::deClip, {}, rate);
    }
}

void BM_Effect (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto length = benchLength();
    const auto effect = (int) state.range (0);
    const auto store = makeStore (length, effect == deClip || effect == batchChain ? 0.25f : 0.0f);
    const bool blocks = state.range (1) != 0;

    for (auto _ : state)
    {
        MainComponent mc (true);
        mc.getDocument().loadStore (store, rate, 16, juce::File(), false);
        auto& effects = mc.getEffects().getEffects();
        const auto open = residentMb();
        const auto start = std::chrono::steady_clock::now();
        if (effect == batchChain)
            runBatchChain (mc.getDocument(), blocks);
        else if (effect == stretchShorter || effect == stretchLonger)
        {
            const auto ratio = effect == stretchShorter ? 0.8 : 1.25;
            if (blocks)
                effects.runStretch (ratio, 0.0);
            else
                stretchWhole (mc.getDocument(), ratio, "Stretched");
        }
        else if (auto plan = planFor (effect, *store); blocks)
            effects.runBlocks (plan.label, plan.label, plan.blocks, nullptr, false);
        else
            effects.runProcessing (plan.label, plan.label, plan.process, nullptr, false);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        if (mc.getDocument().getUndoNames().size() != 1)
            state.SkipWithError ("the effect did not apply");

        state.counters["seconds"] = seconds;
        state.counters["peak_MB"] = peakResidentMb();
        state.counters["above_document_MB"] = peakResidentMb() - open;
        state.counters["audio_minutes"] = (double) length / rate / 60.0;
    }
}
BENCHMARK (BM_Effect)->ArgsProduct ({ { 0, 1, 2, 3, noiseReduction, deClip, stretchShorter, stretchLonger, pluginRender,
                                         studioVoice, batchChain }, { 0, 1 } })
    ->ArgNames ({ "effect", "blocks" })
    ->Iterations (1)->Unit (benchmark::kSecond);
} // namespace

BENCHMARK_MAIN();
