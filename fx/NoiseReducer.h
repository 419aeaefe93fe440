#pragma once

#include "fx/NoiseReduction.h"
#include "fx/SpectralFrame.h"

namespace fx
{
/** Noise reduction of one channel as a running process: frames go in one at
    a time and the finished samples come out behind them, so a signal of any
    length needs a few frames of memory. The overlap-add sums into a ring of
    frames; the Hann window at 75 % overlap squares to the same four-frame
    sum at every position, so the normalisation is a table of one hop.

    Per channel: start, then while hasFramesLeft, addFrame and read what it
    finished. fx::reduceNoise and the block effect both run it, which keeps
    their results equal sample for sample. */
class NoiseReducer
{
public:
    /** See fx::reduceNoise for the parameters. */
    NoiseReducer (const NoiseProfile& profile, float reductionDb, float sensitivity);

    /** False when the profile has too few bins: the audio stays as it is. */
    bool isActive() const noexcept { return active; }

    /** Begins a channel of `length` samples. */
    void start (juce::int64 length);

    bool hasFramesLeft() const noexcept { return nextFrame < length; }

    /** Where the next frame starts; every sample before it is finished. */
    juce::int64 getNextFrame() const noexcept { return nextFrame; }

    /** Reduces the next frame. `signal` points at the sample at position
        signalStart and holds the frame's samples inside the channel. */
    void addFrame (const float* signal, juce::int64 signalStart);

    /** Hands out finished samples [from, from + count), each once and in
        order: from is where the last read ended (0 at first), and from +
        count at most the next frame's start. The ring holds two frames, so
        read after each frame. */
    void read (float* destination, juce::int64 from, int count) noexcept;

private:
    static constexpr int ringSize = 2 * SpectralFrame::size;
    static constexpr int ringMask = ringSize - 1;

    SpectralFrame frame;
    bool active = false;
    float floor = 0.0f;
    std::vector<float> threshold, previous, gains, ring;
    std::vector<float> power; // the window's squared sum at each position of a hop
    juce::int64 length = 0, nextFrame = 0;
};
} // namespace fx
