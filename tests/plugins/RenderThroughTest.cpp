// Offline rendering through a plug-in, on the in-process test double.
#include "plugins/PluginHost.h"
#include "support/GainDelayPlugin.h"
#include "support/QuietProcessor.h"

#include <gtest/gtest.h>

using wavelot::test::GainDelayPlugin;

namespace
{
float signal (int channel, int i)
{
    return (channel == 0 ? 0.5f : -0.25f) * std::sin (0.01f * (float) i * (float) (channel + 1));
}

juce::AudioBuffer<float> makeAudio (int channels, int length)
{
    juce::AudioBuffer<float> audio (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, signal (c, i));
    return audio;
}

/** A processor with an input and no output. */
struct NoOutputs : wavelot::test::QuietProcessor<juce::AudioProcessor>
{
    // With no output bus there is nothing to render from, which is the case the failure test
    // needs.
    NoOutputs() : QuietProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)) {}
    const juce::String getName() const override { return "Silent Sink"; }
    void prepareToPlay (double, int) override { ++prepares; }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    // Shows whether a refused render got as far as preparing the processor.
    int prepares = 0;
};
} // namespace

TEST (RenderThrough, LinesUpMixesAndKeepsEveryChannel)
{
    struct Case
    {
        const char* name;
        bool stereoPlugin;
        int latency;
        int channels, length;
        float gainDb;
        // expected output sample for input channel c at i, from the input
        std::function<float (const juce::AudioBuffer<float>&, int c, int i)> expected;
    };

    // About 0.5012, not 0.5; the tolerance of 1.0e-6 used below would tell the two apart.
    const float half = juce::Decibels::decibelsToGain (-6.0f);
    const Case cases[] = {
        { "stereo, latency 512 taken out sample for sample", true, 512, 2, 5000, -6.0f,
          [=] (const auto& in, int c, int i) { return in.getSample (c, i) * half; } },
        { "stereo, no latency, length not a whole block", true, 0, 2, 1500, 0.0f,
          [] (const auto& in, int c, int i) { return in.getSample (c, i); } },
        { "mono file through a stereo plug-in: the mean of its two outputs", true, 64, 1, 3000, -6.0f,
          [=] (const auto& in, int, int i) { return in.getSample (0, i) * half; } },
        { "stereo file through a mono-layout plug-in: both channels processed", false, 512, 2, 4000, -6.0f,
          [=] (const auto& in, int c, int i) { return in.getSample (c, i) * half; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GainDelayPlugin plugin (c.stereoPlugin, c.gainDb, c.latency);
        const auto input = makeAudio (c.channels, c.length);
        // A deep copy, as the render works in place and the expected values are worked out from
        // the untouched input.
        auto audio = input;

        juce::String error;
        // Below any real progress value, so a first report of 0 passes the check that progress
        // never goes back.
        float lastProgress = -1.0f;
        int progressCalls = 0;
        ASSERT_TRUE (PluginHost::renderThrough (plugin, audio, 48000.0, error, [&] (float f)
        {
            EXPECT_GE (f, lastProgress);
            EXPECT_LT (f, 1.0f);
            lastProgress = f;
            ++progressCalls;
            return true;
        })) << error;

        ASSERT_EQ (audio.getNumChannels(), c.channels);
        ASSERT_EQ (audio.getNumSamples(), c.length);
        EXPECT_GT (progressCalls, 0);

        // With a latency of 512, the sample at length - 513 leaves the plug-in with the last input
        // sample: for 5000, 4487 + 512 = 4999. The one at length - 1 comes out only after the
        // input has ended, at 5511, so it is right only if the render keeps feeding the plug-in
        // past the end.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i : { 0, 1, c.length / 2, c.length - 513, c.length - 1 })
                EXPECT_NEAR (audio.getSample (ch, i), c.expected (input, ch, i), 1.0e-6f) << "channel " << ch << " at " << i;

        EXPECT_EQ (plugin.preparedRate, 48000.0);
        // Blocks never exceed 1024 samples; a length of 1500 is one full block and a remainder of
        // 476.
        EXPECT_EQ (plugin.largestBlockSize.load(), 1024);
        EXPECT_EQ (plugin.releaseCalls.load(), 1);
        EXPECT_FALSE (plugin.isNonRealtime());
    }
}

TEST (RenderThrough, FailuresLeaveTheAudioAlone)
{
    const auto input = makeAudio (2, 6000);

    for (int stopAt : { 1, 3, 6 })
    {
        SCOPED_TRACE (stopAt);
        GainDelayPlugin plugin (true, -6.0f, 512);
        auto audio = input;
        int calls = 0;
        juce::String error;

        // Returns false on call number stopAt: for 3, the first two calls give true and the third
        // gives false. The count checked below then shows that progress is not reported again
        // after the refusal.
        EXPECT_FALSE (PluginHost::renderThrough (plugin, audio, 44100.0, error, [&] (float) { return ++calls < stopAt; }));
        EXPECT_EQ (error, "Cancelled");
        EXPECT_EQ (calls, stopAt);
        EXPECT_EQ (plugin.releaseCalls.load(), 1);
        EXPECT_FALSE (plugin.isNonRealtime());

        // Compared byte for byte, with no tolerance, so even one block written back before the
        // cancel would show.
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (audio.getReadPointer (c), input.getReadPointer (c), 6000 * sizeof (float)), 0) << c;
    }

    {
        NoOutputs sink;
        auto audio = input;
        juce::String error;
        EXPECT_FALSE (PluginHost::renderThrough (sink, audio, 44100.0, error, {}));
        EXPECT_EQ (error, "Silent Sink has no audio outputs");
        EXPECT_EQ (sink.prepares, 0) << "the plug-in is not touched";
        EXPECT_EQ (audio.getSample (0, 100), input.getSample (0, 100));
    }

    {
        GainDelayPlugin plugin (true, -6.0f, 0);
        // Two channels of no samples: this counts as success, with neither a progress report nor a
        // block sent to the plug-in.
        juce::AudioBuffer<float> empty (2, 0);
        juce::String error;
        int calls = 0;
        EXPECT_TRUE (PluginHost::renderThrough (plugin, empty, 44100.0, error, [&] (float) { ++calls; return true; }));
        EXPECT_EQ (calls, 0);
        EXPECT_EQ (plugin.processCalls.load(), 0);
        EXPECT_EQ (empty.getNumSamples(), 0);
    }
}
