#include "recording/Recorder.h"
#include "support/AllocationWatch.h"
#include "tests/recording/FakeAudioDevice.h"

#include <gtest/gtest.h>

using wavelot::test::FakeAudioDevice;

namespace
{
/** Feeds a recorder blocks whose input channel c holds c * 100000 + the
    running sample index, so every recorded sample tells where it came from. */
struct Feeder
{
    Recorder& recorder;
    int inputs;
    juce::int64 next = 0;
    juce::AudioBuffer<float> in { 16, 4096 };
    juce::AudioBuffer<float> out { 2, 4096 };

    static float valueOf (int channel, juce::int64 index) { return (float) (channel * 100000 + index); }

    void block (int samples, int inputCount = -1)
    {
        const int n = inputCount < 0 ? inputs : inputCount;
        for (int c = 0; c < n; ++c)
            for (int i = 0; i < samples; ++i)
                in.setSample (c, i, valueOf (c, next + i));
        out.clear();
        out.setSample (0, 0, 1.0f);
        recorder.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), n, out.getArrayOfWritePointers(), 2,
                                                   samples, {});
        next += samples;
    }
};

float sampleOf (const SampleStore& store, int channel, juce::int64 index)
{
    float value = -1.0f;
    store.read (channel, index, 1, &value);
    return value;
}

/** A transport the recorder can wait for: it plays a second of silence. */
struct SyncTransport
{
    juce::AudioBuffer<float> silence { 2, 48000 };
    juce::MemoryAudioSource source { silence, false };
    PlaybackTransport transport;

    SyncTransport()
    {
        silence.clear();
        transport.setSource (&source);
        transport.prepareToPlay (512, 48000.0);
    }
    ~SyncTransport() { transport.setSource (nullptr); }
};
} // namespace

TEST (Recorder, DeviceStartSetsRingLatencyAndInputs)
{
    struct Case { double rate; int activeInputs; int inLatency; int outLatency; int ringSize; int inputCount; };
    const Case cases[] {
        { 44100.0, 2, 10, 20, 882000, 2 },
        { 48000.0, 1, 96, 128, 960000, 1 },
        { 48000.0, 0, 0, 0, 960000, 1 },     // no active input still gets one ring channel
        { 96000.0, 24, 5, 5, 1920000, 16 },
    };
    for (const auto& c : cases)
    {
        Recorder recorder;
        EXPECT_EQ (recorder.getDeviceRate(), 44100.0);
        EXPECT_EQ (recorder.getInputCount(), 2);
        FakeAudioDevice device;
        device.sampleRate = c.rate;
        device.setInputs (c.activeInputs);
        device.inputLatency = c.inLatency;
        device.outputLatency = c.outLatency;
        recorder.audioDeviceAboutToStart (&device);
        EXPECT_EQ (recorder.getRingSize(), c.ringSize);
        EXPECT_EQ (recorder.getInputCount(), c.inputCount);
        EXPECT_EQ (recorder.getLatency(), c.inLatency + c.outLatency);
        EXPECT_EQ (recorder.getDeviceRate(), c.rate);
    }
}

