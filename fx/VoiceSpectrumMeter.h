#pragma once

#include "fx/VoiceAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <vector>

namespace fx
{
/** analyseVoiceSpectrum fed piece by piece. It keeps the mono mix only as far back as the
    next transform frame reaches, and per 10 ms block its level and per frame (a quarter of
    a transform length apart) its ten band powers: the speech gate and the noise floor are
    percentiles over the whole audio. That is 8 bytes per 10 ms and 80 bytes per frame, and
    at the end a copy of one column of either: at most about 100 MB for three hours at
    48 kHz, whatever the channel count. */
class VoiceSpectrumMeter
{
public:
    /** expectedLength: how many samples will be added, when known, so that the per-block
        and per-frame values are allocated once rather than grown (and copied) as they come. */
    VoiceSpectrumMeter (double sampleRate, int numChannels, juce::int64 expectedLength = 0);

    /** Adds the next count samples of every channel. */
    void add (const float* const* channels, int count);

    /** The spectrum of everything added. */
    VoiceSpectrum finish();

private:
    void transformFrames (bool last);
    std::array<double, 10> bandPowers (const std::vector<double>& power) const;

    double sampleRate;
    int numChannels, order, frameLength, tenMs;
    float weight;
    juce::int64 length = 0;

    std::vector<double> levels;
    double squares = 0.0;
    int inBlock = 0;

    std::vector<float> mono;      // the mono mix from the next frame's start
    juce::int64 monoStart = 0;    // where mono[0] is
    juce::int64 nextFrame = 0;    // the start of the next frame to transform

    std::array<int, 10> lo {}, hi {};
    std::vector<float> window;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<std::complex<float>> packed, spectrum;
    std::vector<double> powerA, powerB;
    std::vector<std::array<double, 10>> framePowers;
};
} // namespace fx
