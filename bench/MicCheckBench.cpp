// The Mic Check's two costs: the analysis, which runs on the message thread
// when the reading ends (3 s of room and 14 s of reading, 48 kHz stereo), and
// one block of its capture as the audio thread runs it (512 stereo samples
// while capturing, allocations counted: must be 0).
#include "bench/SpeechLikeSignal.h"
#include "recording/MicCheckPanel.h"
#include "support/AllocationWatch.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;

void BM_AnalyseMicCheck (benchmark::State& state)
{
    // The panel hands over the room less its first 0.3 s.
    juce::AudioBuffer<float> room (2, (int) (2.7 * rate));
    juce::Random random (2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < room.getNumSamples(); ++i)
            room.setSample (c, i, 0.001f * (2.0f * random.nextFloat() - 1.0f)
                                      + 0.005f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * i / rate));
    // The panel hands over the reading less its first 0.2 s.
    const auto reading = makeSpeechLikeSignal (2, rate, 13.8);

    for (auto _ : state)
    {
        auto result = analyseMicCheck (room, reading, rate, { "In 1", "In 2" });
        benchmark::DoNotOptimize (result);
    }
}
BENCHMARK (BM_AnalyseMicCheck)->Unit (benchmark::kMillisecond);

void BM_MicCheckCaptureBlock512Stereo (benchmark::State& state)
{
    MicCheckPanel::Capture capture;
    capture.leftChannel = 0;
    capture.rightChannel = 1;
    capture.capturing = true;

    const auto signal = makeSpeechLikeSignal (2, rate, 0.1);
    const float* inputs[] = { signal.getReadPointer (0), signal.getReadPointer (1) };
    juce::AudioBuffer<float> output (2, 512);
    float* outputs[] = { output.getWritePointer (0), output.getWritePointer (1) };

    long allocations = 0;
    int n = 0;
    for (auto _ : state)
    {
        // The message thread drains the ring now and then, as its timer does.
        if (++n % 256 == 0)
            capture.ring.reset();
        allocations += wavelot::test::allocationsDuring ([&]
        {
            capture.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, 512, {});
        });
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = (double) allocations;
}
BENCHMARK (BM_MicCheckCaptureBlock512Stereo)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
