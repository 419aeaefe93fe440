/*
 * Measures programme loudness and peaks, and scales a buffer to a target loudness. LoudnessMeter
 * filters each channel, gathers the energy into 100 ms blocks and derives its figures from
 * overlapping windows of those blocks. measureLoudness feeds it a buffer piece by piece and adds
 * the true peak. normalizeLoudness measures, applies one gain, limits until the true peak fits or
 * the passes run out, and measures again. The filter and block state carries over between add
 * calls, so pieces must arrive in order.
 */
#include "fx/Loudness.h"

#include "dsp/FiniteSamples.h"

#include "fx/Compressor.h"
#include "fx/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace fx
{
namespace
{
constexpr double negInf = -std::numeric_limits<double>::infinity();

using Biquad = LoudnessMeter::Biquad;

/** The two K-weighting stages, derived for the actual sample rate rather than taken from the
    48 kHz table, so every rate is weighted alike. */
void kWeighting (double fs, Biquad& shelf, Biquad& highPass)
{
    {
        const double K = std::tan (juce::MathConstants<double>::pi * 1681.974450955533 / fs);
        const double Q = 0.7071752369554196;
        const double Vh = std::pow (10.0, 3.999843853973347 / 20.0);
        const double Vb = std::pow (Vh, 0.4996667741545416);
        const double a0 = 1.0 + K / Q + K * K;
        // This shelf has gain 1 at DC and Vh, about 1.585 or +4 dB, at half the sample rate, so it
        // lifts only the highs.
        shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
        shelf.b1 = 2.0 * (K * K - Vh) / a0;
        shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
        shelf.a1 = 2.0 * (K * K - 1.0) / a0;
        shelf.a2 = (1.0 - K / Q + K * K) / a0;
    }
    {
        const double K = std::tan (juce::MathConstants<double>::pi * 38.13547087602444 / fs);
        const double Q = 0.5003270373238773;
        const double a0 = 1.0 + K / Q + K * K;
        // The numerator is deliberately not divided by a0. Doing so would lower the readings, by
        // about 0.04 dB at 48 kHz. Its terms sum to 0, which blocks DC.
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (K * K - 1.0) / a0;
        highPass.a2 = (1.0 - K / Q + K * K) / a0;
    }
}

double lufsOf (double meanSquare)
{
    // Silence has no logarithm and becomes minus infinity, which fails the gates below. A mean
    // square of 0.01 gives -20.691.
    return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) - 0.691 : negInf;
}

/** Means of `length` consecutive block values, one window starting at every block. */
std::vector<double> windowMeans (const std::vector<double>& blocks, size_t length)
{
    // The early return also keeps the unsigned subtraction below from wrapping. Ten blocks with a
    // length of 4 give seven windows.
    std::vector<double> means;
    if (blocks.size() < length)
        return means;

    means.reserve (blocks.size() - length + 1);
    // Each window is summed afresh: a running sum would drift over an hour of blocks.
    for (size_t start = 0; start + length <= blocks.size(); ++start)
    {
        double sum = 0.0;
        for (size_t i = 0; i < length; ++i)
            sum += blocks[start + i];
        means.push_back (sum / (double) length);
    }
    return means;
}

double maxLoudness (const std::vector<double>& windows)
{
    double best = negInf;
    for (double z : windows)
        best = std::max (best, lufsOf (z));
    return best;
}

/** The mean square of the windows above the absolute gate (-70 LUFS), or 0 when none is. */
double meanAboveAbsoluteGate (const std::vector<double>& windows)
{
    // Energies are averaged here, not decibels; the callers convert the mean to a level
    // afterwards.
    double sum = 0.0;
    size_t count = 0;
    for (double z : windows)
        if (z > 0.0 && lufsOf (z) > -70.0)
        {
            sum += z;
            ++count;
        }
    return count == 0 ? 0.0 : sum / (double) count;
}

// Gates twice: the mean of the windows above -70 sets a second gate 10 LU below it. Mean squares
// of 0.01 and 0.0001 average to -23.66, so the gate is -33.66; the quiet window at -40.69 drops
// out and the result is -20.69.
double gatedIntegrated (const std::vector<double>& windows)
{
    const double ungated = meanAboveAbsoluteGate (windows);
    if (ungated <= 0.0)
        return negInf;

    const double relativeGate = lufsOf (ungated) - 10.0;
    double sum = 0.0;
    size_t count = 0;
    for (double z : windows)
    {
        const double l = lufsOf (z);
        // The absolute gate is tested again because the relative one can lie lower: an ungated
        // level of -65 puts it at -75.
        if (z > 0.0 && l > -70.0 && l > relativeGate)
        {
            sum += z;
            ++count;
        }
    }
    return count == 0 ? negInf : lufsOf (sum / (double) count);
}

// The spread between the 10th and 95th percentiles of the window levels, after a gate 20 LU below
// the ungated mean. Taking percentiles keeps a few extreme windows from setting the range.
double loudnessRange (const std::vector<double>& windows)
{
    const double ungated = meanAboveAbsoluteGate (windows);
    if (ungated <= 0.0)
        return 0.0;

    const double gate = lufsOf (ungated) - 20.0;
    std::vector<double> levels;
    for (double z : windows)
    {
        const double l = lufsOf (z);
        if (l > -70.0 && l > gate)
            levels.push_back (l);
    }
    if (levels.size() < 2)
        return 0.0;

    std::sort (levels.begin(), levels.end());
    const double last = (double) (levels.size() - 1);
    // Nearest rank, without interpolation: with 21 levels the indices are 19 and 2.
    const auto high = (size_t) std::lround (last * 0.95);
    const auto low = (size_t) std::lround (last * 0.10);
    return levels[high] - levels[low];
}

/** Folds the magnitudes of the samples that are finite into peak, as float bits (for positive
    floats their order is that of the numbers), so the loop vectorises. */
void foldFiniteMagnitude (const float* x, int count, juce::uint32& peak) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        // Clearing the sign bit gives the magnitude. Patterns from 0x7f800000 up are infinity or
        // NaN and are folded in as 0.
        bits &= 0x7fffffffu;
        peak = std::max (peak, bits < 0x7f800000u ? bits : 0u);
    }
}
} // namespace

