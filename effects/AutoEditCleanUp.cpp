#include "effects/AutoEditCleanUp.h"

#include "autoedit/CallerLevelMatch.h"
#include "autoedit/SpeechCleanUp.h"
#include "effects/BlockEffects.h"

#include <atomic>
#include <optional>

namespace AutoEditCleanUp
{
namespace
{
/** autoedit::CallerLevelMatch as a block effect: one measuring pass, then the mix. */
class PhonePass : public BlockEffect
{
public:
    explicit PhonePass (std::vector<autoedit::Turn> t) : turns (std::move (t)) {}

    bool prepare (const BlockRange& range) override
    {
        match.emplace (turns, range.sampleRate, range.getLength(), (int) range.getChannels().size());
        return true;
    }

    int getMeasuringPasses() const override { return 1; }

    void measure (int, float* const* channels, int numChannels, juce::int64 position, int count) override
    {
        match->measure (channels, numChannels, position, count);
    }

    bool finishMeasuring (int) override
    {
        match->finishMeasuring();
        return true;
    }

    void process (float* const* channels, int numChannels, juce::int64 position, int count, int) override
    {
        match->process (channels, numChannels, position, count);
    }

private:
    std::vector<autoedit::Turn> turns;
    std::optional<autoedit::CallerLevelMatch> match;
};
} // namespace

std::vector<BlockRunner::Stage> stages (const std::vector<autoedit::Turn>& turns, bool phoneIn, double targetLufs)
{
    // A range with nothing clipped keeps its audio for the next stage.
    std::vector<BlockRunner::Stage> list { { BlockEffects::deClip (std::make_shared<std::atomic<juce::int64>> (0)), false } };
    if (phoneIn && autoedit::detail::hasBothSides (turns))
        list.push_back ({ std::make_shared<PhonePass> (turns), true });
    list.push_back ({ BlockEffects::normalizeLoudness (targetLufs, -1.0), true });
    return list;
}
} // namespace AutoEditCleanUp
