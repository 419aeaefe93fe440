#pragma once

namespace fx
{
/** A good sample beside a clipped run: its position relative to the run's
    first sample and its magnitude on the run's side (positive where the
    waveform is as far out as the run). */
struct CrestPoint
{
    double t;
    double value;
};

/** Whether a crest rebuilt `rise` above the run's top is one the samples
    beside the run lead to. Points on each side are nearest first, at least
    two a side.

    Were the cut-off crest rounded, the waveform would rise into the run no
    faster than over its last few steps before it, and fall out of it no
    faster than over its first few after: the crest lies under both lines,
    at most where they meet. A cubic pulled between a gentle slope on one
    side and a steep edge on the other (a sawtooth's ramp and drop) bends
    far above that. And where the steps on both sides slow down towards the
    run, as they do near the top of a crest or at the shoulder of a square
    wave's edge, the crest levels off close by: a rebuild rising more than
    twice as far as the slower side says is refused too. */
bool isSupportedCrest (const CrestPoint* before, int beforeCount, const CrestPoint* after, int afterCount,
                       float top, float rise);
} // namespace fx
