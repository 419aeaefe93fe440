// One hour of 48 kHz stereo through noise reduction and the WSOLA stretch.
//
// The audio is the WAV file named by WAVELOT_BENCH_AUDIO (compare_stretch.sh
// makes one and times sox's tempo effect on the same file); without it, an
// hour of tone-burst "speech" over noise is generated in memory. Loading or
// making the audio is not timed.
//
//   bench_NoiseAndStretch --quality ORIGINAL RATIO [OTHER ...]
//       stretches the file ORIGINAL by RATIO (the new length over the old) and
//       prints one line: our CPU time and the log-spectral distances of our
//       result from the original (bench/SpectralDistance.h) on the mapped
//       times and with each frame aligned within 10 ms, then the same two of
//       each OTHER file, the same original stretched by another tool.

#include "bench/RunBenchmarks.h"
#include "bench/SpectralDistance.h"
#include "fx/NoiseReduction.h"
#include "fx/TimeStretch.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

int measureQuality (int count, char** args)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (juce::String (args[0]))));
    if (reader == nullptr)
    {
        std::fprintf (stderr, "cannot read %s\n", args[0]);
        return 1;
    }
    const auto sampleRate = reader->sampleRate;
    const auto original = loadFile (juce::File (juce::String (args[0])));
    const double ratio = std::atof (args[1]);

    juce::String error;
    const auto started = std::clock();
    const auto ours = fx::wsolaStretch (original, sampleRate, ratio, nullptr, error);
    const double seconds = (double) (std::clock() - started) / CLOCKS_PER_SEC;
    std::printf ("ours_cpu_s=%.4f ours=%.3f ours_aligned=%.3f", seconds, bench::logSpectralDistance (original, ours, sampleRate),
                 bench::logSpectralDistance (original, ours, sampleRate, 10.0));

    for (int i = 2; i < count; ++i)
    {
        const auto other = loadFile (juce::File (juce::String (args[i])));
        std::printf (" other%d=%.3f other%d_aligned=%.3f", i - 1, bench::logSpectralDistance (original, other, sampleRate),
                     i - 1, bench::logSpectralDistance (original, other, sampleRate, 10.0));
    }
    std::printf ("\n");
    return 0;
}
} // namespace

BENCHMARK (BM_NoiseReductionHour)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (BM_WsolaStretchHour)->Arg (80)->Arg (125)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

int main (int argc, char** argv)
{
    if (argc >= 4 && std::strcmp (argv[1], "--quality") == 0)
        return measureQuality (argc - 2, argv + 2);

    return runBenchmarks (argc, argv);
}
