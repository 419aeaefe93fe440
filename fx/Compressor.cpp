#include "fx/Compressor.h"

#include "fx/FxUtil.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fx
{
namespace
{
double validRate (double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 0.0;
}

/** exp(-1 / (ms * 0.001 * rate)): the one-pole smoothing coefficient of a time constant. */
double smoothing (double ms, double sampleRate)
{
    return std::exp (-1.0 / (ms * 0.001 * sampleRate));
}

float framePeak (float* const* channels, int numChannels, int i)
{
    float peak = 0.0f;
    for (int c = 0; c < numChannels; ++c)
        peak = std::max (peak, std::abs (channels[c][i])); // a NaN sample is passed over
    return peak;
}

/** The final safety clamp; a NaN that came in leaves as silence rather than as NaN. */
float clampToCeiling (float v, float ceiling)
{
    if (v > ceiling)
        return ceiling;
    if (v < -ceiling)
        return -ceiling;
    return v == v ? v : 0.0f;
}
} // namespace

Compressor::Compressor (double sampleRate, float thresholdDb, float ratio, float attackMs, float releaseMs,
                        float makeUpDb)
{
    const double fs = validRate (sampleRate);
    valid = fs > 0.0;
    if (! valid)
        return;

    threshold = finiteOr (thresholdDb);
    slope = 1.0 - 1.0 / std::max ((double) finiteOr (ratio), 1.0);
    makeUp = juce::jlimit (-60.0, 60.0, (double) finiteOr (makeUpDb));
    attack = smoothing (std::max ((double) finiteOr (attackMs), 0.05), fs);
    release = smoothing (std::max ((double) finiteOr (releaseMs), 1.0), fs);

    // Below the threshold the gain is the make-up alone; the logarithm is only needed above it.
    makeUpGain = dbToGain (makeUp);
    belowFloor = threshold < -200.0; // every level, even silence, is then over it
    thresholdLinear = belowFloor ? 0.0 : std::pow (10.0, threshold / 20.0);
}

void Compressor::process (float* const* x, int channels, int length) noexcept
{
    if (! valid || channels <= 0 || length <= 0)
        return;

    const juce::ScopedNoDenormals noDenormals; // the envelope decays towards 0 in silence

    const double dbPerNeper = 20.0 / std::log (10.0);
    for (int i = 0; i < length; ++i)
    {
        const double m = framePeak (x, channels, i);
        envelope = m + (m > envelope ? attack : release) * (envelope - m);

        double gain = makeUpGain;
        if (belowFloor || envelope > thresholdLinear)
        {
            // 20 log10 and 10^(x/20) through the natural logarithm: the same values for about
            // half the cost of log10 and pow, which run here on every sample over the threshold.
            const double level = envelope > 0.0 ? std::max (std::log (envelope) * dbPerNeper, -200.0) : -200.0;
            const double over = level - threshold;
            if (over > 0.0)
            {
                const double gainDb = makeUp - slope * over;
                gain = gainDb <= -100.0 ? 0.0 : std::exp (gainDb / dbPerNeper);
            }
        }

        const auto g = (float) gain;
        for (int c = 0; c < channels; ++c)
            x[c][i] *= g;
    }
}

void compress (juce::AudioBuffer<float>& buffer, double sampleRate, float thresholdDb, float ratio,
               float attackMs, float releaseMs, float makeUpDb)
{
    Compressor (sampleRate, thresholdDb, ratio, attackMs, releaseMs, makeUpDb)
        .process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
}

Limiter::Limiter (double sampleRate, float ceilingDb, float releaseMs)
{
    const double fs = validRate (sampleRate);
    ceiling = (float) dbToGain (std::min ((double) finiteOr (ceilingDb), 60.0));
    window = std::max (1, (int) (0.005 * fs));
    span = 2 * window;
    release = fs > 0.0 ? smoothing (std::max ((double) finiteOr (releaseMs), 1.0), fs) : 0.0;

    const auto capacity = (size_t) juce::nextPowerOfTwo (span + 1);
    queue.resize (capacity);
    mask = capacity - 1;
    recent.assign ((size_t) window, 0.0);
}

void Limiter::process (float* const* x, int channels, int length, int available)
{
    if (length <= 0 || channels <= 0)
        return;

    // Positions are counted from the start of the range; this piece starts at `position`.
    const auto first = position;
    auto neededGain = [&] (juce::int64 i) {
        const float p = framePeak (x, channels, (int) (i - first));
        return p > ceiling ? (double) ceiling / (double) p : 1.0;
    };

    // The smallest needed gain over the next 2W samples (a sliding minimum kept in a monotonic
    // queue), averaged over the last W of those minima: the gain is down before a peak arrives.
    // Both run in one forward pass over small rings, so an hour of audio needs no per-sample
    // gain arrays. The samples ahead are read before the current one is changed.
    const auto lastReadable = first + available - 1;
    for (int k = 0; k < length; ++k)
    {
        const auto i = first + k;

        // Drop the sample that left the window first: the queue then never holds more than
        // the 2W + 1 samples of [i, i + 2W].
        while (count > 0 && queue[head].index < i)
        {
            head = (head + 1) & mask;
            --count;
        }
        for (; nextIn <= std::min (i + span, lastReadable); ++nextIn)
        {
            const double g = neededGain (nextIn);
            while (count > 0 && queue[(head + count - 1) & mask].gain >= g)
                --count;
            queue[(head + count) & mask] = { nextIn, g };
            ++count;
        }

        const double lookAheadMin = queue[head].gain;
        recentSum += lookAheadMin - recent[slot];
        recent[slot] = lookAheadMin;
        slot = slot + 1 == recent.size() ? 0 : slot + 1;
        const double target = recentSum / (double) std::min<juce::int64> (i + 1, window);

        const double gain = previous > target ? target : target + release * (previous - target);
        previous = gain;

        const auto g = (float) gain;
        for (int c = 0; c < channels; ++c)
            x[c][k] = clampToCeiling (x[c][k] * g, ceiling);
    }

    position += length;
}

void limit (juce::AudioBuffer<float>& buffer, double sampleRate, float ceilingDb, float releaseMs)
{
    const int length = buffer.getNumSamples();
    Limiter (sampleRate, ceilingDb, releaseMs).process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), length, length);
}
} // namespace fx