LoudnessMeter::LoudnessMeter (double sampleRate, int numChannels)
    : states ((size_t) std::max (0, numChannels))
{
    // An unusable rate becomes 0, which turns measuring off; add then tracks only the sample peak
    // and no blocks are collected.
    const double fs = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 0.0;
    measuring = fs > 0.0;
    blockLength = std::max (1L, std::lround (0.1 * fs));
    if (measuring)
        kWeighting (fs, shelf, highPass);
}

void LoudnessMeter::add (const float* const* channels, int count)
{
    // Filter tails that fade into digital silence would otherwise crawl through denormals.
    const juce::ScopedNoDenormals noDenormals;

    // The peak covers the whole piece at once, including samples that never complete a block.
    for (size_t c = 0; c < states.size(); ++c)
        foldFiniteMagnitude (channels[c], count, peakBits);

    for (int done = 0; measuring && done < count;)
    {
        // A block may span several calls. With 4000 of 4800 samples filled, a piece of 2000 is
        // split into 800 and 1200.
        const auto n = (int) std::min<long> (count - done, blockLength - blockFill);
        for (size_t c = 0; c < states.size(); ++c)
        {
            auto& st = states[c];
            const float* in = channels[c] + done;
            for (int i = 0; i < n; ++i)
            {
                // A sample that is not a number counts as silence, as everywhere else.
                const double v = std::isfinite (in[i]) ? in[i] : 0.0;
                // The shelf output y feeds the high-pass. Each output is computed before its delay
                // values change, and the first delay is updated while the second still holds its
                // old value.
                const double y = shelf.b0 * v + st.s1;
                st.s1 = shelf.b1 * v - shelf.a1 * y + st.s2;
                st.s2 = shelf.b2 * v - shelf.a2 * y;
                const double w = highPass.b0 * y + st.t1;
                st.t1 = highPass.b1 * y - highPass.a1 * w + st.t2;
                st.t2 = highPass.b2 * y - highPass.a2 * w;
                st.squares += w * w;
            }
        }

        done += n;
        blockFill += n;
        if (blockFill == blockLength)
        {
            // Channel by channel into the block's sum, in channel order.
            double z = 0.0;
            for (auto& st : states)
            {
                z += st.squares / (double) blockLength;
                st.squares = 0.0;
            }
            // Only full blocks are stored, so a trailing part of less than 100 ms does not count
            // towards the loudness.
            blocks.push_back (z);
            blockFill = 0;
        }
    }
}

