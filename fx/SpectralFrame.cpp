/*
 * Cuts one Hann-windowed frame out of a signal and transforms it in place. load fills the scratch,
 * forward turns it into a spectrum, and inverse turns that back into samples, all in the same
 * memory, so each step overwrites the last one's result.
 */
#include "fx/SpectralFrame.h"
#include "platform/ResidentFft.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace fx
{
SpectralFrame::SpectralFrame()
    : fft (std::make_unique<platform::ResidentFft> (order)), window ((size_t) size), storage ((size_t) (2 * size + 8))
{
    // Dividing by size rather than size - 1 makes the window periodic, with its peak of 1 at i =
    // 1024.
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));

    // A 32-byte aligned start, for the transform's benefit.
    const auto address = reinterpret_cast<std::uintptr_t> (storage.data());
    data = reinterpret_cast<float*> ((address + 31) & ~(std::uintptr_t) 31);
}

SpectralFrame::~SpectralFrame() = default;

float* SpectralFrame::load (const float* signal, juce::int64 signalStart, juce::int64 length, juce::int64 start)
{
    juce::FloatVectorOperations::clear (data, 2 * size);

    const auto from = firstInside (start);
    const auto to = endInside (start, length);

    // With signalStart 0 and a frame at -1536, from is 1536 and the read begins at signal[0].
    if (from < to)
        juce::FloatVectorOperations::multiply (data + from, window.data() + from, signal + (start - signalStart) + from, to - from);

    return data;
}

void SpectralFrame::forward (bool nonNegativeOnly)
{
    fft->performRealOnlyForwardTransform (data, nonNegativeOnly);
}

void SpectralFrame::inverse()
{
    fft->performRealOnlyInverseTransform (data);
}
} // namespace fx
