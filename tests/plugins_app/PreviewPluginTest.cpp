// The preview source's live plug-in: chunking, channel mapping, order with
// the live effect and the busy lock.
#include "playback/PreviewSource.h"
#include "support/AllocationWatch.h"
#include "support/GainDelayPlugin.h"
#include "support/MidiWritingPlugin.h"

#include <gtest/gtest.h>

using wavelot::test::GainDelayPlugin;

namespace
{
/** Fills every channel with a ramp: channel c at i is (c + 1) * 0.001 * (i + 1). */
struct RampSource : juce::AudioSource
{
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    // The ramp starts over at each call, so the expected values hold only if the preview fetches a
    // device block in one request, even when the plug-in gets it in pieces.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample (c, info.startSample + i, (float) (c + 1) * 0.001f * (float) (i + 1));
    }
};

/** Adds 1 to every sample. */
struct AddOne : PreviewSource::Live
{
    void prepare (double) override {}
    void process (juce::AudioBuffer<float>& buffer, int start, int n) override
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, start + i, buffer.getSample (c, start + i) + 1.0f);
    }
};

// The value RampSource writes, for the expectations: channel 1 at 399 is 2 * 0.001 * 400 = 0.8.
float ramp (int c, int i) { return (float) (c + 1) * 0.001f * (float) (i + 1); }
} // namespace

