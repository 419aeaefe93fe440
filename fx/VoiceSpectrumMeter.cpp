#include "fx/VoiceSpectrumMeter.h"

#include "fx/GraphicEq.h"

#include <algorithm>
#include <cmath>

namespace fx
{
namespace
{
// The mono mix is taken this many samples at a time, so a long piece is never copied whole.
constexpr int mixPiece = 8192;
} // namespace

VoiceSpectrumMeter::VoiceSpectrumMeter (double rate, int channels, juce::int64 expectedLength)
    : sampleRate (rate), numChannels (channels), order (rate > 60000.0 ? 12 : 11), frameLength (1 << order),
      tenMs (std::max (1, (int) (0.01 * rate))), weight (channels > 0 ? 1.0f / (float) channels : 0.0f)
{
    const int F = frameLength;
    for (size_t b = 0; b < 10 && std::isfinite (sampleRate) && sampleRate > 0.0; ++b)
    {
        const double fc = eqBandFrequencies()[b];
        lo[b] = std::max (1, (int) std::ceil (fc / std::sqrt (2.0) * F / sampleRate));
        hi[b] = std::min ((int) std::ceil (fc * std::sqrt (2.0) * F / sampleRate), F / 2 + 1);
    }

    window.resize ((size_t) F);
    for (int i = 0; i < F; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / F));

    if (expectedLength > 0)
    {
        levels.reserve ((size_t) (expectedLength / tenMs));
        framePowers.reserve ((size_t) std::max<juce::int64> (0, (expectedLength - F) / (F / 4) + 1));
    }

    fft = std::make_unique<juce::dsp::FFT> (order);
    packed.resize ((size_t) F);
    spectrum.resize ((size_t) F);
    powerA.resize ((size_t) F / 2 + 1);
    powerB.resize ((size_t) F / 2 + 1);
}

void VoiceSpectrumMeter::add (const float* const* channels, int count)
{
    if (numChannels <= 0)
        return;

    for (int done = 0; done < count;)
    {
        const int piece = std::min (mixPiece, count - done);
        for (int i = done; i < done + piece; ++i)
        {
            // The mono mix: every channel weighted 1 / channels.
            float sum = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                sum += channels[c][i] * weight;
            mono.push_back (sum);

            // The level track of 10 ms blocks.
            const double v = sum;
            squares += v * v;
            if (++inBlock == tenMs)
            {
                levels.push_back (10.0 * std::log10 (squares / tenMs + 1e-20));
                squares = 0.0;
                inBlock = 0;
            }
        }
        length += piece;
        done += piece;
        transformFrames (false);
    }
}

void VoiceSpectrumMeter::transformFrames (bool last)
{
    // Two real frames share one complex transform, one as the real and one as the imaginary
    // part, and are told apart by the transform's symmetry: half the transforms. Which frames
    // share one is fixed (the first with the second, and so on), as the rounding depends on it.
    const int F = frameLength;
    for (;;)
    {
        const bool pair = nextFrame + F / 4 + F <= length;
        if (! pair && ! (last && nextFrame + F <= length))
            break;

        const auto* a = mono.data() + (nextFrame - monoStart);
        const auto* b = a + F / 4;
        for (int i = 0; i < F; ++i)
            packed[(size_t) i] = { a[i] * window[(size_t) i], pair ? b[i] * window[(size_t) i] : 0.0f };
        fft->perform (packed.data(), spectrum.data(), false);

        for (int k = 0; k <= F / 2; ++k)
        {
            const auto z = spectrum[(size_t) k];
            const auto mirror = std::conj (spectrum[(size_t) ((F - k) % F)]);
            powerA[(size_t) k] = std::norm ((z + mirror) * 0.5f);
            powerB[(size_t) k] = std::norm ((z - mirror) * 0.5f);
        }
        framePowers.push_back (bandPowers (powerA));
        if (pair)
            framePowers.push_back (bandPowers (powerB));
        nextFrame += F / 2;
    }

    // Nothing before the next frame is read again.
    const auto drop = (size_t) std::min<juce::int64> (nextFrame - monoStart, (juce::int64) mono.size());
    mono.erase (mono.begin(), mono.begin() + (std::ptrdiff_t) drop);
    monoStart += (juce::int64) drop;
}

std::array<double, 10> VoiceSpectrumMeter::bandPowers (const std::vector<double>& power) const
{
    std::array<double, 10> bands {};
    for (size_t b = 0; b < 10; ++b)
        for (int k = lo[b]; k < hi[b]; ++k)
            bands[b] += power[(size_t) k];
    return bands;
}

VoiceSpectrum VoiceSpectrumMeter::finish()
{
    VoiceSpectrum result;
    const int F = frameLength;
    if (numChannels <= 0 || length < 2 * F || ! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return result;

    transformFrames (true);
    const auto blocks = (juce::int64) levels.size();
    if (blocks <= 0)
        return result;

    // The gate 25 dB under the loud level of the level track.
    auto sorted = levels;
    const auto loudIndex = (size_t) juce::jlimit<juce::int64> (0, blocks - 1, (juce::int64) ((double) (blocks - 1) * 0.95));
    std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t) loudIndex, sorted.end());
    const double speechGate = sorted[loudIndex] - 25.0;
    sorted = {};

    std::array<double, 10> activeSum {};
    int activeFrames = 0;
    for (size_t f = 0; f < framePowers.size(); ++f)
    {
        const auto start = (juce::int64) f * (F / 4);
        const auto block = std::min ((start + F / 2) / tenMs, blocks - 1);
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
} // namespace fx
