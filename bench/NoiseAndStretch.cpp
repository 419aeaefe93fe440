// One hour of 48 kHz stereo through noise reduction and the WSOLA stretch.
//
// The audio is the WAV file named by WAVELOT_BENCH_AUDIO (compare_stretch.sh
// makes one and times rubberband on the same file); without it, an hour of
// tone-burst "speech" over noise is generated in memory. Loading or making
// the audio is not timed.

#include "fx/NoiseReduction.h"
#include "fx/TimeStretch.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
constexpr int hourLength = 3600 * 48000;

juce::AudioBuffer<float> generatedHour()
{
    juce::AudioBuffer<float> buffer (2, hourLength);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);

        for (int i = 0; i < hourLength; ++i)
        {
            // 0.4 s bursts of a voiced sound whose pitch wanders, 0.3 s pauses.
            const auto inWord = (i % 33600) < 19200;
            const auto pitch = 140.0 + 30.0 * std::sin (i * 1.0e-5);
            double v = 0.0;

            if (inWord)
                for (int h = 1; h <= 5; ++h)
                    v += 0.2 / h * std::sin (juce::MathConstants<double>::twoPi * pitch * h * i / rate);

            x[i] = (float) v + 0.01f * (2.0f * random.nextFloat() - 1.0f);
        }
    }

    return buffer;
}

juce::AudioBuffer<float> loadFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        std::cerr << "Cannot read " << file.getFullPathName() << "\n";
        std::exit (1);
    }

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

const juce::AudioBuffer<float>& hour()
{
    static const juce::AudioBuffer<float> audio = []
    {
        if (const auto* path = std::getenv ("WAVELOT_BENCH_AUDIO"); path != nullptr && *path != 0)
            return loadFile (juce::File (path));

        return generatedHour();
    }();

    return audio;
}

void BM_NoiseReductionHour (benchmark::State& state)
{
    const auto& audio = hour();
    juce::AudioBuffer<float> noise (1, 48000);
    juce::Random random (2);

    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, 0.01f * (2.0f * random.nextFloat() - 1.0f));

    const auto profile = fx::captureNoiseProfile (noise, rate);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto work = audio;
        state.ResumeTiming();

        benchmark::DoNotOptimize (fx::reduceNoise (work, profile, 20.0f, 1.5f, nullptr));
    }
}

void BM_WsolaStretchHour (benchmark::State& state)
{
    const auto& audio = hour();
    const auto ratio = (double) state.range (0) / 100.0;
    juce::String error;

    for (auto _ : state)
    {
        auto result = fx::wsolaStretch (audio, rate, ratio, nullptr, error);
        benchmark::DoNotOptimize (result.getReadPointer (0));
    }

    state.SetLabel ("ratio " + std::to_string (ratio));
}
} // namespace

BENCHMARK (BM_NoiseReductionHour)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (BM_WsolaStretchHour)->Arg (80)->Arg (125)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
