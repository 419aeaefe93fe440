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
    return nextStage();
}

bool BlockChain::nextStage()
{
    const juce::ScopedNoDenormals noDenormals;
    current.reset();
    while (nextIndex < stages.size())
    {
        auto stage = stages[nextIndex++]();
        if (stage != nullptr && stage->prepare (range))
        {
            current = std::move (stage);
            firstPassOfCurrent = measuringPasses;
            measuringPasses += std::max (0, current->getMeasuringPasses());
            rewritingCurrent = false;
            return true;
        }
    }
    return false;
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
    current->process (channels, numChannels, position, count, available);
}

bool BlockChain::writeAgain()
{
    const juce::ScopedNoDenormals noDenormals;
    rewritingCurrent = current->writeAgain();
    if (rewritingCurrent)
        return true;

    current->keepResult();
    return nextStage();
}

bool BlockChain::startRewrite (const std::function<bool()>& keepGoing)
{
    return ! rewritingCurrent || current->startRewrite (keepGoing);
}
