#include "effects/BlockEffects.h"

#include "fx/CeilingLimiter.h"
#include "fx/ClipTop.h"
#include "fx/DeClip.h"
#include "fx/NoiseReducer.h"

#include <algorithm>

namespace BlockEffects
{
namespace
{
/** One NoiseReducer a channel. A block's samples are finished by the frames
    that start inside it, which read up to a frame past its end: the
    look-ahead. Each frame reads only samples from its own start on, and
    each read writes only samples before the next frame's start, so the
    block is changed in place as it goes. */
class NoiseReduction : public BlockEffect
{
public:
    NoiseReduction (const fx::NoiseProfile& p, float reduction, float sensitivity)
        : profile (p), reductionDb (reduction), sensitivityFactor (sensitivity)
    {
    }

    bool prepare (const BlockRange& range) override
    {
        length = range.getLength();
        reducers.clear();

        for (size_t c = 0; c < range.getChannels().size(); ++c)
        {
            reducers.push_back (std::make_unique<fx::NoiseReducer> (profile, reductionDb, sensitivityFactor));
            reducers.back()->start (length);
        }

        return true;
    }

    int getLookAhead() const override { return fx::SpectralFrame::size; }

    void process (float* const* channels, int numChannels, juce::int64 position, int count, int) override
    {
        const auto end = position + count;

        for (int j = 0; j < numChannels && j < (int) reducers.size(); ++j)
        {
            auto& reducer = *reducers[(size_t) j];

            // An unusable profile leaves the audio as it is, as the whole-buffer form does.
            if (! reducer.isActive())
                continue;

            auto written = position;

            while (written < end)
            {
                if (reducer.hasFramesLeft() && reducer.getNextFrame() < end)
                    reducer.addFrame (channels[j], position);

                const auto finished = std::max (written, std::min ({ reducer.getNextFrame(), end, length }));
                reducer.read (channels[j] + (written - position), written, (int) (finished - written));
                written = finished;
            }
        }
    }

private:
    fx::NoiseProfile profile;
    float reductionDb, sensitivityFactor;
    juce::int64 length = 0;
    std::vector<std::unique_ptr<fx::NoiseReducer>> reducers;
};

/** fx::deClip over blocks. The writing pass keeps, for each channel, a
    window of the original samples from `reach` before the block to `reach`
    after it, where reach covers the ceiling gain's reach, the longest run
    and the rebuild's neighbours. Every run near the block is rebuilt in the
    window (a run near two blocks is rebuilt alike in both: the fit reads
    only original samples) and the gain runs over the rebuilt window. */
class DeClip : public BlockEffect
{
public:
    explicit DeClip (std::shared_ptr<std::atomic<juce::int64>> r) : rebuiltCount (std::move (r)) {}

    bool prepare (const BlockRange& range) override
    {
        length = range.getLength();
        sampleRate = range.sampleRate;
        const auto numChannels = range.getChannels().size();
        tops.assign (numChannels, {});
        peaks.assign (numChannels, 0.0f);
        runs.assign (numChannels, {});
        finders.clear();
        rebuilt = 0;
        store (0);
        return true;
    }

    int getMeasuringPasses() const override { return 2; }

    void measure (int pass, float* const* channels, int numChannels, juce::int64, int count) override
    {
        for (int j = 0; j < numChannels; ++j)
        {
            if (pass == 0)
                tops[(size_t) j].add (channels[j], count);
            else
                finders[(size_t) j].add (channels[j], count);
        }
    }

    bool finishMeasuring (int pass) override
    {
        if (pass == 0)
        {
            for (size_t j = 0; j < tops.size(); ++j)
            {
                peaks[j] = tops[j].getPeak();
                finders.emplace_back (tops[j].getTop(), tops[j].getTolerance());
            }
            return true;
        }

        juce::int64 longest = 0;
        bool any = false;

        for (size_t j = 0; j < finders.size(); ++j)
        {
            runs[j] = finders[j].finish();
            any = any || ! runs[j].empty();

            for (const auto& run : runs[j])
                longest = std::max (longest, run.end - run.start);
        }

        if (! any)
            return false;

        limiter = std::make_unique<fx::CeilingLimiter> (length, sampleRate, fx::getDeClipCeiling());
        gainReach = limiter->getReach();
        // A run the gain reads is rebuilt from 24 samples beside it and looks
        // its own length further for a run of the other sign, as it would in
        // the whole channel.
        reach = (int) std::min<juce::int64> (length, gainReach + 2 * longest + fx::deClipReach + 1);
        windows.assign (runs.size(), std::vector<float> ((size_t) (2 * reach + blockSize)));
        histories.assign (runs.size(), std::vector<float> ((size_t) reach));
        return true;
    }

