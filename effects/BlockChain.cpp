#include "effects/BlockChain.h"

BlockChain::BlockChain (std::vector<Stage> s, int most)
    : stages (std::move (s)), mostPasses (most)
{
}

bool BlockChain::prepare (const BlockRange& r)
{
    range = r;
    nextIndex = 0;
    measuringPasses = 0;
    upcoming.reset();
    scratch.setSize ((int) r.getChannels().size(), blockSize);
    return nextStage();
}

std::shared_ptr<BlockEffect> BlockChain::makeNext()
{
    while (nextIndex < stages.size())
        if (auto stage = stages[nextIndex++](); stage != nullptr && stage->prepare (range))
            return stage;
    return nullptr;
}

bool BlockChain::nextStage()
{
    const juce::ScopedNoDenormals noDenormals;
    current = upcoming != nullptr ? std::move (upcoming) : makeNext();
    upcoming.reset();
    if (current == nullptr)
        return false;

    firstPassOfCurrent = measuringPasses;
    rewritingCurrent = false;
    if (! upcomingMeasured)
    {
        measuringPasses += std::max (0, current->getMeasuringPasses());
        return true;
    }

    // Its first measuring pass ran over what the stage before wrote, as that was written.
    upcomingMeasured = false;
    --firstPassOfCurrent;
    measuringPasses += current->getMeasuringPasses() - 1;
    return finishMeasuring (firstPassOfCurrent);
}

void BlockChain::measure (int pass, float* const* channels, int numChannels, juce::int64 position, int count)
{
    const juce::ScopedNoDenormals noDenormals;
    current->measure (pass - firstPassOfCurrent, channels, numChannels, position, count);
}

bool BlockChain::finishMeasuring (int pass)
{
    const juce::ScopedNoDenormals noDenormals;
    if (current->finishMeasuring (pass - firstPassOfCurrent))
        return true;

    // This stage has nothing to write (and its measuring passes still to come are dropped);
    // the next one measures (or writes) the same audio.
    measuringPasses = pass + 1;
    return nextStage();
}

int BlockChain::getLookAhead() const
{
    return current != nullptr ? current->getLookAhead() : 0;
}

void BlockChain::process (float* const* channels, int numChannels, juce::int64 position, int count, int available)
{
    const juce::ScopedNoDenormals noDenormals;
    if (position == 0 && ! rewritingCurrent && current->getMostRewrites() == 0)
    {
        // A stage that never writes again is the last to write before the next stage
        // measures: the next one is made now and measures each block as it is written,
        // which saves reading the result once more.
        upcoming = makeNext();
        upcomingMeasured = false;
        measuringUpcoming = upcoming != nullptr && upcoming->getMeasuringPasses() > 0;
    }

    current->process (channels, numChannels, position, count, available);

    if (measuringUpcoming)
    {
        // measure may use its block as scratch; the written block must stay as it is.
        for (int c = 0; c < numChannels; ++c)
            scratch.copyFrom (c, 0, channels[c], count);
        upcoming->measure (0, scratch.getArrayOfWritePointers(), numChannels, position, count);
    }
}

bool BlockChain::writeAgain()
{
    const juce::ScopedNoDenormals noDenormals;
    rewritingCurrent = current->writeAgain();
    if (rewritingCurrent)
        return true;

    current->keepResult();
    upcomingMeasured = measuringUpcoming;
    measuringUpcoming = false;
    return nextStage();
}

bool BlockChain::startRewrite (const std::function<bool()>& keepGoing)
{
    return ! rewritingCurrent || current->startRewrite (keepGoing);
}
