#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The small in-place operations behind Amplify, Normalize, the fades, Invert,
    Reverse and Remove DC Offset, and the peak measurement used to report
    levels. Each works on the whole buffer it is given, on the calling thread. */
namespace fx
{
/** Multiplies every channel by the gain. The gain is limited to -200..+60 dB
    (a non-finite value counts as 0 dB); -200 dB silences. A buffer flagged as
    cleared is left alone. */
void amplify (juce::AudioBuffer<float>& buffer, float gainDb);

/** Scales the buffer so that its peak reaches targetDb (limited to -200..+60,
    a non-finite value counts as 0; at or below -100 dB the result is silence).
    Linked: one gain for all channels from the loudest; otherwise each channel
    is brought to the target on its own. Silent channels stay silent. */
void normalizePeak (juce::AudioBuffer<float>& buffer, float targetDb, bool linked);

/** The factor normalizePeak scales by to bring a peak to targetDb (peak above 0). */
double normalizeGain (float peak, float targetDb);

/** Multiplies samples by a gain held in double, storing only the products: the
    gain may be far outside the float range when a peak is tiny (a denormal). */
void scaleSamples (float* samples, int count, double gain) noexcept;

/** The largest absolute sample of one channel; 0 for a buffer flagged as cleared. */
float channelPeak (const juce::AudioBuffer<float>& buffer, int channel);

/** The peak of all channels in dBFS, floored at -200 (also for silence and no channels). */
float peakDb (const juce::AudioBuffer<float>& buffer);

/** Multiplies every sample by -1; a buffer flagged as cleared is left alone. */
void invert (juce::AudioBuffer<float>& buffer);

/** Reverses the order of the samples of every channel; a cleared buffer is left alone. */
void reverse (juce::AudioBuffer<float>& buffer);

/** Subtracts each channel's mean (summed in double precision). */
void removeDcOffset (juce::AudioBuffer<float>& buffer);

/** Adds the samples to sum one after another, in double precision, as
    removeDcOffset sums a channel; a channel summed in pieces gives the same. */
void addSamples (const float* samples, int count, double& sum) noexcept;

/** The fade curves, as the dialogs number them. Any other number fades linearly. */
enum FadeCurve
{
    fadeLinear = 0,
    fadeSine = 1,
    fadeSquared = 2,
    fadeCosine = 3
};

/** Multiplies the buffer by a curve that runs from exactly 0 to exactly 1
    (fade in) or from 1 to 0 (fade out). Fewer than 2 samples: no change. */
void fade (juce::AudioBuffer<float>& buffer, bool fadeIn, int curve);

/** The part [first, first + count) of a fade that is total samples long,
    applied to count samples of each channel: fade over a whole range is this
    over its pieces in turn. Fewer than 2 samples in total: no change. */
void fadeRange (float* const* channels, int numChannels, int count, juce::int64 first, juce::int64 total,
                bool fadeIn, int curve);
} // namespace fx