TEST (Recorder, TakesGetTheirInputsExactly)
{
    struct Case { int deviceInputs; int blockInputs; InputPair take; int channels; int leftSource; int rightSource; };
    const Case cases[] {
        { 2, 2, { 0, 1 }, 2, 0, 1 },
        { 2, 2, { 1, -1 }, 1, 1, 1 },
        { 1, 1, { 0, 1 }, 2, 0, 0 },       // {0, 1} on one input: input 0 on both sides
        { 4, 4, { 2, 3 }, 2, 2, 3 },
        { 4, 4, { 9, 12 }, 2, 3, 3 },      // beyond the inputs: the last one
        { 4, 2, { 2, 3 }, 2, -1, -1 },     // ring channels the block lacks are silence
    };

    for (const auto& c : cases)
    {
        Recorder recorder;
        FakeAudioDevice device;
        device.setInputs (c.deviceInputs);
        recorder.audioDeviceAboutToStart (&device);

        Feeder feed { recorder, c.blockInputs };
        feed.block (512); // before the start: not recorded
        recorder.start ({ c.take }, nullptr);
        ASSERT_EQ (recorder.getWriter (0)->getNumChannels(), c.channels);

        feed.block (512);
        recorder.writePending();
        feed.block (300);
        recorder.clearRecordingFlags();
        auto stores = recorder.stop();
        ASSERT_EQ (stores.size(), 1u);
        ASSERT_NE (stores[0], nullptr);
        ASSERT_EQ (stores[0]->length, 812);
        ASSERT_EQ (stores[0]->numChannels, c.channels);

        for (juce::int64 i : { (juce::int64) 0, (juce::int64) 511, (juce::int64) 811 })
        {
            const float left = c.leftSource < 0 ? 0.0f : Feeder::valueOf (c.leftSource, 512 + i);
            const float right = c.rightSource < 0 ? 0.0f : Feeder::valueOf (c.rightSource, 512 + i);
            EXPECT_EQ (sampleOf (*stores[0], 0, i), left) << c.take.left << "," << c.take.right << " at " << i;
            if (c.channels == 2)
            {
                EXPECT_EQ (sampleOf (*stores[0], 1, i), right) << c.take.left << "," << c.take.right << " at " << i;
            }
        }
    }
}

TEST (Recorder, SyncSourceDelaysTheCaptureToTheFirstPlayedBlock)
{
    Recorder recorder;
    FakeAudioDevice device;
    recorder.audioDeviceAboutToStart (&device);
    SyncTransport sync;

    Feeder feed { recorder, 2 };
    recorder.start ({ { 0, 1 } }, &sync.transport);
    feed.block (512);
    feed.block (512);
    EXPECT_FALSE (recorder.hasStarted());
    sync.transport.start();
    feed.block (256); // the block that sees the transport play is the first one recorded
    EXPECT_TRUE (recorder.hasStarted());
    feed.block (256);
    recorder.clearRecordingFlags();
    auto stores = recorder.stop();
    ASSERT_NE (stores[0], nullptr);
    EXPECT_EQ (stores[0]->length, 512);
    EXPECT_EQ (sampleOf (*stores[0], 0, 0), Feeder::valueOf (0, 1024));
    sync.transport.stop();
}

TEST (Recorder, ASourceThatHoldsItsStartDelaysTheCaptureToItsFirstSound)
{
    // A source that plays silence for its first blocks after a start, as a
    // session player does while it feeds its inserts their pre-roll: the
    // transport plays from the start, but the take begins with the block
    // in which the source is first heard, however many blocks it held.
    struct HoldingSource final : HeldStartSource
    {
        int blocksToHold = 0;
        std::atomic<bool> holding { true };

        void prepareToPlay (int, double) override {}
        void releaseResources() override {}
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
        {
            info.clearActiveBufferRegion();
            holding = blocksToHold-- > 0;
        }
        void setNextReadPosition (juce::int64) override {}
        juce::int64 getNextReadPosition() const override { return 0; }
        juce::int64 getTotalLength() const override { return 1000000; }
        bool isLooping() const override { return false; }
        bool isHoldingStart() const noexcept override { return holding.load(); }
    };

    for (const int held : { 0, 1, 5 })
    {
        Recorder recorder;
        FakeAudioDevice device;
        recorder.audioDeviceAboutToStart (&device);
        HoldingSource source;
        source.blocksToHold = held;
        PlaybackTransport transport;
        transport.setSource (&source);
        transport.prepareToPlay (256, 48000.0);
        juce::AudioBuffer<float> played (2, 256);

        Feeder feed { recorder, 2 };
        recorder.start ({ { 0, 1 } }, &transport);
        transport.start();
        // Each device callback: the transport's block first, then the recorder's.
        for (int b = 0; b < held + 2; ++b)
        {
            transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&played, 0, 256));
            feed.block (256);
            EXPECT_EQ (recorder.hasStarted(), b >= held) << held << " held, block " << b;
        }

        recorder.clearRecordingFlags();
        auto stores = recorder.stop();
        ASSERT_NE (stores[0], nullptr);
        EXPECT_EQ (stores[0]->length, 512) << held;
        EXPECT_EQ (sampleOf (*stores[0], 0, 0), Feeder::valueOf (0, held * 256)) << held;
        transport.releaseResources(); // nothing plays it now: the stop need not wait for a fade
        transport.stop();
        transport.setSource (nullptr);
    }
}

