#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "fx/WsolaStretcher.h"

#include <functional>

/** Offline changes of a buffer's time base. Each returns a new buffer and
    leaves the input as it was.

    Lengths are worked out in 64 bits before anything is allocated: a result
    longer than 2,147,483,647 samples per channel, or one that would need more
    memory than the machine can spare, is refused with a message in `error`
    and an empty buffer (no channels, no samples). A cancel also gives an
    empty buffer, with `error` left empty. */
namespace fx
{
/** Changes the length by `ratio` (above 1: longer and slower) without
    changing the pitch, by waveform-similarity overlap-add (WSOLA). The result
    has round (length x ratio) samples per channel. A non-finite ratio counts
    as 0; a result shorter than one sample is one silent sample. */
juce::AudioBuffer<float> wsolaStretch (const juce::AudioBuffer<float>& buffer, double sampleRate, double ratio,
                                       const std::function<bool (float)>& progress, juce::String& error);

/** Changes the length by `factor` (limited to 0.25..4) and the pitch by
    `semitones` (limited to -24..+24) independently: a WSOLA stretch by
    pitch ratio x factor followed by resampling by the pitch ratio. Non-finite
    values count as 0. */
juce::AudioBuffer<float> stretchAndPitch (const juce::AudioBuffer<float>& buffer, double sampleRate, double factor,
                                          double semitones, const std::function<bool (float)>& progress,
                                          juce::String& error);

/** stretchAndPitch over a signal of numChannels channels of `length`
    samples read through `reader` front to back, its result handed to `sink`
    piece by piece in order: the same samples, with a few blocks of memory
    whatever the length. Nothing caps the result's length. False when
    progress answered false or the sink refused a piece (a full disk). */
bool stretchAndPitch (int numChannels, juce::int64 length, double sampleRate, double factor, double semitones,
                      const WsolaStretcher::Reader& reader,
                      const std::function<bool (const float* const* data, int count)>& sink,
                      const std::function<bool (float)>& progress);

/** Converts the buffer from one sample rate to another with the program's
    sinc resampler: ceil (length x destination / source) samples. Rates less
    than 0.5 Hz apart, or an empty buffer, give a copy; a rate that is not
    above 0 is refused. */
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& buffer, double sourceRate,
                                   double destinationRate, juce::String& error);
} // namespace fx
