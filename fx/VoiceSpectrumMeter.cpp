#include "fx/VoiceSpectrumMeter.h"

#include "fx/GraphicEq.h"
#include "platform/ResidentFft.h"

#include <algorithm>
#include <cmath>

namespace fx
{
namespace
{
// The mono mix is taken this many samples at a time, so a long piece is never copied whole.
constexpr int mixPiece = 8192;
} // namespace

VoiceSpectrumMeter::VoiceSpectrumMeter (double rate, int channels)
    : sampleRate (rate), numChannels (channels), order (rate > 60000.0 ? 12 : 11), frameLength (1 << order),
      tenMs (std::max (1, (int) (0.01 * rate))), weight (channels > 0 ? 1.0f / (float) channels : 0.0f)
{
}

template <typename Fn>
void VoiceSpectrumMeter::mix (const float* const* channels, int start, int count, Fn&& fn) const
{
    for (int i = start; i < start + count; ++i)
    {
        // The mono mix: every channel weighted 1 / channels.
        float sum = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            sum += channels[c][i] * weight;
        fn (sum);
    }
}

void VoiceSpectrumMeter::addLevels (const float* const* channels, int count)
{
    if (numChannels <= 0)
        return;

    mix (channels, 0, count, [this] (float sum)
    {
        const double v = sum;
        squares += v * v;
        if (++inBlock == tenMs)
        {
            levels.push_back (10.0 * std::log10 (squares / tenMs + 1e-20));
            squares = 0.0;
            inBlock = 0;
        }
    });
    length += count;
}

bool VoiceSpectrumMeter::finishLevels()
{
    const int F = frameLength;
    const auto blocks = (juce::int64) levels.size();
    if (numChannels <= 0 || length < 2 * F || ! (std::isfinite (sampleRate) && sampleRate > 0.0) || blocks <= 0)
        return false;

    // The gate 25 dB under the loud level of the level track.
    auto sorted = levels;
    const auto loudIndex = (size_t) juce::jlimit<juce::int64> (0, blocks - 1, (juce::int64) ((double) (blocks - 1) * 0.95));
    std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t) loudIndex, sorted.end());
    const double speechGate = sorted[loudIndex] - 25.0;
    sorted = {};

    activeBlocks.resize ((size_t) blocks);
    for (size_t j = 0; j < levels.size(); ++j)
        activeBlocks[j] = levels[j] >= speechGate;
    levels = {};

    // Which transform bins make up each band.
    for (size_t b = 0; b < 10; ++b)
    {
        const double fc = eqBandFrequencies()[b];
        lo[b] = std::max (1, (int) std::ceil (fc / std::sqrt (2.0) * F / sampleRate));
        hi[b] = std::min ((int) std::ceil (fc * std::sqrt (2.0) * F / sampleRate), F / 2 + 1);
    }

    window.resize ((size_t) F);
    for (int i = 0; i < F; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / F));

    fft = std::make_unique<platform::ResidentFft> (order);
    packed.resize ((size_t) F);
    spectrum.resize ((size_t) F);
    powerA.resize ((size_t) F / 2 + 1);
    powerB.resize ((size_t) F / 2 + 1);

    // The noise floor is the power a tenth of the way up each band's sorted frames: the
    // largest of the lowest frames / 10 + 1.
    const auto frames = (length - F) / (F / 4) + 1;
    quietCount = (size_t) (frames / 10) + 1;
    for (auto& q : quiet)
        q.reserve (quietCount);

    looked = true;
    return true;
}

void VoiceSpectrumMeter::addFrames (const float* const* channels, int count)
{
    if (! looked)
        return;

    for (int done = 0; done < count;)
    {
        const int piece = std::min (mixPiece, count - done);
        mix (channels, done, piece, [this] (float sum) { mono.push_back (sum); });
        framesLength += piece;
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
        const bool pair = nextFrame + F / 4 + F <= framesLength;
        if (! pair && ! (last && nextFrame + F <= framesLength))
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
        addFrame (powerA);
        if (pair)
            addFrame (powerB);
        nextFrame += F / 2;
    }

    // Nothing before the next frame is read again.
    const auto drop = (size_t) std::min<juce::int64> (nextFrame - monoStart, (juce::int64) mono.size());
    mono.erase (mono.begin(), mono.begin() + (std::ptrdiff_t) drop);
    monoStart += (juce::int64) drop;
}

void VoiceSpectrumMeter::addFrame (const std::vector<double>& power)
{
    std::array<double, 10> bands {};
    for (size_t b = 0; b < 10; ++b)
        for (int k = lo[b]; k < hi[b]; ++k)
            bands[b] += power[(size_t) k];

    const auto start = frameIndex++ * (frameLength / 4);
    const auto block = std::min<juce::int64> ((start + frameLength / 2) / tenMs, (juce::int64) activeBlocks.size() - 1);
    if (activeBlocks[(size_t) block])
    {
        for (size_t b = 0; b < 10; ++b)
            activeSum[b] += bands[b];
        ++activeFrames;
    }

    for (size_t b = 0; b < 10; ++b)
    {
        auto& q = quiet[b];
        if (q.size() < quietCount)
        {
            q.push_back (bands[b]);
            std::push_heap (q.begin(), q.end());
        }
        else if (bands[b] < q.front())
        {
            std::pop_heap (q.begin(), q.end());
            q.back() = bands[b];
            std::push_heap (q.begin(), q.end());
        }
    }
}

VoiceSpectrum VoiceSpectrumMeter::finish()
{
    VoiceSpectrum result;
    if (! looked)
        return result;

    transformFrames (true);
    if (activeFrames < 8)
        return result;

    std::array<double, 10> speech {}, noise {};
    for (size_t b = 0; b < 10; ++b)
    {
        speech[b] = 10.0 * std::log10 (activeSum[b] / activeFrames + 1e-30);
        noise[b] = 10.0 * std::log10 (quiet[b].front() + 1e-30);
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
