#pragma once

// The log-spectral distance of a time-stretched signal from its original, the
// quality measure of the stretch benchmark (compare_stretch.sh):
//
// - both signals are mixed to mono;
// - the original's short-time power spectra are taken every 10 ms under a
//   Hann window of 2048 samples (about 43 ms at 48 kHz); the stretched
//   signal's under the same window at the same content positions, that is
//   every 10 ms x r, where r is the stretched length over the original length;
// - each spectrum is in dB, 10 log10 (power), normalised so that a full-scale
//   sine reads 0 dB; only the bins from 50 Hz to 8 kHz count (the speech
//   band), and both spectra of a pair are floored at 60 dB under the
//   original's loudest bin in that frame, so the noise floor between the
//   harmonics does not swamp the measure;
// - a frame's distance is the root mean square over those bins of the
//   difference between the two spectra in dB;
// - the result is the mean of the frames' distances over the frames whose
//   original is at most 50 dB under the loudest frame (pauses do not count).
//
// A perfect time-scale change with the pitch kept has the original's spectra
// at the mapped times and reads 0. Every discontinuity, doubled or smeared
// cycle and phase cancellation adds to it, and so does content placed off
// the mapped time (a stretch moves it by up to its search radius): 1 ms off
// adds about 1 dB on speech. With `alignMs` above 0 each stretched frame may
// move up to that many milliseconds either way, in 1 ms steps, and the
// nearest spectrum counts: what is left is the sound of the joins alone.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench
{
inline std::vector<float> monoMix (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> mono ((size_t) buffer.getNumSamples(), 0.0f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::addWithMultiply (mono.data(), buffer.getReadPointer (c),
                                                      1.0f / (float) buffer.getNumChannels(), buffer.getNumSamples());
    return mono;
}

/** The log-spectral distance in dB described above. */
inline double logSpectralDistance (const juce::AudioBuffer<float>& original, const juce::AudioBuffer<float>& stretched,
                                   double sampleRate, double alignMs = 0.0)
{
    constexpr double rangeDb = 60.0;
    constexpr int order = 11, size = 1 << order;
    const auto a = monoMix (original), b = monoMix (stretched);
    if (a.size() < (size_t) size || b.size() < (size_t) size)
        return std::nan ("");

    const double ratio = (double) b.size() / (double) a.size();
    const int hop = (int) std::lround (0.01 * sampleRate);
    const int low = (int) std::ceil (50.0 * size / sampleRate), high = (int) std::floor (8000.0 * size / sampleRate);

    juce::dsp::FFT fft (order);
    std::vector<float> window ((size_t) size), work ((size_t) (2 * size));
    double windowSum = 0.0;
    for (int i = 0; i < size; ++i)
    {
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
        windowSum += window[(size_t) i];
    }
    // A full-scale sine peaks at windowSum / 2 in the magnitude spectrum.
    const double reference = 0.25 * windowSum * windowSum;

    auto spectrum = [&] (const std::vector<float>& x, long start, std::vector<double>& db) {
        std::fill (work.begin(), work.end(), 0.0f);
        for (int i = 0; i < size; ++i)
        {
            const long at = start + i;
            work[(size_t) i] = at >= 0 && at < (long) x.size() ? x[(size_t) at] * window[(size_t) i] : 0.0f;
        }
        fft.performFrequencyOnlyForwardTransform (work.data(), true);
        db.resize ((size_t) (high - low + 1));
        double energy = 0.0;
        for (int k = low; k <= high; ++k)
        {
            const double power = (double) work[(size_t) k] * work[(size_t) k];
            energy += power;
            db[(size_t) (k - low)] = 10.0 * std::log10 (std::max (power / reference, 1e-30));
        }
        return energy;
    };

    struct Frame { double energy, distance; };
    std::vector<Frame> frames;
    std::vector<double> da, dbb;
    for (long k = 0; (long) k * hop + size <= (long) a.size(); ++k)
    {
        const long startA = k * hop;
        const long startB = std::lround ((double) startA * ratio);
        if (startB + size > (long) b.size())
            break;
        const double energy = spectrum (a, startA, da);
        const double top = *std::max_element (da.begin(), da.end());
        for (auto& v : da)
            v = std::max (v, top - rangeDb);
        const int reach = (int) std::lround (alignMs * 0.001 * sampleRate);
        double bestDistance = 1e300;
        const int step = std::max (1, (int) std::lround (0.001 * sampleRate));
        for (int shift = -reach; shift <= reach; shift += step)
        {
            const long at = startB + shift;
            spectrum (b, at, dbb);
            double sum = 0.0;
            for (size_t i = 0; i < da.size(); ++i)
            {
                const double v = std::max (dbb[i], top - rangeDb);
                sum += (da[i] - v) * (da[i] - v);
            }
            bestDistance = std::min (bestDistance, std::sqrt (sum / (double) da.size()));
        }
        frames.push_back ({ energy, bestDistance });
    }

    double loudest = 0.0;
    for (const auto& f : frames)
        loudest = std::max (loudest, f.energy);
    double total = 0.0;
    int counted = 0;
    for (const auto& f : frames)
        if (f.energy > 0.0 && f.energy >= loudest * 1e-5)
        {
            total += f.distance;
            ++counted;
        }
    return counted > 0 ? total / counted : std::nan ("");
}
} // namespace bench
