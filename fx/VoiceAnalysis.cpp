#include "fx/VoiceAnalysis.h"

#include "fx/GraphicEq.h"
#include "platform/ResidentFft.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <complex>
#include <cmath>
#include <vector>

namespace fx
{
namespace
{
constexpr std::array<float, 10> toneTarget { -30, -20, 2, 6, 5, -1, -4, -5, -5, -16 };

/** The mono mix: every channel weighted 1 / channels. */
class MonoMix
{
public:
    explicit MonoMix (const juce::AudioBuffer<float>& buffer)
        : channels (buffer.getArrayOfReadPointers()), numChannels (buffer.getNumChannels()),
          weight (1.0f / (float) buffer.getNumChannels())
    {
    }

    float operator[] (int i) const noexcept
    {
        float sum = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            sum += channels[c][i] * weight;
        return sum;
    }

private:
    const float* const* channels;
    int numChannels;
    float weight;
};
} // namespace

VoiceSpectrum analyseVoiceSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    VoiceSpectrum result;
    const int order = sampleRate > 60000.0 ? 12 : 11;
    const int F = 1 << order;
    const int length = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (channels <= 0 || length < 2 * F || ! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return result;

    const MonoMix mono (buffer);

    // Level track of 10 ms blocks of the mono mix, and the gate 25 dB under its loud level.
    const int B = std::max (1, (int) (0.01 * sampleRate));
    const int blocks = length / B;
    if (blocks <= 0)
        return result;
    std::vector<double> levels ((size_t) blocks);
    for (int j = 0; j < blocks; ++j)
    {
        double squares = 0.0;
        for (int i = j * B; i < (j + 1) * B; ++i)
        {
            const double v = mono[i];
            squares += v * v;
        }
        levels[(size_t) j] = 10.0 * std::log10 (squares / B + 1e-20);
    }
    auto sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    const auto loudIndex = (size_t) juce::jlimit (0, blocks - 1, (int) ((double) (blocks - 1) * 0.95));
    const double speechGate = sorted[loudIndex] - 25.0;

    // Which transform bins make up each band.
    std::array<int, 10> lo {}, hi {};
    for (size_t b = 0; b < 10; ++b)
    {
        const double fc = eqBandFrequencies()[b];
        lo[b] = std::max (1, (int) std::ceil (fc / std::sqrt (2.0) * F / sampleRate));
        hi[b] = std::min ((int) std::ceil (fc * std::sqrt (2.0) * F / sampleRate), F / 2 + 1);
    }

    std::vector<float> window ((size_t) F);
    for (int i = 0; i < F; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / F));

    std::vector<int> starts;
    for (int start = 0; start + F <= length; start += F / 4)
        starts.push_back (start);

    // Two real frames share one complex transform, one as the real and one as the imaginary
    // part, and are told apart by the transform's symmetry: half the transforms.
    platform::ResidentFft fft (order);
    using Complex = std::complex<float>;
    std::vector<Complex> packed ((size_t) F), spectrum ((size_t) F);
    std::vector<double> powerA ((size_t) F / 2 + 1), powerB ((size_t) F / 2 + 1);
    std::vector<std::array<double, 10>> framePowers (starts.size());
    auto bandPowers = [&] (const std::vector<double>& power) {
        std::array<double, 10> bands {};
        for (size_t b = 0; b < 10; ++b)
            for (int k = lo[b]; k < hi[b]; ++k)
                bands[b] += power[(size_t) k];
        return bands;
    };

    for (size_t f = 0; f < starts.size(); f += 2)
    {
        const bool pair = f + 1 < starts.size();
        const int a = starts[f], b = pair ? starts[f + 1] : 0;
        for (int i = 0; i < F; ++i)
            packed[(size_t) i] = { mono[a + i] * window[(size_t) i], pair ? mono[b + i] * window[(size_t) i] : 0.0f };
        fft.perform (packed.data(), spectrum.data(), false);

        for (int k = 0; k <= F / 2; ++k)
        {
            const Complex z = spectrum[(size_t) k];
            const Complex mirror = std::conj (spectrum[(size_t) ((F - k) % F)]);
            powerA[(size_t) k] = std::norm ((z + mirror) * 0.5f);
            powerB[(size_t) k] = std::norm ((z - mirror) * 0.5f);
        }
        framePowers[f] = bandPowers (powerA);
        if (pair)
            framePowers[f + 1] = bandPowers (powerB);
    }

    std::array<double, 10> activeSum {};
    int activeFrames = 0;
    for (size_t f = 0; f < starts.size(); ++f)
    {
        const int block = std::min ((starts[f] + F / 2) / B, blocks - 1);
        if (levels[(size_t) block] >= speechGate)
        {
            for (size_t b = 0; b < 10; ++b)
                activeSum[b] += framePowers[f][b];
            ++activeFrames;
        }
    }

    if (activeFrames < 8)
        return result;

    std::array<double, 10> speech {}, noise {};
    std::vector<double> column (framePowers.size());
    for (size_t b = 0; b < 10; ++b)
    {
        speech[b] = 10.0 * std::log10 (activeSum[b] / activeFrames + 1e-30);
        for (size_t f = 0; f < framePowers.size(); ++f)
            column[f] = framePowers[f][b];
        const auto tenth = column.begin() + (std::ptrdiff_t) (column.size() / 10);
        std::nth_element (column.begin(), tenth, column.end());
        noise[b] = 10.0 * std::log10 (*tenth + 1e-30);
    }

    const double reference = (speech[4] + speech[5] + speech[6]) / 3.0;
    for (size_t b = 0; b < 10; ++b)
    {
        result.speechDb[b] = (float) (speech[b] - reference);
        result.noiseDb[b] = (float) (noise[b] - reference);
    }
    result.valid = true;
    return result;
}

std::array<float, 10> solveToneEq (const VoiceSpectrum& spectrum, const std::array<float, 10>& applied)
{
    std::array<float, 10> result {};
    for (size_t k = 0; k < 10; ++k)
    {
        const float desired = toneTarget[k] - spectrum.speechDb[k] + applied[k];

        float boost = 0.0f;
        float cut = -12.0f;
        if (k >= 3)
        {
            const float headroom = juce::jlimit (0.0f, 8.0f, (spectrum.speechDb[k] - spectrum.noiseDb[k] - 10.0f) * 0.5f);
            boost = headroom * std::min (1.0f, std::max (0.0f, (24.0f - desired) / 12.0f));
            cut = k <= 6 ? -12.0f : -6.0f;
        }

        const float total = desired < cut ? cut : (desired > boost ? boost : desired);
        result[k] = total - applied[k];
    }
    return result;
}
} // namespace fx