TEST (Recorder, AFullRingCountsTheAudioItLosesAndKeepsTheTake)
{
    Recorder recorder;
    FakeAudioDevice device;
    device.sampleRate = 1000.0; // a ring of 20,000 samples
    recorder.audioDeviceAboutToStart (&device);
    ASSERT_EQ (recorder.getRingSize(), 20000);

    Feeder feed { recorder, 2 };
    recorder.start ({ { 0, -1 } }, nullptr);
    for (int i = 0; i < 45; ++i)
        feed.block (500); // 22,500 samples offered without a drain
    EXPECT_EQ (recorder.getDroppedSamples(), 2501) << "what did not fit is counted";
    recorder.writePending();
    EXPECT_EQ (recorder.getFirstTakeLength(), 19999); // one slot stays free
    feed.block (100);
    recorder.clearRecordingFlags();
    auto stores = recorder.stop();
    EXPECT_EQ (recorder.getDroppedSamples(), 2501) << "the count outlives the stop for the owner to report";

    // The take is kept: the oldest audio stays, the newest that met a full ring is the gap.
    ASSERT_NE (stores[0], nullptr);
    EXPECT_EQ (stores[0]->length, 20099);
    EXPECT_EQ (sampleOf (*stores[0], 0, 0), Feeder::valueOf (0, 0));
    EXPECT_EQ (sampleOf (*stores[0], 0, 19998), Feeder::valueOf (0, 19998));
    EXPECT_EQ (sampleOf (*stores[0], 0, 19999), Feeder::valueOf (0, 22500)); // the take goes on with the next block

    // The next recording counts afresh.
    recorder.start ({ { 0, -1 } }, nullptr);
    EXPECT_EQ (recorder.getDroppedSamples(), 0);
    feed.block (500);
    recorder.clearRecordingFlags();
    recorder.stop();
    EXPECT_EQ (recorder.getDroppedSamples(), 0);
}

TEST (Recorder, AFailedTakeLeavesTheOthersGrowing)
{
    Recorder recorder;
    FakeAudioDevice device;
    device.setInputs (4);
    recorder.audioDeviceAboutToStart (&device);

    Feeder feed { recorder, 4 };
    recorder.start ({ { 0, 1 }, { 2, -1 }, { 3, -1 } }, nullptr);
    feed.block (512);
    recorder.writePending();
    recorder.getWriter (1)->failed = true;
    EXPECT_TRUE (recorder.anyTakeFailed());
    for (int i = 0; i < 10; ++i)
    {
        feed.block (512);
        recorder.writePending();
    }
    EXPECT_EQ (recorder.getWriter (0)->total, 11 * 512);
    EXPECT_EQ (recorder.getWriter (1)->total, 512);
    EXPECT_EQ (recorder.getWriter (2)->total, 11 * 512);

    recorder.clearRecordingFlags();
    auto stores = recorder.stop();
    ASSERT_EQ (stores.size(), 3u);
    EXPECT_NE (stores[0], nullptr);
    ASSERT_NE (stores[1], nullptr);
    EXPECT_EQ (stores[1]->length, 512) << "what was written before the failure is kept";
    ASSERT_NE (stores[2], nullptr);
    EXPECT_EQ (sampleOf (*stores[2], 0, 5000), Feeder::valueOf (3, 5000));
}

