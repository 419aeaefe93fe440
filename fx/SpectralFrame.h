#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace juce::dsp { class FFT; }

namespace fx
{
/** The framing that noise capture and reduction share: 2048-sample periodic
    Hann frames at a hop of 512 (75 % overlap), the first frame starting 1536
    samples before the signal, so every sample is covered by four frames.
    Holds the transform and one aligned frame of scratch. */
class SpectralFrame
{
public:
    static constexpr int order = 11;
    static constexpr int size = 1 << order;      // 2048
    static constexpr int hop = 512;
    static constexpr int firstStart = hop - size; // -1536
    static constexpr int bins = size / 2 + 1;     // 1025

    SpectralFrame();
    ~SpectralFrame();

    /** Windows the frame starting at `start` of a signal `length` samples
        long into the scratch, with zeros outside the signal, and returns the
        scratch. `signal` points at the sample at position `signalStart`, and
        holds every position the frame reads inside the signal. */
    float* load (const float* signal, juce::int64 signalStart, juce::int64 length, juce::int64 start);

    /** Transforms the scratch in the framework's real-only layout: bins
        0..size-1 as interleaved complex values (only 0..bins-1 when
        nonNegativeOnly). */
    void forward (bool nonNegativeOnly);

    /** Transforms the scratch back to `size` real samples. */
    void inverse();

    float* getData() const noexcept { return data; }
    float getWindow (int i) const noexcept { return window[(size_t) i]; }

    /** The part [from, to) of the frame starting at `start` that lies inside a signal of `length` samples. */
    static int firstInside (juce::int64 start) noexcept  { return (int) std::max<juce::int64> (0, -start); }
    static int endInside (juce::int64 start, juce::int64 length) noexcept
    {
        return (int) std::min<juce::int64> (size, length - start);
    }

private:
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;
    std::vector<float> storage;
    float* data = nullptr;
};

/** |X[k]| of a transformed frame, in single precision. */
inline float binMagnitude (const float* data, int k) noexcept
{
    const auto re = data[2 * k], im = data[2 * k + 1];
    return std::sqrt (re * re + im * im);
}
} // namespace fx
