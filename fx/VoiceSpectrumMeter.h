#pragma once

#include "fx/VoiceAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <vector>

namespace fx
{
/** analyseVoiceSpectrum in two passes over the audio, each fed piece by piece: the first
    takes the level of each 10 ms of the mono mix and from them the speech gate, the second
    the transform frames (a quarter of a transform length apart), adding up the band powers
    of those the gate lets through and keeping, per band, the tenth of the frames with the
    least power for the noise floor. So it holds 8 bytes per 10 ms during the first pass and
    one bit per 10 ms and 8 bytes per band for a tenth of the frames during the second:
    about 17 and 8 MB for three hours at 48 kHz, whatever the channel count. */
class VoiceSpectrumMeter
{
public:
    VoiceSpectrumMeter (double sampleRate, int numChannels);

    /** The first pass: adds the next count samples of every channel. */
    void addLevels (const float* const* channels, int count);

    /** Ends the first pass. False when the audio is too short to look at (the spectrum is then
        not valid, and no second pass is needed). */
    bool finishLevels();

    /** The second pass, over the same audio: adds the next count samples of every channel. */
    void addFrames (const float* const* channels, int count);

    /** The spectrum, after both passes. */
    VoiceSpectrum finish();

private:
    template <typename Fn>
    void mix (const float* const* channels, int start, int count, Fn&& fn) const;
    void transformFrames (bool last);
    void addFrame (const std::vector<double>& power);

    double sampleRate;
    int numChannels, order, frameLength, tenMs;
    float weight;
    juce::int64 length = 0, framesLength = 0;
    bool looked = false;

    std::vector<double> levels;
    double squares = 0.0;
    int inBlock = 0;
    std::vector<bool> activeBlocks;

    std::vector<float> mono;      // the mono mix from the next frame's start
    juce::int64 monoStart = 0;    // where mono[0] is
    juce::int64 nextFrame = 0;    // the start of the next frame to transform
    juce::int64 frameIndex = 0;

    std::array<int, 10> lo {}, hi {};
    std::vector<float> window;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<std::complex<float>> packed, spectrum;
    std::vector<double> powerA, powerB;

    std::array<double, 10> activeSum {};
    int activeFrames = 0;
    size_t quietCount = 0;                      // how many of each band's lowest powers to keep
    std::array<std::vector<double>, 10> quiet;  // max-heaps of each band's lowest powers
};
} // namespace fx
