#pragma once

#include "autoedit/Analysis.h"
#include "fx/BiquadCascade.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace autoedit
{
/** The phone pass of the clean-up after Auto Edit's cuts, run front to back
    in blocks of any size: the caller's stretches get the "Phone call
    clean-up" EQ, levelled to the presenter within 9 dB, faded in and out
    over 20 ms at each edge.

    First every block goes through measure, in order from the start; then
    finishMeasuring sets the gain; then every block goes through process,
    in order from the start. The level of each side is gated over 10 ms
    blocks wherever they fall against the caller's blocks, so any block
    size gives what one block over the whole range gives. */
class CallerLevelMatch
{
public:
    CallerLevelMatch (const std::vector<Turn>& turns, double sampleRate, juce::int64 length, int numChannels);

    void measure (const float* const* channels, int numChannels, juce::int64 position, int count);

    /** The gain that brings the equalized caller to the presenter. */
    float finishMeasuring();

    /** Mixes the equalized, levelled caller into the block in place. */
    void process (float* const* channels, int numChannels, juce::int64 position, int count);

    /** The 10 ms blocks of one side (caller: the weight of the cleaned
        caller above 0.5 at the block's middle) as mean powers, gathered
        from blocks of samples handed in order from position 0. */
    class GatedLevel
    {
    public:
        GatedLevel (double sampleRate, int numChannels, bool caller);

        /** count samples of each channel from the position the last add
            ended at; weights holds the caller weight of each of them. */
        void add (const float* const* channels, int numChannels, const float* weights, int count);

        /** The mean power in dB of the blocks, leaving out those 30 dB or
            more below the loudest; -100 when there is none. */
        double finish() const;

    private:
        const int blockLength, numChannels;
        const bool caller;
        juce::AudioBuffer<float> pending;
        int filled = 0;
        bool middleIsCaller = false;
        std::vector<double> powers;
    };

    /** The weight of the cleaned caller signal for count samples from
        position: 1 inside a stretch, fading over 20 ms centred on each of
        its edges, 0 past length. */
    static void fillWeights (const std::vector<Turn>& stretches, double sampleRate, juce::int64 length,
                             juce::int64 position, int count, float* weights);

private:
    /** The block, equalized, into `equalized`, the EQ running on from the last block. */
    void equalize (const float* const* channels, int numChannels, juce::int64 position, int count);

    std::vector<Turn> stretches;
    double sampleRate;
    juce::int64 length;
    juce::IIRCoefficients sections[10];
    int numSections = 0;
    std::vector<float> weights;
    juce::AudioBuffer<float> equalized;
    std::vector<fx::CascadeState> states;
    GatedLevel presenterLevel, callerLevel;
    float gain = 1.0f;
};
} // namespace autoedit
