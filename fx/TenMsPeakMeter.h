#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace fx
{
/** The peak of each whole 10 ms block (the largest absolute sample of any channel), fed piece
    by piece, and a percentile of them in dB. Keeps 4 bytes per 10 ms: about 4 MB for three
    hours at 48 kHz. */
class TenMsPeakMeter
{
public:
    /** expectedLength: how many samples will be added, when known, so that the peaks are
        allocated once. */
    explicit TenMsPeakMeter (double sampleRate, juce::int64 expectedLength = 0);

    /** Adds the next count samples of every channel. */
    void add (const float* const* channels, int numChannels, int count);

    /** The level in dB that the given share (0..1) of the blocks reach at most; the
        fallback when not one whole block was added. */
    double getPercentileDb (double share, double fallback);

private:
    int tenMs;
    int inBlock = 0;
    float peak = 0.0f;
    std::vector<float> peaks;
};
} // namespace fx