TEST (Recorder, StopWithNoTakesGivesNothing)
{
    Recorder recorder;
    FakeAudioDevice device;
    recorder.audioDeviceAboutToStart (&device);
    recorder.start ({}, nullptr);
    Feeder feed { recorder, 2 };
    feed.block (512);
    recorder.clearRecordingFlags();
    EXPECT_TRUE (recorder.stop().empty());
}

TEST (Recorder, PeaksAreMeasuredAlwaysAndReportedOnce)
{
    Recorder recorder;
    FakeAudioDevice device;
    recorder.audioDeviceAboutToStart (&device);

    juce::AudioBuffer<float> in (2, 64), out (2, 64);
    in.clear();
    in.setSample (0, 10, -0.75f);
    in.setSample (1, 20, 0.25f);
    out.setSample (1, 3, 0.5f);
    recorder.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, 64, {});
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f); // the recorder adds nothing to the output

    in.setSample (0, 10, 0.5f); // a lower peak leaves the higher one
    recorder.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, 64, {});
    EXPECT_EQ (recorder.takePeak (0), 0.75f);
    EXPECT_EQ (recorder.takePeak (1), 0.25f);
    EXPECT_EQ (recorder.takePeak (0), 0.0f);
    EXPECT_EQ (recorder.takePeak (99), 0.0f);
}

TEST (Recorder, ADeviceRestartMidTakeKeepsTheTakeAtItsOwnRate)
{
    Recorder recorder;
    FakeAudioDevice device;
    device.sampleRate = 44100.0;
    device.blockSize = 512;
    recorder.audioDeviceAboutToStart (&device);

    Feeder feed { recorder, 2 };
    recorder.start ({ { 0, 1 } }, nullptr);
    feed.block (512);
    recorder.writePending();
    feed.block (512); // still in the ring when the device restarts

    // A new block size (and rate) restarts the device mid-take.
    device.blockSize = 256;
    device.sampleRate = 48000.0;
    recorder.audioDeviceAboutToStart (&device);
    EXPECT_TRUE (recorder.hasDeviceChanged());
    EXPECT_TRUE (recorder.isRecording());
    EXPECT_EQ (recorder.getTakeRate(), 44100.0);

    feed.block (256); // at the new rate: not part of the take
    recorder.clearRecordingFlags();
    auto stores = recorder.stop();
    ASSERT_NE (stores[0], nullptr);
    EXPECT_EQ (stores[0]->length, 1024);
    EXPECT_EQ (sampleOf (*stores[0], 1, 1023), Feeder::valueOf (1, 1023));
    EXPECT_EQ (recorder.getTakeRate(), 44100.0);

    // Once stopped the new settings hold, and the next take has the new rate.
    EXPECT_EQ (recorder.getDeviceRate(), 48000.0);
    EXPECT_EQ (recorder.getRingSize(), 960000);
    recorder.start ({ { 0, 1 } }, nullptr);
    EXPECT_FALSE (recorder.hasDeviceChanged());
    EXPECT_EQ (recorder.getTakeRate(), 48000.0);
    feed.block (256);
    recorder.clearRecordingFlags();
    stores = recorder.stop();
    ASSERT_NE (stores[0], nullptr);
    EXPECT_EQ (stores[0]->length, 256);
}

TEST (Recorder, TheDeviceCallbackNeitherAllocatesNorLocks)
{
    for (int inputs : { 2, 8 })
    {
        Recorder recorder;
        FakeAudioDevice device;
        device.setInputs (inputs);
        recorder.audioDeviceAboutToStart (&device);
        recorder.start ({ { 0, 1 }, { 2, -1 } }, nullptr);

        juce::AudioBuffer<float> in (inputs, 512), out (2, 512);
        in.clear();
        const int allocations = wavelot::test::allocationsDuring ([&]
        {
            for (int i = 0; i < 100; ++i)
                recorder.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), inputs,
                                                           out.getArrayOfWritePointers(), 2, 512, {});
        });
        EXPECT_EQ (allocations, 0) << inputs;
        recorder.clearRecordingFlags();
        recorder.stop();
    }
}
