// An insert with more channels than the engine's scratch is skipped: the
// framework's bus mapping would read past the channels it is given.
#include "tests/multitrack/SessionFixtures.h"
#include "support/QuietProcessor.h"

#include <gtest/gtest.h>

namespace
{
/** A plug-in with `channels` inputs and outputs that halves what it gets. */
struct WidePlugin : wavelot::test::QuietProcessor<juce::AudioPluginInstance>
{
    explicit WidePlugin (int channels)
        : QuietProcessor (BusesProperties()
                                         .withInput ("In", juce::AudioChannelSet::discreteChannels (channels), true)
                                         .withOutput ("Out", juce::AudioChannelSet::discreteChannels (channels), true))
    {
        // The plug-in reports a latency that processBlock does not produce. The clip is 1.0 for
        // 3000 samples and the check reads sample 1500, so a shift of 100 either way leaves the
        // expected value alone.
        setLatencySamples (100);
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }
    const juce::String getName() const override { return "Wide"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { ++calls; buffer.applyGain (0.5f); }
    using juce::AudioPluginInstance::processBlock;

    // Counts the blocks that reached the plug-in; it stays 0 when the engine passes the insert
    // over.
    int calls = 0;
};
} // namespace

TEST (MixEngine, AnInsertWiderThanTheScratchIsSkipped)
{
    struct Case { int channels; bool runs; };

    // The two cases sit around the limit: exactly scratchChannels still runs, two more does not.
    for (const auto& c : { Case { Session::scratchChannels, true }, Case { Session::scratchChannels + 2, false } })
    {
        SCOPED_TRACE (c.channels);
        Session session;
        wavelot::test::keepTracks (session, 1);
        wavelot::test::addStoreClip (session, wavelot::test::constantStore (3000, 1.0f), 0, 0);

        auto fx = std::make_shared<TrackFx>();
        auto plugin = std::make_unique<WidePlugin> (c.channels);
        // Taken before the move, since fx owns the plug-in afterwards; fx lives until the end of
        // the pass, so calls can be read after the render.
        auto* raw = plugin.get();
        fx->instance = std::move (plugin);
        session.addInsert (0, fx);

        const auto out = wavelot::test::render (session, 0, 2000);
        EXPECT_EQ (raw->calls > 0, c.runs);
        // An insert that ran gives 1.0 * 0.5 = 0.5; a skipped one lets the clip through at 1.0
        // instead of silencing the track.
        EXPECT_FLOAT_EQ (out.getSample (0, 1500), c.runs ? 0.5f : 1.0f);
    }
}
