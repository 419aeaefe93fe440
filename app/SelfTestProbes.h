#pragma once

#include "document/AudioDocument.h"
#include "multitrack/Session.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

/** The largest absolute sample of channel 0 of a clip's whole source audio
    (not just the part the clip plays); 0 when there is no such clip or audio. */
float clipSourcePeak (const Session& session, int clipId);

/** The largest absolute sample over all channels of the session's mix from
    0 to its length, rendered offline. */
float sessionMixPeak (Session& session);

/** 20 log10 of a clip's linear gain; -100 when the gain is 0 or below -100 dB,
    or when there is no such clip. */
double clipGainDb (const Session& session, int clipId);

/** A mouse event for the Multitrack View with the left button held: the view
    is both its event and its originating component, and the event and the
    press happen now. Delivered by calling the view's mouse handlers directly. */
juce::MouseEvent makeMultitrackMouseEvent (juce::Component& view, juce::Point<float> position,
                                           juce::Point<float> downPosition, bool moved, int clicks);
} // namespace SelfTestProbes
