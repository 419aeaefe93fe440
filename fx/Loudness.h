#pragma once

#include "fx/FxUtil.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <vector>

namespace fx
{
/** Programme loudness after ITU-R BS.1770-4 with the EBU R128 gates. The defaults are the
    values of an empty measurement. */
struct Loudness
{
    double integratedLufs = -std::numeric_limits<double>::infinity();
    double momentaryMaxLufs = -std::numeric_limits<double>::infinity();  // highest 400 ms window
    double shortTermMaxLufs = -std::numeric_limits<double>::infinity();  // highest 3 s window
    double loudnessRangeLu = 0.0;
    double truePeakDbtp = -200.0;     // peak of the 4x oversampled signal
    double samplePeakDbfs = -200.0;   // largest absolute sample
};

/** The loudness part of measureLoudness (everything but the true peak) as a running
    measurement: the pieces of a range, all channels together and in order, give what
    measureLoudness gives for the whole range. */
class LoudnessMeter
{
public:
    LoudnessMeter (double sampleRate, int numChannels);

    /** The next count samples of every channel. */
    void add (const float* const* channels, int count);

    /** The measurement of what was added; the true peak is left at -200. */
    Loudness getLoudness() const;

    /** One biquad in transposed direct form II, in double precision. */
    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

private:
    struct ChannelState
    {
        double s1 = 0, s2 = 0, t1 = 0, t2 = 0, squares = 0;
    };

    Biquad shelf, highPass;
    long blockLength = 1, blockFill = 0;
    bool measuring = false;
    std::vector<ChannelState> states;
    std::vector<double> blocks;      // mean square of each whole 100 ms block, channels summed
    juce::uint32 peakBits = 0;       // the largest finite magnitude, as float bits
};

/** Measures the whole buffer (read only). Progress runs to 0.5 over the loudness pass, 0.6 after
    the sample peak and 1.0 after the true peak; a cancel during the loudness pass returns the
    empty measurement, a cancel at 0.6 leaves the true peak at -200. */
Loudness measureLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate,
                          const ProgressFn& progress = {});

/** The peak of the 4x oversampled signal in dBTP, floored at -200. */
double measureTruePeak (const juce::AudioBuffer<float>& buffer);

/** Brings the buffer to the target loudness and holds its true peak under the ceiling with up
    to four look-ahead limiter passes. Returns the measurement after the change, or the first
    one when nothing was changed (silence, too short, cancelled). */
Loudness normalizeLoudness (juce::AudioBuffer<float>& buffer, double sampleRate, double targetLufs,
                            double ceilingDbtp, const ProgressFn& progress = {});
} // namespace fx
