#pragma once

#include "document/AudioDocument.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** The level probes the self tests measure the editor's results with. */
namespace SelfTestProbes
{
/** channels x (int) (seconds x rate) samples of amplitude x sin (2 pi f j / rate), the same on every channel. */
juce::AudioBuffer<float> testToneBuffer (int channels, double seconds, double frequency, double rate, float amplitude);

/** 20 log10 of the RMS of channel 0 over the middle half of the document; -200 for silence. */
double middleRmsDb (const AudioDocument& document);

/** 20 log10 of the largest absolute sample of the first second over all channels, floored at -100. */
double firstSecondPeakDb (const AudioDocument& document);

/** The mean power of `buffer` (channel 0) over the 20 ms windows where the
    reference is quiet (RMS under 0.001), in dB; 0 when there is no such window. */
double gapLevelDb (const juce::AudioBuffer<float>& reference, double referenceRate, const juce::AudioBuffer<float>& buffer);

/** The integrated loudness of a file at its own rate and its length; {-200, 0} when it cannot be read. */
std::pair<double, juce::int64> fileLoudness (const juce::File& file);
} // namespace SelfTestProbes