// Each case sends one device block through a fresh preview and plug-in, then checks the block
// sizes the plug-in saw and the samples that came out.
TEST (PreviewPlugin, ProcessesDeviceBlocksInPiecesAndMapsChannels)
{
    struct Case
    {
        const char* name;
        int deviceBlock;       // the device's expected block size
        int block;             // the block the device then delivers
        int channels;          // of the device block
        bool stereoPlugin;
        bool withLive;
        std::vector<int> expectedCalls; // sizes the plug-in sees: first and last
        std::function<float (int c, int i)> expected;
    };

    const float h = juce::Decibels::decibelsToGain (-6.0f);
    // The plug-in's block is the larger of 512 and the device's expected block. At 512, a delivery
    // of 1000 splits into 512 and 488, and one of 700 into 512 and 188; at 1024 a block of 1024
    // stays whole.
    const Case cases[] = {
        { "1000 samples with the block at 512 arrive as 512 and 488", 256, 1000, 2, true, false, { 512, 488 },
          [=] (int c, int i) { return ramp (c, i) * h; } },
        { "a device block above 512 becomes the block size", 1024, 1024, 2, true, false, { 1024, 1024 },
          [=] (int c, int i) { return ramp (c, i) * h; } },
        { "a mono block feeds the stereo plug-in and takes its first output", 512, 300, 1, true, false, { 300, 300 },
          [=] (int, int i) { return ramp (0, i) * h; } },
        { "a mono plug-in on a stereo block: both channels take its output", 512, 300, 2, false, false, { 300, 300 },
          [=] (int, int i) { return ramp (0, i) * h; } },
        { "the plug-in runs before the live effect", 512, 700, 2, true, true, { 512, 188 },
          [=] (int c, int i) { return ramp (c, i) * h + 1.0f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RampSource ramps;
        PreviewSource preview (ramps);
        preview.prepareToPlay (c.deviceBlock, 48000.0);

        GainDelayPlugin plugin (c.stereoPlugin, -6.0f, 0);
        preview.setProcessor (&plugin);
        EXPECT_EQ (plugin.preparedRate, 48000.0);
        EXPECT_EQ (plugin.preparedBlockSize, juce::jmax (512, c.deviceBlock));

        AddOne addOne;
        if (c.withLive)
            preview.setLive (&addOne);

        // Ten spare samples in front make the start sample differ from 0, so code that ignores it
        // shows up.
        juce::AudioBuffer<float> block (c.channels, c.block + 10);
        block.clear();
        preview.getNextAudioBlock ({ &block, 10, c.block });

        // Two different sizes stand for two calls, two equal ones for a single call seen as both
        // first and last. A new case must therefore not split into equal pieces or into more than
        // two.
        const int calls = (int) c.expectedCalls.size() == 2 && c.expectedCalls[0] != c.expectedCalls[1] ? 2 : 1;
        EXPECT_EQ (plugin.processCalls.load(), calls);
        EXPECT_EQ (plugin.largestBlockSize.load(), c.expectedCalls.front());
        EXPECT_EQ (plugin.lastBlockSize.load(), c.expectedCalls.back());

        for (int ch = 0; ch < c.channels; ++ch)
        {
            EXPECT_EQ (block.getSample (ch, 0), 0.0f) << "before the start sample";
            // The first sample, the last one a 512 piece can hold and the last of the block: 0,
            // 511 and 999 for the block of 1000, but 0, 299 and 299 for one of 300.
            for (int i : { 0, juce::jmin (511, c.block - 1), c.block - 1 })
                EXPECT_NEAR (block.getSample (ch, 10 + i), c.expected (ch, i), 1.0e-6f) << ch << " at " << i;
        }

        // addOne and plugin are destroyed before preview, so it must let go of both first. Taking
        // the plug-in out must also release it exactly once.
        preview.setLive (nullptr);
        preview.setProcessor (nullptr);
        EXPECT_EQ (plugin.releaseCalls.load(), 1);
    }
}

// Both passes must leave the ramp as it was: one with no plug-in set, one with a plug-in whose
// lock is taken when the block is asked for.
TEST (PreviewPlugin, ABusyLockOrNoPluginPassesTheAudioThrough)
{
    RampSource ramps;
    PreviewSource preview (ramps);
    preview.prepareToPlay (512, 44100.0);
    GainDelayPlugin plugin (true, -6.0f, 0);

    for (bool busy : { false, true })
    {
        SCOPED_TRACE (busy ? "busy lock" : "no plug-in");
        preview.setProcessor (busy ? &plugin : nullptr);
        juce::AudioBuffer<float> block (2, 400);

        if (busy)
        {
            // Another thread holds the lock while the device asks for audio.
            juce::WaitableEvent held, done;
            // The lock is taken on another thread because a JUCE critical section lets its own
            // thread in again. held is signalled once the lock is owned, and done keeps it owned
            // until the block has been delivered. The limits of 5 seconds stop a failed handshake
            // from hanging the test.
            std::thread holder ([&] { const juce::ScopedLock hold (preview.getLock()); held.signal(); done.wait (5000); });
            held.wait (5000);
            preview.getNextAudioBlock ({ &block, 0, 400 });
            done.signal();
            holder.join();
        }
        else
        {
            preview.getNextAudioBlock ({ &block, 0, 400 });
        }

        EXPECT_EQ (plugin.processCalls.load(), 0);
        // 0.8 if the audio passed through; the plug-in's -6 dB would have made it about 0.4.
        EXPECT_EQ (block.getSample (1, 399), ramp (1, 399));
    }

    preview.setProcessor (nullptr);
}

TEST (PreviewPlugin, APluginThatWritesMidiOrIsTooWideAllocatesNothing)
{
    // The first blocks of a plug-in that writes MIDI, and of one with more
    // channels than the framework's buffer view holds without allocating: no
    // allocation on the audio thread. The wide one is not run at all (as an
    // insert that wide is not): the audio passes through.
    struct Case
    {
        int channels;
        bool runs;
    };
    // 8 and 9 channels sit on either side of the limit, and 40 lies well beyond it.
    for (const auto c : { Case { 2, true }, Case { 8, true }, Case { 9, false }, Case { 40, false } })
    {
        SCOPED_TRACE (c.channels);
        RampSource ramps;
        PreviewSource preview (ramps);
        preview.prepareToPlay (512, 48000.0);
        wavelot::test::MidiWritingPlugin plugin (c.channels, 200);
        preview.setProcessor (&plugin);

        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 3; ++block)
        {
            // Only the device call is counted; setting up the preview and the plug-in may
            // allocate.
            const int allocations = wavelot::test::allocationsDuring ([&] {
                preview.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
            });
            EXPECT_EQ (allocations, 0) << "block " << block;
        }

        EXPECT_EQ (plugin.blocks.load() > 0, c.runs);
        // The source writes the buffer anew for each block, so the gain doesn't pile up over the
        // three: 0.2 becomes 0.1 if the plug-in runs and stays 0.2 if not.
        EXPECT_FLOAT_EQ (buffer.getSample (1, 99), ramp (1, 99) * (c.runs ? 0.5f : 1.0f));
        preview.setProcessor (nullptr);
    }
}
