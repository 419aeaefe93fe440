// The virtual device's loopback: outputs come back exactly the reported
// latency later, and a latency the device cannot honour is refused.
#include "platform/VirtualAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
/** Sends a click at output sample 1000 and keeps the first input channel. */
class ClickCallback : public juce::AudioIODeviceCallback
{
public:
    static constexpr int clickAt = 1000;
    // Long enough for the latest click, at 1000 + 1037 = 2037, with a tail in which a repeated one
    // would show.
    static constexpr int wanted = 8192;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // `next` is the position of the block's first sample in the whole stream, so the click
        // falls on one sample whatever the block size.
        for (int c = 0; c < numOutputs; ++c)
            for (int i = 0; i < numSamples; ++i)
                outputs[c][i] = next + i == clickAt ? 0.8f : 0.0f;

        for (int i = 0; i < numSamples && heard.size() < (size_t) wanted; ++i)
            heard.push_back (numInputs > 0 ? inputs[0][i] : 0.0f);
        // Moved on only after the output loop, which counts from the block's start.
        next += numSamples;
        if (heard.size() >= (size_t) wanted)
            done = true;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::vector<float> heard;
    juce::int64 next = 0;
    // Atomic because the device's callback sets it while the test polls it; `heard` is read only
    // after the device has stopped.
    std::atomic<bool> done { false };
};

std::unique_ptr<juce::AudioIODevice> makeDevice (const juce::String& settings)
{
    auto type = platform::makeVirtualAudioDeviceType (platform::VirtualAudioSettings::parse (settings));
    // `createDevice` hands over a raw pointer that the caller owns.
    return std::unique_ptr<juce::AudioIODevice> (type->createDevice ("Virtual Audio", "Virtual Audio"));
}
} // namespace

TEST (VirtualAudioDevice, TheLoopbackDelaysByExactlyTheLatency)
{
    struct Case
    {
        const char* settings;
        int delay;
    };
    // The delay is the sum of both latencies: 96 + 128 = 224. The second case is exactly one
    // block, the least allowed; the third, 1037, is no multiple of its block of 64.
    const Case cases[] = {
        { "input=loopback;rate=48000;block=128;inputs=2;latency=96/128;pace=50", 224 },
        { "input=loopback;rate=48000;block=256;inputs=2;latency=0/256;pace=50", 256 },
        { "input=loopback;rate=48000;block=64;inputs=2;latency=1000/37;pace=50", 1037 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings);
        auto device = makeDevice (c.settings);
        ASSERT_NE (device, nullptr);
        // The 3s are channel masks with bits 0 and 1 set, so two inputs and two outputs; an empty
        // string means the device opened.
        ASSERT_EQ (device->open (3, 3, 48000.0, 0), "");

        ClickCallback callback;
        device->start (&callback);
        for (int waited = 0; ! callback.done && waited < 10000; waited += 5)
            juce::Thread::sleep (5);
        // Stopped before `heard` is read, so that no callback is still at work on it.
        device->stop();
        device->close();

        ASSERT_TRUE (callback.done);
        std::vector<int> clicks;
        for (size_t i = 0; i < callback.heard.size(); ++i)
            if (callback.heard[i] != 0.0f)
                clicks.push_back ((int) i);
        EXPECT_EQ (clicks, std::vector<int> { ClickCallback::clickAt + c.delay }) << "the click once, nothing else";
        // Compared exactly: the loopback must return the sample unscaled.
        EXPECT_EQ (callback.heard[(size_t) (ClickCallback::clickAt + c.delay)], 0.8f);
    }
}

TEST (VirtualAudioDevice, ALoopbackShorterThanABlockIsRefused)
{
    // 96 + 128 = 224 samples is less than the block of 512, so a block's input would need output
    // not yet rendered.
    auto device = makeDevice ("input=loopback;rate=48000;block=512;inputs=2;latency=96/128");
    const auto error = device->open (3, 3, 48000.0, 0);
    EXPECT_EQ (error, "The loopback needs an input plus output latency of at least one block (512 samples), not 224");
    EXPECT_FALSE (device->isOpen());

    // Other inputs have no such limit.
    auto sine = makeDevice ("input=sine:440;rate=48000;block=512;inputs=2;latency=96/128");
    EXPECT_EQ (sine->open (3, 3, 48000.0, 0), "");
}
