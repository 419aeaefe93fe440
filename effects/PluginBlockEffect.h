#pragma once

#include "effects/BlockEffect.h"
#include "plugins/PluginRenderStream.h"

#include <functional>
#include <memory>

/** A prepared plug-in rendered offline as a block effect: the worked-on
    channels stream through it together, its latency taken out, giving
    sample for sample what PluginHost::renderBlocks gives over the whole
    range. A plug-in with one output and at most one input takes one
    channel per writing pass instead, reset between passes by
    resetBetweenPasses (given the run's cancel to ask while it waits; its
    false cancels the run). A plug-in without outputs does nothing.

    The instance is the effect's alone while it runs; the effect never
    prepares, releases or deletes it. */
class PluginBlockEffect : public BlockEffect
{
public:
    using Reset = std::function<bool (const std::function<bool()>& keepGoing)>;

    PluginBlockEffect (std::shared_ptr<juce::AudioProcessor> plugin, Reset resetBetweenPasses);

    bool prepare (const BlockRange& range) override;
    int getLookAhead() const override;
    void process (float* const* channels, int numChannels, juce::int64 position, int count, int available) override;
    bool writeAgain() override;
    int getMostRewrites() const override                    { return passes - 1; }
    bool startRewrite (const std::function<bool()>& keepGoing) override;

private:
    std::shared_ptr<juce::AudioProcessor> plugin;
    Reset reset;
    std::unique_ptr<PluginRenderStream> stream;
    juce::int64 length = 0;
    int numWorked = 0, passes = 1, pass = 0;
    bool perChannel = false;
};
