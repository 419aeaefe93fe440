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
} // namespace fx
