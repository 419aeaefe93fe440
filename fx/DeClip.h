#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Repairs digital clipping: flat-topped runs stuck near a channel's peak are
    rebuilt from a cubic fitted to the good samples around them, and the
    rebuilt peaks are then brought under -0.3 dBFS by a short look-ahead gain. */
namespace fx
{
/** One clipped run of a channel: [start, end) in samples. */
struct ClipRun
{
    int start = 0;
    int end = 0;
};

/** The flat clipped runs of one channel, in order. A channel whose peak is
    below 0.05, or that has fewer than three flat runs, has none. */
std::vector<ClipRun> findClips (const float* samples, int count);

/** Rebuilds the clipped runs of every channel in place and returns how many
    were rebuilt (0: the buffer is unchanged). The sample rate sets the length
    of the final gain window only. */
int deClip (juce::AudioBuffer<float>& buffer, double sampleRate);
} // namespace fx
