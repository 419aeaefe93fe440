/*
 * Works out a clip's gain and pan at a position from its envelopes, fades and fixed gain, and
 * converts between decibels and gain. Envelopes run in straight lines between points, which must
 * be sorted by position, and hold their end values outside them. A single lookup searches the
 * points afresh, while the cursor remembers its place for blocks that move forward; both give the
 * same values.
 */
#include "playback/SessionTypes.h"

#include <algorithm>
#include <cmath>

//==============================================================================
float envelopeValueAt (const Envelope& points, juce::int64 position, float fallback) noexcept
{
    if (points.empty())
        return fallback;

    if (position <= points.front().pos)
        return points.front().value;

    if (position >= points.back().pos)
        return points.back().value;

    // The first point past the position, and the one before it.
    const auto next = std::upper_bound (points.begin(), points.end(), position,
                                        [] (juce::int64 p, const EnvelopePoint& e) { return p < e.pos; });
    // The two returns above leave a point on either side, so neither access leaves the list.
    // Between (0, 0.0) and (100, 1.0), position 25 gives 0.25.
    const auto& b = *next;
    const auto& a = *(next - 1);
    const auto span = std::max<juce::int64> (b.pos - a.pos, 1);
    return a.value + (float) (position - a.pos) / (float) span * (b.value - a.value);
}

void EnvelopeCursor::seek (juce::int64 position) noexcept
{
    if (next > 0 && points[next - 1].pos > position)
        next = 0; // asked for an earlier position after all: search again

    // Stops at the first point past the position, as upper_bound does, but walks on from the last
    // place, so blocks in rising order pass each point once.
    while (next < points.size() && points[next].pos <= position)
        ++next;
}

float EnvelopeCursor::valueAt (juce::int64 position) noexcept
{
    float value = 0.0f;
    fill (position, 1, &value);
    return value;
}

void EnvelopeCursor::fill (juce::int64 start, int count, float* dest) noexcept
{
    if (points.empty())
    {
        std::fill (dest, dest + count, fallback);
        return;
    }

    const auto& first = points.front();
    const auto& last = points.back();

    for (int i = 0; i < count;)
    {
        const auto position = start + i;
        const int left = count - i;

        if (position <= first.pos)
        {
            // The + 1 takes in the first point itself: from position 4 to a point at 10 is a run
            // of 7.
            const int run = (int) std::min<juce::int64> (left, first.pos - position + 1);
            std::fill (dest + i, dest + i + run, first.value);
            i += run;
        }
        else if (position >= last.pos)
        {
            std::fill (dest + i, dest + count, last.value);
            return;
        }
        else
        {
            // Every position before the next point lies on the same straight
            // stretch; each value is computed as envelopeValueAt computes it.
            seek (position);
            // The position lies strictly between the end points here, so next is at least 1 and
            // within the list, and the run below is at least one sample.
            const auto& b = points[next];
            const auto& a = points[next - 1];
            const int run = (int) std::min<juce::int64> (left, b.pos - position);
            const auto span = (float) std::max<juce::int64> (b.pos - a.pos, 1);
            const auto rise = b.value - a.value;

            for (int j = 0; j < run; ++j)
                dest[i + j] = a.value + (float) (position + j - a.pos) / span * rise;

            i += run;
        }
    }
}

float gainFromDb (float db) noexcept
{
    // NaN would pass the comparison alone, so it is tested by name and gives silence.
    if (std::isnan (db) || db <= -60.0f)
        return 0.0f;

    return std::pow (10.0f, db * 0.05f);
}

float dbFromGain (float gain) noexcept
{
    // Zero, negative and NaN gains all fail the test and give the floor of -60.
    return gain > 0.0f ? std::max (-60.0f, 20.0f * std::log10 (gain)) : -60.0f;
}

//==============================================================================
bool SessionClip::isPlain() const noexcept
{
    return gain == 1.0f && fadeIn == 0 && fadeOut == 0 && volumeEnv.empty() && panEnv.empty();
}

// Multiplies into gains, whose first entry belongs to t0 counted from the clip's start, so
// overlapping fades combine.
void SessionClip::applyFades (juce::int64 t0, int n, float* gains) const noexcept
{
    constexpr float halfPi = 1.5707964f;

    if (fadeIn > 0 && t0 < fadeIn)
    {
        for (auto t = t0; t < std::min<juce::int64> (fadeIn, t0 + n); ++t)
            gains[t - t0] *= std::sin ((float) t / (float) fadeIn * halfPi);
    }

    // With length 1000 and fadeOut 100, t = 950 gives sin(45°), about 0.71; from t = 1000 on the
    // gain is 0.
    if (fadeOut > 0)
    {
        // length - t < fadeOut from t = length - fadeOut + 1 on.
        for (auto t = std::max (length - fadeOut + 1, t0); t < t0 + n; ++t)
            gains[t - t0] *= std::sin ((float) std::max<juce::int64> (length - t, 0) / (float) fadeOut * halfPi);
    }
}

float SessionClip::gainAt (juce::int64 timelinePosition) const noexcept
{
    const auto t = timelinePosition - start;
    // The envelope is read at a position in the source, offset included, while the fades count
    // from the clip's start.
    float gainHere = envelopeValueAt (volumeEnv, offset + t, 1.0f) * gain;
    applyFades (t, 1, &gainHere);
    return gainHere;
}

float SessionClip::panAt (juce::int64 timelinePosition) const noexcept
{
    return envelopeValueAt (panEnv, timelinePosition - start + offset, 0.0f);
}
