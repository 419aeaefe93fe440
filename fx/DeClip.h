#pragma once

#include "fx/ClipFinder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Repairs digital clipping: flat-topped runs stuck near a channel's peak are
    rebuilt from a cubic fitted to the good samples around them, and the
    rebuilt peaks are then brought under -0.3 dBFS by a short look-ahead gain. */
namespace fx
{
/** The flat clipped runs of one channel, in order (ClipTop, then
    ClipFinder, at the channel's top). A channel whose top is below 0.05,
    or that has fewer than three flat runs, has none. */
std::vector<ClipRun> findClips (const float* samples, int count);

/** The largest absolute sample. */
float channelPeak (const float* samples, int count);

/** Rebuilds one run in place from a cubic fitted to the unclipped samples
    near it (within 24 on each side, marked false in `clipped`); never lower
    than the samples were, nor above 2.5 times the channel's peak, and a
    crest rebuilt over the ceiling from a top under it has its rise scaled
    to end at the ceiling. x is a stretch of the channel, count samples
    long, in which the run and the marks are counted: it starts at the
    channel's start or at least 24 samples and the run's length before the
    run, and ends likewise after it. False, and unchanged, when it cannot be
    fitted; when the fit nowhere rises more than clipTolerance above the run
    (nothing was cut off there); when a run of the other sign lies closer
    than about a third of the run's length (a square wave's flat tops, whose
    crest its neighbours cannot tell); when, within half the run's length
    beside it, the waveform holds still at a level away from rest, three
    steps in a row on one side or two on each (a stepped wave's lower step:
    the run is its next plateau); or when the rebuilt crest rises past what
    the samples beside the run lead to (isSupportedCrest). */
bool rebuildClip (float* x, int count, const ClipRun& run, const std::vector<bool>& clipped, float peak);

/** The level the rebuilt peaks are brought under: -0.3 dBFS. */
float getDeClipCeiling();

/** How many unclipped samples on each side rebuildClip looks at, at most. */
constexpr int deClipReach = 24;

/** Rebuilds the clipped runs of every channel in place and returns how many
    were rebuilt (0: the buffer is unchanged). The sample rate sets the length
    of the final gain window only. */
int deClip (juce::AudioBuffer<float>& buffer, double sampleRate);
} // namespace fx
