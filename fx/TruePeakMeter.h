#pragma once

#include <vector>

namespace fx
{
/** The peak of a channel up-sampled 4x by two half-band stages: the framework's maximum-quality
    equiripple FIR oversampler (transition 0.05 at -90 dB, then 0.1 at -80 dB), computed a whole
    block of outputs per tap instead of shifting a delay line per sample, which gives the same
    values about ten times faster. Input is fed in blocks of 4096 samples with one extra block of
    silence after the end, so the ringing after the last sample is measured too.

    At four points a cycle and more, the largest up-sampled value can still miss a crest that
    falls between two of them by up to 0.7 dB (a tone near the top of the band whose crests
    keep landing halfway). So each up-sampled value that is a local maximum of the magnitude is
    raised to the crest of the parabola through it and its two neighbours, which leaves a
    crest on the grid as it is and brings a crest between points within 0.06 dB. */
class TruePeakMeter
{
public:
    static constexpr int blockLength = 4096;

    TruePeakMeter();

    /** Largest absolute up-sampled value of one channel; the filters start from silence. */
    float channelPeak (const float* samples, int length);

    /** channelPeak of a channel that arrives in pieces: start, then add each piece in
        order, and finish gives the peak channelPeak gives for the whole channel. */
    void start();
    void add (const float* samples, int count);
    float finish();

private:
    struct Stage
    {
        std::vector<float> taps; // doubled outer taps, pairwise symmetric
        float centre = 0;        // doubled centre tap (the odd outputs are the delayed input)
        int half = 0;            // delay of the odd outputs; the outer taps span 2 * half + 1
        int history() const { return 2 * half + 1; }
    };

    static Stage makeStage (float transitionWidth, float stopbandDb);

    /** The new (even) outputs of a stage for x[0, count), reading back to x[-history]. */
    static void evenOutputs (const Stage& stage, const float* x, int count, float* even);

    /** Runs the block in the input buffer (filled with samples, then zeros) through both stages. */
    void runBlock();

    /** Raises the peak to the crests around the local maxima of one block's up-sampled values,
        s[2 i] = newer[i] and s[2 i + 1] = delayed[i] for i < count, the last two values of the
        block before being s[-2] and s[-1] = delayed[-1]; the last value waits for its right
        neighbour. */
    void raiseToCrests (const float* newer, const float* delayed, int count);

    Stage first, second;
    std::vector<float> work1, work2, even;
    int pending = 0;  // samples of the next block already in the input buffer
    float peak = 0.0f;
    float before[2] {}; // the last two up-sampled values of the previous block
};
} // namespace fx
