#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace fx
{
/** One clipped run of a channel: [start, end) in samples. */
struct ClipRun
{
    juce::int64 start = 0;
    juce::int64 end = 0;
};

/** How far from the channel's peak the samples of a clipped run may lie: a
    clipped crest sits flat at one level, give or take one step of 16-bit
    audio. The top of a smooth crest (a limited one, a low tone) comes
    closer together than the 0.1 dB of a level test, but not that close. */
constexpr float clipTolerance = 1.0f / 32768.0f;

/** Finds the flat clipped runs of one channel fed front to back in pieces of
    any size: runs of two samples or more that sit within clipTolerance of
    the channel's peak, flatter than the slope just outside them. A channel
    whose peak is below 0.05, or that has fewer than three such runs, has none. */
class ClipFinder
{
public:
    /** peak: the channel's largest absolute sample. */
    explicit ClipFinder (float peak);

    /** The channel's next count samples. */
    void add (const float* samples, int count);

    /** After the last samples: the runs, in order. */
    const std::vector<ClipRun>& finish();

private:
    void endRun (juce::int64 end, float atEnd);
    void decide (float slopeAfter);

    bool quiet = false;
    float level = 0.0f;
    juce::int64 position = 0;
    float before1 = 0.0f, before2 = 0.0f; // the last two samples seen

    bool inRun = false, positive = false;
    ClipRun run;
    float lo = 0.0f, hi = 0.0f, slopeBefore = 0.0f;

    // A run that has ended waits for the sample after its end for its slope.
    bool waiting = false;
    ClipRun waitingRun;
    float waitingFlatness = 0.0f, waitingSlopeBefore = 0.0f, waitingAtEnd = 0.0f;

    std::vector<ClipRun> runs;
};
} // namespace fx
