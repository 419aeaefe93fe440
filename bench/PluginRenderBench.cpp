// One hour of 48 kHz stereo through our own VST3 test plug-in (WavelotTestGain
// at -6 dB) with PluginHost::renderThrough, at latency 0 and 512, beside
// fx::amplify at -6 dB on the same buffer. Target: at most 4x amplify's time.
#include "fx/BufferOps.h"
#include "plugins/PluginHost.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
// Frames per channel: 48,000 * 3,600 = 172,800,000, which still fits the int that buffer sizes and
// the loops here use.
constexpr int hour = (int) (rate * 3600.0);

// Built on the first call and kept until the program ends. Callers copy the buffer before they
// process it, so every run of either benchmark starts from the same samples.
juce::AudioBuffer<float>& hourOfAudio()
{
    static juce::AudioBuffer<float> audio = []
    {
        juce::AudioBuffer<float> a (2, hour);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < hour; ++i)
                a.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
        return a;
    }();
    return audio;
}

// Gives null when the bundle holds no plug-in or the instance can't be made. The error text is
// dropped here, so the caller only has null to go by.
std::unique_ptr<juce::AudioPluginInstance> loadTestGain (PluginHost& host, int latencyChoice)
{
    juce::OwnedArray<juce::PluginDescription> found;
    host.getFormatManager().getFormat (0)->findAllTypesForFile (found, juce::File (WAVELOT_TEST_GAIN_BUNDLE).getFullPathName());
    if (found.isEmpty())
        return {};

    juce::String error;
    auto plugin = host.createInstance (*found[0], rate, 1024, error);
    if (plugin == nullptr)
        return {};

    // Parameters are found by their names, so renaming one in the plug-in would leave it unset
    // without any error. Values are normalised to 0..1: the gain becomes 0.75, and latency choice
    // 2 of 0..3 becomes 0.667.
    for (auto* p : plugin->getParameters())
    {
        if (p->getName (64) == "Gain")
            p->setValue (54.0f / 72.0f); // -6 dB
        if (p->getName (64) == "Latency")
            p->setValue ((float) latencyChoice / 3.0f);
    }
    return plugin;
}

void BM_RenderThroughTestGain (benchmark::State& state)
{
    PluginHost host;
    auto plugin = loadTestGain (host, (int) state.range (0));
    if (plugin == nullptr)
    {
        state.SkipWithError ("WavelotTestGain could not be loaded");
        return;
    }

    for (auto _ : state)
    {
        // The render overwrites its buffer, so each pass gets a fresh copy, made while the clock
        // is stopped: copying about 1.4 GB would otherwise be counted as plug-in time.
        state.PauseTiming();
        auto audio = hourOfAudio();
        state.ResumeTiming();

        juce::String error;
        if (! PluginHost::renderThrough (*plugin, audio, rate, error, [] (float) { return true; }))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    // Read from the plug-in after the runs, so the report shows the latency really in force rather
    // than the choice asked for.
    state.counters["latency"] = plugin->getLatencySamples();
}

void BM_AmplifySameBuffer (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto audio = hourOfAudio();
        state.ResumeTiming();

        fx::amplify (audio, -6.0f);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
}
} // namespace

// Latency choice 0 is 0 samples, 2 is 512.
BENCHMARK (BM_RenderThroughTestGain)->Arg (0)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_AmplifySameBuffer)->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    // The plug-in is made, prepared and released on the message thread.
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
