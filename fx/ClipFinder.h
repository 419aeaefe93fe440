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

/** How far a rebuilt crest must rise above its run to be called cut off:
    one step of 16-bit audio. */
constexpr float clipTolerance = 1.0f / 32768.0f;

/** Finds the flat clipped runs of one channel fed front to back in pieces of
    any size: runs of two samples or more held within the tolerance below
    the channel's top (ClipTop), flatter than the slope just outside them,
    which must also be steep beside the tolerance. The top of a smooth crest
    (a limited one, a low tone) has samples close to its peak, but the
    waveform just outside them falls no more than about 16 times as far as
    they lie below it; a clipped crest was cut off while the waveform was
    still rising, so it falls away much faster. A channel whose top is
    below 0.05, or that has fewer than three such runs, has none. A click
    above the top is a run of one sample, or is not flat, and is passed
    over. */
class ClipFinder
{
public:
    /** top: the channel's top (ClipTop::getTop: its largest absolute
        sample unless a click stands above the rest); tolerance: how far
        below it a clipped run's samples may lie (ClipTop::getTolerance). */
    ClipFinder (float top, float tolerance);

    /** The channel's next count samples. */
    void add (const float* samples, int count);

    /** After the last samples: the runs, in order. */
    const std::vector<ClipRun>& finish();

private:
    void endRun (juce::int64 end, float atEnd);
    void decide (float slopeAfter);

    bool quiet = false;
    float level = 0.0f, steepness = 0.0f;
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
