/*
 * Builds the ordered list of block stages that cleans up a recording after automatic cuts, for a
 * block runner to carry out. Two adapters fit existing processing to the block effect interface:
 * one drives a caller level matcher through prepare, measuring and mixing, the other forwards to
 * the de-clipper and reports its count. The matcher exists only once prepare has run, so measuring
 * and processing must come after it.
 */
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

    // The matcher needs the range's rate, length and channel count, which are not known at
    // construction. A second prepare replaces it, so nothing measured earlier carries over.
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
    // Empty until prepare; measure, finishMeasuring and process dereference it without a check.
    std::optional<autoedit::CallerLevelMatch> match;
};

/** BlockEffects::deClip that logs how many clipped peaks it rebuilt, as the whole-buffer clean-up does. */
class LoggedDeClip : public BlockEffect
{
public:
    LoggedDeClip() : inner (BlockEffects::deClip (rebuilt)) {}

    bool prepare (const BlockRange& range) override { return inner->prepare (range); }
    int getMeasuringPasses() const override { return inner->getMeasuringPasses(); }
    void measure (int pass, float* const* channels, int numChannels, juce::int64 position, int count) override
    {
        inner->measure (pass, channels, numChannels, position, count);
    }
    bool finishMeasuring (int pass) override { return inner->finishMeasuring (pass); }
    int getLookAhead() const override { return inner->getLookAhead(); }
    void process (float* const* channels, int numChannels, juce::int64 position, int count, int available) override
    {
        inner->process (channels, numChannels, position, count, available);
    }
    bool writeAgain() override { return inner->writeAgain(); }
    int getMostRewrites() const override { return inner->getMostRewrites(); }

    bool keepResult() override
    {
        // The inner effect decides first, so the count is logged only when its result is kept and
        // at least one peak was rebuilt.
        const bool keep = inner->keepResult();
        if (keep && *rebuilt > 0)
            juce::Logger::writeToLog ("Auto Edit clean-up: " + juce::String ((juce::int64) *rebuilt) + " clipped peaks rebuilt");
        return keep;
    }

private:
    // Shared with the inner effect, which is handed this counter in the constructor. Members are
    // initialized in declaration order, so it must stay above inner, or deClip would receive a
    // pointer not yet constructed.
    std::shared_ptr<std::atomic<juce::int64>> rebuilt = std::make_shared<std::atomic<juce::int64>> (0);
    std::shared_ptr<BlockEffect> inner;
};
} // namespace

std::vector<BlockRunner::Stage> stages (const std::vector<autoedit::Turn>& turns, bool phoneIn, double targetLufs)
{
    // A range with nothing clipped keeps its audio for the next stage.
    std::vector<BlockRunner::Stage> list { { std::make_shared<LoggedDeClip>(), false } };
    // With turns from one side only there is no second voice to match, so the stage is left out.
    if (phoneIn && autoedit::detail::hasBothSides (turns))
        list.push_back ({ std::make_shared<PhonePass> (turns), true });
    // Loudness goes last: a stage after it could move the level away from targetLufs again.
    list.push_back ({ BlockEffects::normalizeLoudness (targetLufs, -1.0), true });
    return list;
}
} // namespace AutoEditCleanUp