    int getLookAhead() const override { return reach; }

    void process (float* const* channels, int numChannels, juce::int64 position, int count, int available) override
    {
        const auto windowStart = std::max<juce::int64> (0, position - reach);
        const auto windowEnd = position + available;
        const auto size = (int) (windowEnd - windowStart);
        const auto nextStart = std::max<juce::int64> (0, position + count - reach);
        std::vector<const float*> input ((size_t) numChannels);

        for (int j = 0; j < numChannels; ++j)
        {
            auto& window = windows[(size_t) j];
            auto& history = histories[(size_t) j];
            const auto before = (int) (position - windowStart);
            std::copy (history.begin(), history.begin() + before, window.begin());
            std::copy (channels[j], channels[j] + available, window.begin() + before);
            std::copy (window.begin() + (nextStart - windowStart), window.begin() + (position + count - windowStart), history.begin());
            rebuildNear ((size_t) j, window.data(), windowStart, windowEnd, size, position, count);
            input[(size_t) j] = window.data();
        }

        limiter->process (input.data(), channels, numChannels, windowStart, position, count);
    }

    bool keepResult() override
    {
        store (rebuilt);
        return rebuilt > 0;
    }

private:
    void store (juce::int64 value)
    {
        if (rebuiltCount != nullptr)
            rebuiltCount->store (value);
    }

    /** Rebuilds, in the window, the runs the gain over the block reads, and
        counts those that start in the block. */
    void rebuildNear (size_t j, float* window, juce::int64 windowStart, juce::int64 windowEnd, int size,
                      juce::int64 position, int count)
    {
        const auto& channelRuns = runs[j];
        if (channelRuns.empty())
            return;

        auto first = std::partition_point (channelRuns.begin(), channelRuns.end(),
                                           [&] (const fx::ClipRun& r) { return r.end <= windowStart; });
        clipped.assign ((size_t) size, false);

        for (auto r = first; r != channelRuns.end() && r->start < windowEnd; ++r)
            for (auto i = std::max (r->start, windowStart); i < std::min (r->end, windowEnd); ++i)
                clipped[(size_t) (i - windowStart)] = true;

        for (auto r = first; r != channelRuns.end() && r->start < position + count + gainReach; ++r)
        {
            if (r->end <= position - gainReach)
                continue;

            const fx::ClipRun local { r->start - windowStart, r->end - windowStart };
            if (fx::rebuildClip (window, size, local, clipped, peaks[j]) && r->start >= position && r->start < position + count)
                ++rebuilt;
        }
    }

    std::shared_ptr<std::atomic<juce::int64>> rebuiltCount;
    juce::int64 length = 0, rebuilt = 0;
    double sampleRate = 0.0;
    int reach = 0, gainReach = 0;
    std::vector<fx::ClipTop> tops;
    std::vector<float> peaks;
    std::vector<fx::ClipFinder> finders;
    std::vector<std::vector<fx::ClipRun>> runs;
    std::unique_ptr<fx::CeilingLimiter> limiter;
    std::vector<std::vector<float>> windows, histories;
    std::vector<bool> clipped;
};
} // namespace

std::shared_ptr<BlockEffect> reduceNoise (const fx::NoiseProfile& profile, float reductionDb, float sensitivity)
{
    return std::make_shared<NoiseReduction> (profile, reductionDb, sensitivity);
}

std::shared_ptr<BlockEffect> deClip (std::shared_ptr<std::atomic<juce::int64>> rebuilt)
{
    return std::make_shared<DeClip> (std::move (rebuilt));
}
} // namespace BlockEffects
