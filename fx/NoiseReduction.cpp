#include "fx/NoiseReduction.h"
#include "fx/FxMath.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace fx
{
namespace
{
constexpr int fftOrder = 11;
constexpr int frameSize = 1 << fftOrder; // 2048
constexpr int hop = 512;
constexpr int firstFrameStart = hop - frameSize; // -1536
constexpr int bins = frameSize / 2 + 1;          // 1025
constexpr int progressEveryFrames = 64;

/** A float array whose start is 32-byte aligned, for the transform's benefit. */
class AlignedFloats
{
public:
    explicit AlignedFloats (int count) : storage ((size_t) count + 8)
    {
        const auto address = reinterpret_cast<std::uintptr_t> (storage.data());
        data = reinterpret_cast<float*> ((address + 31) & ~(std::uintptr_t) 31);
    }

    float* get() const noexcept { return data; }

private:
    std::vector<float> storage;
    float* data = nullptr;
};

/** What one call needs for every frame: the transform, the window and an
    aligned scratch for one frame as 2048 complex values. */
struct Framing
{
    Framing() : fft (fftOrder), window ((size_t) frameSize), scratch (2 * frameSize)
    {
        for (int i = 0; i < frameSize; ++i)
            window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / frameSize));
    }

    /** Windows the frame starting at `start` into the scratch; zeros outside the signal. */
    float* loadFrame (const float* signal, juce::int64 length, juce::int64 start)
    {
        auto* data = scratch.get();
        juce::FloatVectorOperations::clear (data, 2 * frameSize);

        const auto from = (int) std::max<juce::int64> (0, -start);
        const auto to = (int) std::min<juce::int64> (frameSize, length - start);

        if (from < to)
            juce::FloatVectorOperations::multiply (data + from, window.data() + from, signal + start + from, to - from);

        return data;
    }

    juce::dsp::FFT fft;
    std::vector<float> window;
    AlignedFloats scratch;
};

/** |X[k]| of the transformed frame, in single precision. */
inline float magnitude (const float* data, int k) noexcept
{
    const auto re = data[2 * k], im = data[2 * k + 1];
    return std::sqrt (re * re + im * im);
}

} // namespace

NoiseProfile captureNoiseProfile (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    NoiseProfile profile;
    profile.sampleRate = sampleRate;

    const juce::int64 length = buffer.getNumSamples();

    if (length <= 0 || buffer.getNumChannels() <= 0)
        return profile;

    Framing framing;
    std::vector<double> sums ((size_t) bins, 0.0);
    juce::int64 count = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* signal = buffer.getReadPointer (ch);

        for (juce::int64 start = firstFrameStart; start < length; start += hop)
        {
            auto* data = framing.loadFrame (signal, length, start);
            framing.fft.performRealOnlyForwardTransform (data, true);

            for (int k = 0; k < bins; ++k)
                sums[(size_t) k] += magnitude (data, k);

            ++count;
        }
    }

    const auto divisor = (double) std::max<juce::int64> (1, count);
    profile.magnitudes.resize ((size_t) bins);

    for (int k = 0; k < bins; ++k)
        profile.magnitudes[(size_t) k] = (float) (sums[(size_t) k] / divisor);

    return profile;
}

bool reduceNoise (juce::AudioBuffer<float>& buffer, const NoiseProfile& profile, float reductionDb,
                  float sensitivity, const std::function<bool (float)>& progress)
{
    const juce::int64 length = buffer.getNumSamples();
    const auto channels = buffer.getNumChannels();

    if ((int) profile.magnitudes.size() < bins || length <= 0 || channels <= 0)
        return true;

    const auto reduction = std::max (0.0f, finiteOr (reductionDb));
    const auto floor = -reduction <= -100.0f ? 0.0f : std::pow (10.0f, -reduction / 20.0f);
    const auto scale = std::max (0.0f, finiteOr (sensitivity));

    // The profile threshold of each bin; a damaged profile value counts as 0.
    std::vector<float> threshold ((size_t) bins);

    for (int k = 0; k < bins; ++k)
        threshold[(size_t) k] = finiteOr (profile.magnitudes[(size_t) k]) * scale + 1e-12f;

    Framing framing;
    std::vector<float> output ((size_t) length), power ((size_t) length);
    std::vector<float> previous ((size_t) bins), gains ((size_t) bins);
    const auto totalWork = (double) channels * (double) length;
    juce::int64 framesDone = 0;

    for (int ch = 0; ch < channels; ++ch)
    {
        std::fill (output.begin(), output.end(), 0.0f);
        std::fill (power.begin(), power.end(), 0.0f);
        std::fill (previous.begin(), previous.end(), 1.0f);
        std::fill (gains.begin(), gains.end(), 0.0f);

        const auto* signal = buffer.getReadPointer (ch);

        for (juce::int64 start = firstFrameStart; start < length; start += hop)
        {
            if (progress != nullptr && ++framesDone % progressEveryFrames == 0)
                if (! progress ((float) (((double) ch * (double) length + (double) std::max<juce::int64> (start, 0)) / totalWork)))
                    return false;

            auto* data = framing.loadFrame (signal, length, start);
            framing.fft.performRealOnlyForwardTransform (data, false);

            for (int k = 0; k < bins; ++k)
            {
                const auto r = magnitude (data, k) / threshold[(size_t) k];
                float g;

                if (r <= 1.0f)
                    g = 0.0f;
                else if (r >= 2.5f)
                    g = 1.0f;
                else
                    g = juce::square ((r - 1.0f) / 1.5f);

                gains[(size_t) k] = 0.5f * ((1.0f - floor) * g + floor) + 0.5f * previous[(size_t) k];
            }

            for (int k = 0; k < bins; ++k)
            {
                previous[(size_t) k] = gains[(size_t) k];
                const auto below = gains[(size_t) std::max (k - 1, 0)];
                const auto above = gains[(size_t) std::min (k + 1, bins - 1)];
                const auto gain = std::max (floor, (2.0f * gains[(size_t) k] + below + above) / 4.0f);

                data[2 * k] *= gain;
                data[2 * k + 1] *= gain;

                if (k > 0 && k < bins - 1)
                {
                    data[2 * (frameSize - k)] *= gain;
                    data[2 * (frameSize - k) + 1] *= gain;
                }
            }

            framing.fft.performRealOnlyInverseTransform (data);

            const auto from = (int) std::max<juce::int64> (0, -start);
            const auto to = (int) std::min<juce::int64> (frameSize, length - start);

            for (int i = from; i < to; ++i)
            {
                const auto w = framing.window[(size_t) i];
                output[(size_t) (start + i)] += data[i] * w;
                power[(size_t) (start + i)] += w * w;
            }
        }

        auto* destination = buffer.getWritePointer (ch);

        for (juce::int64 i = 0; i < length; ++i)
            destination[i] = power[(size_t) i] > 1e-6f ? output[(size_t) i] / power[(size_t) i] : 0.0f;
    }

    return true;
}
} // namespace fx