Loudness LoudnessMeter::getLoudness() const
{
    Loudness result;
    if (states.empty())
        return result;

    // Four blocks make 400 ms and thirty make 3 s, both advancing by 100 ms. Shorter material
    // yields no windows, so the levels stay at minus infinity.
    const auto momentary = windowMeans (blocks, 4);
    const auto shortTerm = windowMeans (blocks, 30);
    result.momentaryMaxLufs = maxLoudness (momentary);
    result.integratedLufs = gatedIntegrated (momentary);
    result.shortTermMaxLufs = maxLoudness (shortTerm);
    result.loudnessRangeLu = loudnessRange (shortTerm);

    float magnitude;
    std::memcpy (&magnitude, &peakBits, sizeof (magnitude));
    result.samplePeakDbfs = gainToDb (magnitude);
    return result;
}

Loudness measureLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate, const ProgressFn& progress)
{
    Loudness result;
    const int channels = buffer.getNumChannels();
    const int length = buffer.getNumSamples();
    if (channels <= 0 || length <= 0)
        return result;

    LoudnessMeter meter (sampleRate, channels);
    // A cleared buffer skips the pass: without blocks the meter reports the same figures as for
    // silence.
    if (! buffer.hasBeenCleared())
    {
        constexpr int piece = 1 << 18;
        std::vector<const float*> from ((size_t) channels);
        for (int done = 0; done < length; done += piece)
        {
            // Asked before each piece, so a cancel takes effect within 262144 samples.
            if (progress && ! progress ((float) (0.5 * (double) done / (double) length)))
                return {};

            for (int c = 0; c < channels; ++c)
                from[(size_t) c] = buffer.getReadPointer (c) + done;
            meter.add (from.data(), std::min (piece, length - done));
        }
    }

    result = meter.getLoudness();
    if (! reportProgress (progress, 0.6f))
        return result;

    result.truePeakDbtp = measureTruePeak (buffer);
    reportProgress (progress, 1.0f);
    return result;
}

double measureTruePeak (const juce::AudioBuffer<float>& buffer)
{
    const int length = buffer.getNumSamples();
    if (buffer.getNumChannels() <= 0 || length <= 0)
        return -200.0;
    if (buffer.hasBeenCleared())
        return -200.0;

    const juce::ScopedNoDenormals noDenormals;
    TruePeakMeter meter;
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, meter.channelPeak (buffer.getReadPointer (c), length));
    return gainToDb (peak);
}

Loudness normalizeLoudness (juce::AudioBuffer<float>& buffer, double sampleRate, double targetLufs,
                            double ceilingDbtp, const ProgressFn& progress)
{
    const auto first = measureLoudness (buffer, sampleRate, mapProgress (progress, 0.0f, 0.4f));
    // Silence, material under 400 ms or a cancel in the loudness pass leaves no level to work
    // from, so the buffer stays untouched.
    if (! std::isfinite (first.integratedLufs))
        return first;

    targetLufs = finiteOr (targetLufs);
    ceilingDbtp = finiteOr (ceilingDbtp);

    // The integrated loudness is never below -70 LUFS, so this range holds every real target;
    // it only stops an absurd one from scaling the audio to infinity.
    const double gainDb = juce::jlimit (-200.0, 100.0, targetLufs - first.integratedLufs);
    // Going from -23 to -16 LUFS is +7 dB, a factor of about 2.24.
    const auto gain = (float) dbToGain (gainDb);
    if (! buffer.hasBeenCleared())
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), gain, buffer.getNumSamples());

    double truePeak = measureTruePeak (buffer);
    // Each pass lowers the threshold by the remaining overshoot plus 0.2 dB. With a ceiling of -1
    // it starts at -1.3; a true peak of -0.6 after the first pass moves it to -1.9.
    double threshold = ceilingDbtp - 0.3;
    for (int pass = 0; pass < 4 && truePeak > ceilingDbtp; ++pass)
    {
        limit (buffer, sampleRate, (float) threshold, 80.0f);
        truePeak = measureTruePeak (buffer);
        threshold -= truePeak - ceilingDbtp + 0.2;
        if (! reportProgress (progress, 0.5f + 0.1f * (float) pass))
            break;
    }

    // Measured afresh even after a break, because the gain and limiter have already changed the
    // samples.
    return measureLoudness (buffer, sampleRate, mapProgress (progress, 0.9f, 0.1f));
}
} // namespace fx
