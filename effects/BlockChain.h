#pragma once

#include "effects/BlockEffect.h"

#include <memory>
#include <vector>

/** Block effects run one after another as one effect, each over what the one before wrote:
    one run of the runner, one new store. Each stage's measuring passes read the last result
    (the runner asks for them between writing passes); a stage whose measuring finds nothing
    to do writes nothing and the next one goes on. The stages are made when they are reached,
    so a stage can depend on what those before it measured (not on what the one before it
    does after its measuring passes). A stage gets the chain's range in
    prepare and must not read its layout (that holds the audio before the chain), and a stage
    whose keepResult is false must have written its input unchanged. A stage that never
    writes again (getMostRewrites of 0) has the next stage made when it starts writing, and
    that stage's first measuring pass reads each block as it is written rather than the
    result once more. Every call runs with
    denormals flushed to zero, as a whole-buffer chain run under one guard does. */
class BlockChain : public BlockEffect
{
public:
    /** The next stage, or null to leave it out. */
    using Stage = std::function<std::shared_ptr<BlockEffect>()>;

    /** mostPasses: at most how many passes the stages take together, measuring ones
        included (the runner's progress and its bound on the passes). */
    BlockChain (std::vector<Stage> stages, int mostPasses);

    bool prepare (const BlockRange&) override;
    int getMeasuringPasses() const override { return measuringPasses; }
    void measure (int pass, float* const* channels, int numChannels, juce::int64 position, int count) override;
    bool finishMeasuring (int pass) override;
    int getLookAhead() const override;
    void process (float* const* channels, int numChannels, juce::int64 position, int count, int available) override;
    bool writeAgain() override;
    int getMostRewrites() const override { return mostPasses; }
    bool startRewrite (const std::function<bool()>& keepGoing) override;
    bool keepResult() override { return true; }

private:
    /** Makes the next stage that has something to do current; false when none is left. */
    bool nextStage();

    /** The next stage that prepares, or null. */
    std::shared_ptr<BlockEffect> makeNext();

    std::vector<Stage> stages;
    const int mostPasses;
    BlockRange range;
    size_t nextIndex = 0;
    std::shared_ptr<BlockEffect> current, upcoming;
    int measuringPasses = 0, firstPassOfCurrent = 0;
    bool rewritingCurrent = false, measuringUpcoming = false, upcomingMeasured = false;
    juce::AudioBuffer<float> scratch;
};
