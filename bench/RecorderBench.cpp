// The recorder: one device callback of 512 samples at 48 kHz while
// recording (target under 5 us, no allocation), one timer tick's drain of 8
// inputs into 4 stereo takes (target under 1 ms), and a 3-hour stereo take
// fed faster than real time, whose memory grows only by the store summary.
#include "bench/OwnTempFolder.h"
#include "recording/Recorder.h"
#include "support/AllocationWatch.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace
{
/** Just enough of a device for the recorder to take its settings from. */
class BenchDevice : public juce::AudioIODevice
{
public:
    explicit BenchDevice (int inputCount) : juce::AudioIODevice ("Bench", "Bench"), inputs (inputCount) {}

    juce::StringArray getOutputChannelNames() override       { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override        { juce::StringArray s; for (int i = 0; i < inputs; ++i) s.add (juce::String (i)); return s; }
    juce::Array<double> getAvailableSampleRates() override   { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override      { return { 512 }; }
    int getDefaultBufferSize() override                      { return 512; }
    // An empty string is JUCE's sign that opening succeeded.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override                                    {}
    bool isOpen() override                                   { return true; }
    void start (juce::AudioIODeviceCallback*) override       {}
    void stop() override                                     {}
    bool isPlaying() override                                { return true; }
    juce::String getLastError() override                     { return {}; }
    int getCurrentBufferSizeSamples() override               { return 512; }
    double getCurrentSampleRate() override                   { return 48000.0; }
    int getCurrentBitDepth() override                        { return 32; }
    // A bit mask: 3 sets bits 0 and 1, the two channels named above.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    // Sets one bit for each input from 0 up, so 8 inputs give the mask 255.
    juce::BigInteger getActiveInputChannels() const override  { juce::BigInteger b; b.setRange (0, inputs, true); return b; }
    int getOutputLatencyInSamples() override                 { return 0; }
    int getInputLatencyInSamples() override                  { return 0; }

private:
    int inputs;
};

// A recorder wired to the bench device, with one block of input that is played over and over. The
// device is declared before the recorder, so it is destroyed after it and outlives the recorder
// that was given its address.
struct Rig
{
    // The recorder is told about the device here, before a benchmark can start a take or send a
    // block. The noise lies within -0.5..0.5 and is the same in each run because the seed is
    // fixed.
    explicit Rig (int inputs) : device (inputs), in (inputs, 512), out (2, 512)
    {
        juce::Random random (7);
        for (int c = 0; c < inputs; ++c)
            for (int i = 0; i < 512; ++i)
                in.setSample (c, i, random.nextFloat() - 0.5f);
        recorder.audioDeviceAboutToStart (&device);
    }

    // Stands in for one device callback: 512 samples of all the rig's inputs, with two output
    // channels. Nothing is drained here, so callers must call writePending often enough to keep
    // the ring from filling.
    void block()
    {
        recorder.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), in.getNumChannels(),
                                                   out.getArrayOfWritePointers(), 2, 512, {});
    }

    BenchDevice device;
    Recorder recorder;
    juce::AudioBuffer<float> in, out;
};

// The highest resident size the process has reached so far, in kilobytes on Linux. It never falls,
// so a difference between two readings shows only growth beyond the earlier peak.
long peakRssKb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Records a single stereo take whether the device has 2 or 8 inputs, so the two runs differ only
// in the channels handed to the callback.
void BM_RecorderCallback512 (benchmark::State& state)
{
    const int inputs = (int) state.range (0);
    Rig rig (inputs);
    rig.recorder.start ({ { 0, 1 } }, nullptr);

    int allocations = 0;
    int blocks = 0;
    for (auto _ : state)
    {
        // Counting covers the callback alone, so what writePending allocates is left out. The sum
        // runs over all iterations: a single allocation anywhere makes the counter nonzero.
        wavelot::test::startCountingAllocations();
        rig.block();
        allocations += wavelot::test::stopCountingAllocations();

        // The ring holds 20 s; drain it now and then, outside the timing.
        if (++blocks == 1500)
        {
            // 1,500 blocks of 512 are 768,000 samples, or 16 s at 48 kHz, which leaves 4 s of the
            // ring to spare.
            state.PauseTiming();
            rig.recorder.writePending();
            blocks = 0;
            state.ResumeTiming();
        }
    }
    state.counters["allocations"] = allocations;
    rig.recorder.clearRecordingFlags();
    rig.recorder.stop();
}
BENCHMARK (BM_RecorderCallback512)->Arg (2)->Arg (8)->Unit (benchmark::kMicrosecond);

void BM_WritePendingEightInputsFourStereoTakes (benchmark::State& state)
{
    Rig rig (8);
    rig.recorder.start ({ { 0, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 } }, nullptr);

    for (auto _ : state)
    {
        // The blocks are fed with the clock stopped, so only the drain is measured. Each pass
        // empties what it has just fed, about 43 ms of audio.
        state.PauseTiming();
        for (int i = 0; i < 4; ++i) // 2,048 samples: a little more than one 33 ms tick at 48 kHz
            rig.block();
        state.ResumeTiming();
        rig.recorder.writePending();
    }
    rig.recorder.clearRecordingFlags();
    rig.recorder.stop();
}
BENCHMARK (BM_WritePendingEightInputsFourStereoTakes)->Unit (benchmark::kMicrosecond);

void BM_ThreeHourStereoTake (benchmark::State& state)
{
    for (auto _ : state)
    {
        // A new rig for the take, made before the first memory reading so that its own buffers
        // don't count as growth.
        Rig rig (2);
        const auto rssBefore = peakRssKb();
        rig.recorder.start ({ { 0, 1 } }, nullptr);

        // Three hours are 518,400,000 samples, exactly 1,012,500 blocks, so the division loses
        // nothing.
        const juce::int64 blocks = 48000LL * 3600 * 3 / 512;
        for (juce::int64 b = 0; b < blocks; ++b)
        {
            rig.block();
            // Drains after blocks 3, 7, 11 and so on, the same four-block tick as above. The block
            // count divides by 4, so the last block, 1,012,499, is followed by a drain too.
            if (b % 4 == 3)
                rig.recorder.writePending();
        }

        rig.recorder.clearRecordingFlags();
        auto stores = rig.recorder.stop();
        // One take was started, so its store is the first. A missing store shows as 0 hours, and a
        // complete take as 3.
        state.counters["takeHours"] = stores[0] != nullptr ? (double) stores[0]->length / 48000.0 / 3600.0 : 0.0;
        // Taken while the stores are still held, so the memory they use is part of the peak.
        state.counters["peakRssGrowthMB"] = (double) (peakRssKb() - rssBefore) / 1024.0;
    }
}
// One pass already covers the whole take. Real time is used so that waiting on the disk counts as
// well as processor time.
BENCHMARK (BM_ThreeHourStereoTake)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    // The arguments are captured by reference because the benchmark library removes the flags it
    // recognises from them. The run happens inside the call, while the temp folders are in place.
    return inOwnTempFolder ("wavelot-recorder-bench", [&] { runBenchmarks (argc, argv); });
}
