// The offline plug-in render streamed through the block runner, against the
// whole-buffer render it replaces.
#include "tests/effects/BlockRunnerFixtures.h"

#include "effects/BlockRunner.h"
#include "effects/PluginBlockEffect.h"
#include "plugins/PluginHost.h"
#include "support/LookAheadPlugin.h"

#include <gtest/gtest.h>

using namespace block_test;
using wavelot::test::LookAheadPlugin;

namespace
{
// Renders a test plug-in twice over the same range and demands equal samples: once by
// PluginHost::renderBlocks over a buffer holding the whole range, once by a PluginBlockEffect that
// BlockRunner::run drives into a store. Both renders start from a plug-in made and prepared here,
// and both count the resets they ask for. The second test stops the run from inside the reset
// callback, or gives it no plug-in at all, and expects no store and a matching outcome. A failed
// preparation is recorded as a test failure, but the plug-in is still returned.
std::shared_ptr<LookAheadPlugin> preparedPlugin (int channels, int latency)
{
    auto plugin = std::make_shared<LookAheadPlugin> (channels, latency);
    juce::String error;
    EXPECT_TRUE (PluginHost::prepareRender (*plugin, rate, error)) << error;
    return plugin;
}
} // namespace

TEST (PluginBlockEffect, GivesTheWholeBufferRenderSampleForSample)
{
    const struct
    {
        const char* name;
        int pluginChannels, latency;
    } plugins[] = {
        { "stereo plug-in, latency longer than its block", 2, 3000 },
        { "stereo plug-in, no latency", 2, 0 },
        { "mono plug-in, one channel per pass", 1, 512 },
    };

    for (const auto& r : ranges)
    {
        const auto layout = piecewiseLayout (r.channels);
        // An end of 0 in a range case means the end of the layout, since the layout's length isn't
        // known until it has been built.
        const BlockRange range { layout, r.start, r.end > 0 ? r.end : layout->totalLength, r.mask, rate };

        for (const auto& p : plugins)
        {
            SCOPED_TRACE (std::string (r.name) + ", " + p.name);
            // Each render gets an instance of its own, so samples held back in one can't turn up
            // in the other.
            auto reference = preparedPlugin (p.pluginChannels, p.latency);
            auto expected = readRange (range);
            juce::String error;
            int wholeResets = 0;
            // The buffer is rendered in place: expected goes in as the source samples and comes
            // out as the reference.
            ASSERT_TRUE (PluginHost::renderBlocks (*reference, expected, error, {},
                                                   [&] { reference->reset(); ++wholeResets; return true; })) << error;

            auto plugin = preparedPlugin (p.pluginChannels, p.latency);
            int resets = 0;
            // The effect leaves the reset to its caller, who hears through keepGoing whether the
            // run is still wanted. With no progress callback given nothing can cancel, so it has
            // to answer true here.
            PluginBlockEffect effect (plugin, [&] (const std::function<bool()>& keepGoing)
            {
                EXPECT_TRUE (keepGoing());
                plugin->reset();
                ++resets;
                return true;
            });

            // Starting from failed means that written can only have come from the run itself.
            auto outcome = BlockRunner::Outcome::failed;
            const auto store = BlockRunner::run (range, effect, {}, outcome);
            ASSERT_NE (store, nullptr);
            EXPECT_EQ (outcome, BlockRunner::Outcome::written);
            // Compared with the reference's count and not a fixed number, as the passes depend on
            // the channels of both the plug-in and the range.
            EXPECT_EQ (resets, wholeResets) << "one reset between the channels' passes";
            expectSameSamples (range, *store, expected);
        }
    }
}

TEST (PluginBlockEffect, ACancelledResetOrAPluginWithoutOutputsKeepsNothing)
{
    const auto layout = piecewiseLayout (2);
    const BlockRange range { layout, 0, layout->totalLength, 3, rate };

    {
        auto plugin = preparedPlugin (1, 0);
        // A reset that answers false ends the run as cancelled, even with no progress callback to
        // ask.
        PluginBlockEffect effect (plugin, [] (const std::function<bool()>&) { return false; });
        auto outcome = BlockRunner::Outcome::failed;
        EXPECT_EQ (BlockRunner::run (range, effect, {}, outcome), nullptr);
        EXPECT_EQ (outcome, BlockRunner::Outcome::cancelled);
    }

    {
        // Cancel pressed while the pass waits for its reset.
        auto plugin = preparedPlugin (1, 0);
        bool cancelled = false;
        PluginBlockEffect effect (plugin, [&] (const std::function<bool()>& keepGoing)
        {
            // The flag goes up only when the pass asks for its reset, so the progress callback
            // says true until then and false afterwards.
            cancelled = true;
            return keepGoing();
        });
        auto outcome = BlockRunner::Outcome::failed;
        EXPECT_EQ (BlockRunner::run (range, effect, [&] (float) { return ! cancelled; }, outcome), nullptr);
        EXPECT_EQ (outcome, BlockRunner::Outcome::cancelled);
    }

    {
        auto outcome = BlockRunner::Outcome::failed;
        // Without a plug-in the outcome is nothing, which callers can tell apart from failed and
        // cancelled.
        PluginBlockEffect unprepared (nullptr, {});
        EXPECT_EQ (BlockRunner::run (range, unprepared, {}, outcome), nullptr);
        EXPECT_EQ (outcome, BlockRunner::Outcome::nothing);
    }
}
