#pragma once

#include "document/Layout.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

/** The range an in-place effect works on: the layout it was taken from, the
    positions [start, end), the channels whose bit is set in mask (bit 0 the
    left or only channel) and the document's sample rate. */
struct BlockRange
{
    LayoutPtr layout;
    juce::int64 start = 0, end = 0;
    int mask = 3;
    double sampleRate = 0.0;

    juce::int64 getLength() const noexcept { return end - start; }

    /** The channels the effect works on, in ascending order. */
    std::vector<int> getChannels() const;
};

/** An in-place effect the runner computes block by block, so that a range of
    any length needs one block of memory rather than a copy of the range.

    The runner reads the worked-on channels of the range front to back, in
    blocks of up to blockSize samples, as often as the effect asks: first
    its measuring passes (the runner hands each block to measure), then a
    writing pass (each block to process, and the result into a new store),
    and further writing passes over that result while the effect asks.
    Positions are counted from the range's start. The effect owns copies of
    its parameters; a result it must hand back goes into a shared holder.
    Runs on the job's thread. */
class BlockEffect
{
public:
    static constexpr int blockSize = 65536;

    virtual ~BlockEffect() = default;

    /** Called first, with the range (whose layout's summaries an effect may
        read). False: nothing to do, and the run "did nothing". */
    virtual bool prepare (const BlockRange&)                                        { return true; }

    /** How many read-only passes come before the writing pass. */
    virtual int getMeasuringPasses() const                                          { return 0; }

    /** One block of a measuring pass. The block is the effect's to use as
        scratch: the next pass reads the range again. */
    virtual void measure (int /*pass*/, float* const* /*channels*/, int /*numChannels*/,
                          juce::int64 /*position*/, int /*count*/)                  {}

    /** After each measuring pass. False: the effect does nothing ("did nothing"). */
    virtual bool finishMeasuring (int /*pass*/)                                     { return true; }

    /** How many samples past each block process may read (a look-ahead). */
    virtual int getLookAhead() const                                                { return 0; }

    /** Changes count samples of each channel in place. The channels hold
        `available` samples: the block and, after it, as much of the
        look-ahead as the range has, not yet changed. */
    virtual void process (float* const* channels, int numChannels, juce::int64 position, int count, int available) = 0;

    /** After a writing pass: true runs another writing pass over what the
        last one wrote (a limiter that tightens until a peak holds), at most
        getMostRewrites() times. */
    virtual bool writeAgain()                                                       { return false; }
    virtual int getMostRewrites() const                                             { return 0; }

    /** Before each writing pass that writeAgain asked for: keepGoing is the
        run's own cancel, for an effect that waits on something (another
        thread) before the pass. False ends the run as cancelled. */
    virtual bool startRewrite (const std::function<bool()>& /*keepGoing*/)          { return true; }

    /** After the last writing pass: false throws the result away ("did nothing"). */
    virtual bool keepResult()                                                       { return true; }
};
