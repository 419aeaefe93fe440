#pragma once

// Plain C++ and the standard library only, so that any part of the program,
// with or without the framework, can measure a voice the same way.
#include <algorithm>
#include <cmath>
#include <vector>

/** Tells a voice from noise one short frame at a time, and finds its pitch:
    the one measure of "voiced" that Auto Edit's planner uses both where a
    voice keeps a pause's margins off a soft word and where a filler must be
    mostly voice. (The speech worker's held-sound finder keeps a pitch track
    of its own: tried on this measure, it found fewer of the low, level
    fillers it is there for.)

    The sound is looked at at about 8 kHz, where a voice's pitch (60-400 Hz)
    and the telephone band lie, with what lies under 150 Hz taken off: a
    room's rumble and pink noise pile their power up there, and a few cycles
    of it in a frame can rise and fall by chance like one period of a voice,
    while a voice still repeats in every harmonic above it (a caller down the
    line has lost the pitch's own frequency altogether). A frame is voiced
    when its waveform falls away from itself within a period and comes back
    at the period: the normalised autocorrelation has a peak at a lag in the
    voice's range that it dipped at least periodDip under at a shorter lag.
    Noise that is alike to itself over every short lag never dips and comes
    back; white noise comes back only as far as chance takes it. */
class Voicing
{
public:
    /** For sound at rate Hz: 8 kHz or more keeps the whole telephone band. */
    explicit Voicing (double rate)
        : decimation (std::max (1, (int) std::lround (rate / 8000.0))),
          lowRate (rate / decimation),
          shortestLag (std::max (1, (int) (lowRate / highestPitchHz))),
          longestLag ((int) (lowRate / lowestPitchHz)),
          frameLength ((int) std::lround (frameSeconds * lowRate))
    {
        const auto section = [this] (double q)
        {
            // A Butterworth high-pass section at cutOffHz (bilinear transform);
            // at a rate too low to hold it, the sound passes as it is.
            if (! (lowRate > 4.0 * cutOffHz))
                return Section { 1.0, 0.0, 0.0, 0.0, 0.0 };
            const auto w = 2.0 * pi * cutOffHz / lowRate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
            const auto a0 = 1.0 + alpha;
            return Section { (1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
        };
        sections[0] = section (0.5411961); // the two sections of a fourth-order Butterworth
        sections[1] = section (1.3065630);
    }

    /** Every decimation input samples are averaged into one. */
    const int decimation;
    /** The rate the voice is looked at, about 8 kHz. */
    const double lowRate;
    /** The voice's periods in samples at lowRate. */
    const int shortestLag, longestLag;
    /** A frame's length in samples at lowRate (frameSeconds). */
    const int frameLength;

    /** A voice's pitch lies within this range. */
    static constexpr double lowestPitchHz = 60.0, highestPitchHz = 400.0;

    /** How long a frame is: a short word's voice under a line's noise may
        last little longer. A lag is compared over the frame, or over twice
        the lag where that is longer, so that a period is always seen twice:
        a voice falling to 65 Hz at a word's end (the hum closing an "um"
        does) still repeats within what it is measured over. */
    static constexpr double frameSeconds = 0.024;

    /** A frame whose periodicity reaches this is voiced. */
    static constexpr float voiced = 0.5f;

    /** How much deeper than a peak the correlation must have fallen at a
        shorter lag for the peak to be a period. */
    static constexpr float periodDip = 0.3f;

    /** The sound brought to lowRate and the voice's band, count input
        samples giving count / decimation: the low-rate samples to measure
        frames of. One stretch of sound at a time, from its start. */
    std::vector<float> lowBand (const float* samples, int count) const
    {
        std::vector<float> low ((size_t) std::max (0, count / decimation));
        for (size_t i = 0; i < low.size(); ++i)
        {
            float sum = 0.0f;
            for (int k = 0; k < decimation; ++k)
                sum += samples[i * (size_t) decimation + (size_t) k];
            low[i] = sum / (float) decimation;
        }
        for (auto s : sections)
            for (auto& v : low)
                v = s.run (v);
        return low;
    }

    /** One frame's measure. */
    struct Frame
    {
        float periodicity = 0.0f; // the normalised autocorrelation at the period, 0 with none
        float period = 0.0f;      // the period in samples at lowRate, 0 with none

        bool isVoiced() const { return periodicity >= voiced; }

        /** The pitch in semitones above 55 Hz at lowRate, or -1 with no period. */
        float semitones (double rate) const { return period > 0.0f ? (float) (12.0 * std::log2 (rate / period / 55.0)) : -1.0f; }
    };

    /** How well the sound of low (lowBand()'s samples) around low sample
        centre repeats at a voice's period, and the period: the shortest
        that repeats nearly as well as the best, since the best alone often
        lands on two periods. scratch is working space. */
    Frame measure (const std::vector<float>& low, long long centre, std::vector<float>& scratch) const
    {
        Frame result;
        const auto size = (long long) low.size();
        // The longest stretch any lag is compared over, held inside low.
        const auto span = std::min ((long long) (longestLag + 2 + std::max (frameLength - shortestLag, leastProducts())), size);
        const auto first = std::clamp (centre - span / 2, 0LL, size - span);
        const auto last = (int) std::min ((long long) longestLag, span - leastProducts() - 2);
        if (last < shortestLag)
            return result;
        double mean = 0.0;
        for (auto i = first; i < first + span; ++i)
            mean += low[(size_t) i];
        mean /= (double) span;
        scratch.assign ((size_t) span + (size_t) last + 2, 0.0f);
        float* x = scratch.data() + last + 2;
        for (long long i = 0; i < span; ++i)
            x[i] = low[(size_t) (first + i)] - (float) mean;

        // Lag lag is compared over the frame's length, or over as much more
        // as holds leastProducts() pairs of samples lag apart, centred as
        // the frame is.
        float* r = scratch.data();
        for (int lag = 1; lag <= last + 1; ++lag)
        {
            const auto length = std::min (span, (long long) std::max (frameLength, lag + leastProducts()));
            const auto from = (span - length) / 2;
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (auto i = from; i + lag < from + length; ++i)
            {
                xy += (double) x[i] * x[i + lag];
                xx += (double) x[i] * x[i];
                yy += (double) x[i + lag] * x[i + lag];
            }
            r[lag] = xx > 0.0 && yy > 0.0 ? (float) (xy / std::sqrt (xx * yy)) : 0.0f;
        }
        // Peaks that come back from a dip, the best of them, and the
        // shortest lag that repeats nearly as well.
        const auto peaks = [&] (auto&& each)
        {
            float lowest = 1.0f;
            for (int lag = 1; lag <= last; ++lag)
            {
                const auto here = r[lag];
                if (lag >= shortestLag && here >= r[lag - 1] && here >= r[lag + 1] && here - lowest >= periodDip && each (lag))
                    return;
                lowest = std::min (lowest, here);
            }
        };
        peaks ([&] (int lag) { result.periodicity = std::max (result.periodicity, r[lag]); return false; });
        if (! (result.periodicity > 0.0f))
            return result;
        peaks ([&] (int lag)
        {
            if (r[lag] < 0.9f * result.periodicity)
                return false;
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double curve = a - 2.0 * b + c;
            const double shift = curve < 0.0 ? 0.5 * (a - c) / curve : 0.0;
            result.period = (float) (lag + std::clamp (shift, -0.5, 0.5));
            return true;
        });
        return result;
    }

private:
    /** The fewest pairs of samples a lag is compared over: fewer, and noise
        repeats at some lag by chance. */
    int leastProducts() const { return (int) (0.7 * frameLength); }

    static constexpr double pi = 3.14159265358979323846;
    /** What lies under this is taken off before a frame is measured. */
    static constexpr double cutOffHz = 150.0;

    struct Section
    {
        double b0, b1, b2, a1, a2;
        double z1 = 0.0, z2 = 0.0;

        float run (float in)
        {
            const double out = b0 * in + z1;
            z1 = b1 * in - a1 * out + z2;
            z2 = b2 * in - a2 * out;
            return (float) out;
        }
    };
    Section sections[2];

};
