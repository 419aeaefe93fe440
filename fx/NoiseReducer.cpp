/*
 * Reduces steady noise by scaling the spectrum of overlapping frames against a noise profile. The
 * constructor prepares thresholds and window weights, start resets the run, each addFrame filters
 * one frame and adds it to a ring, and read takes finished samples out. A position may be read
 * only after the last frame covering it has been added, and before its ring slot is needed again.
 */
#include "fx/NoiseReducer.h"
#include "fx/FxMath.h"

#include <cmath>

namespace fx
{
NoiseReducer::NoiseReducer (const NoiseProfile& profile, float reductionDb, float sensitivity)
    : active ((int) profile.magnitudes.size() >= SpectralFrame::bins),
      threshold ((size_t) SpectralFrame::bins), previous ((size_t) SpectralFrame::bins),
      gains ((size_t) SpectralFrame::bins), ring ((size_t) ringSize), power ((size_t) SpectralFrame::hop)
{
    const auto reduction = std::max (0.0f, finiteOr (reductionDb));
    // The lowest gain a bin can get: 20 dB of reduction gives 0.1, and 100 dB or more mutes fully.
    // A negative reduction counts as 0 dB, which leaves the signal at gain 1.
    floor = -reduction <= -100.0f ? 0.0f : std::pow (10.0f, -reduction / 20.0f);
    const auto scale = std::max (0.0f, finiteOr (sensitivity));

    // The profile threshold of each bin; a damaged profile value counts as 0.
    if (active)
        for (int k = 0; k < SpectralFrame::bins; ++k)
            threshold[(size_t) k] = finiteOr (profile.magnitudes[(size_t) k]) * scale + 1e-12f;

    // Every position is covered by four frames, the earliest first; the sum
    // is built in that order, as an accumulation over the frames would.
    for (int p = 0; p < SpectralFrame::hop; ++p)
    {
        float sum = 0.0f;

        for (int i = p + SpectralFrame::size - SpectralFrame::hop; i >= 0; i -= SpectralFrame::hop)
        {
            const auto w = frame.getWindow (i);
            sum += w * w;
        }

        power[(size_t) p] = sum;
    }
}

void NoiseReducer::start (juce::int64 lengthToUse)
{
    length = lengthToUse;
    nextFrame = SpectralFrame::firstStart;
    // Smoothing starts from unity gain, so suppression fades in over the first frames.
    std::fill (previous.begin(), previous.end(), 1.0f);
    std::fill (gains.begin(), gains.end(), 0.0f);
    std::fill (ring.begin(), ring.end(), 0.0f);
}

void NoiseReducer::addFrame (const float* signal, juce::int64 signalStart)
{
    constexpr int bins = SpectralFrame::bins;
    constexpr int size = SpectralFrame::size;
    const auto start = nextFrame;
    nextFrame += SpectralFrame::hop;

    auto* data = frame.load (signal, signalStart, length, start);
    frame.forward (false);

    for (int k = 0; k < bins; ++k)
    {
        const auto r = binMagnitude (data, k) / threshold[(size_t) k];
        float g;

        // Full suppression up to the threshold, none from 2.5 times it, and a squared ramp
        // between: a ratio of 1.75 gives 0.25.
        if (r <= 1.0f)
            g = 0.0f;
        else if (r >= 2.5f)
            g = 1.0f;
        else
            g = juce::square ((r - 1.0f) / 1.5f);

        // Averaging with the previous frame softens sudden changes. With a floor of 0.1, a noise
        // bin goes 0.55, 0.325 and on towards 0.1.
        gains[(size_t) k] = 0.5f * ((1.0f - floor) * g + floor) + 0.5f * previous[(size_t) k];
    }

    // This needs its own loop, since smoothing across bins reads the finished gain of the bin
    // above. Gains of 0.2, 0.6 and 0.2 give 0.4 in the middle.
    for (int k = 0; k < bins; ++k)
    {
        previous[(size_t) k] = gains[(size_t) k];
        const auto below = gains[(size_t) std::max (k - 1, 0)];
        const auto above = gains[(size_t) std::min (k + 1, bins - 1)];
        const auto gain = std::max (floor, (2.0f * gains[(size_t) k] + below + above) / 4.0f);

        data[2 * k] *= gain;
        data[2 * k + 1] *= gain;

        // The mirrored half, for a transform that reads it on the way back.
        if (k > 0 && k < bins - 1)
        {
            data[2 * (size - k)] *= gain;
            data[2 * (size - k) + 1] *= gain;
        }
    }

    frame.inverse();

    const auto from = SpectralFrame::firstInside (start);
    const auto to = SpectralFrame::endInside (start, length);

    for (int i = from; i < to; ++i)
        ring[(size_t) ((start + i) & ringMask)] += data[i] * frame.getWindow (i);
}

void NoiseReducer::read (float* destination, juce::int64 from, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto position = from + i;
        auto& sum = ring[(size_t) (position & ringMask)];
        // The window weights repeat every hop, so one hop of them serves all positions.
        const auto p = power[(size_t) (position % SpectralFrame::hop)];
        destination[i] = p > 1e-6f ? sum / p : 0.0f;
        // Clearing the slot readies it for later frames, so a position can be read only once.
        sum = 0.0f;
    }
}
} // namespace fx
