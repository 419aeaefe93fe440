#include "fx/StudioVoice.h"

#include "fx/BiquadCascade.h"
#include "fx/Compressor.h"
#include "fx/Filters.h"
#include "fx/GraphicEq.h"
#include "fx/Loudness.h"
#include "fx/VoiceAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fx
{
namespace
{
constexpr int chunkLength = 8192;

int tenMsBlock (double sampleRate)
{
    return std::max (1, (int) (0.01 * sampleRate));
}

/** The de-esser's low band, made chunk by chunk with the filter state carried across, so the
    result equals one steep low-pass over the whole channel without a copy of the whole buffer. */
class LowBand
{
public:
    LowBand (const juce::AudioBuffer<float>& source, double sampleRate)
        : buffer (source), low (source.getNumChannels(), chunkLength),
          states ((size_t) source.getNumChannels())
    {
        sections[0] = sections[1] = butterworthLowPass (sampleRate, 5000.0);
    }

    /** Fills the low band of [start, start + count) and returns it. */
    const juce::AudioBuffer<float>& chunk (int start, int count)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            low.copyFrom (c, 0, buffer, c, start, count);
        runBiquadCascade (sections, 2, states.data(), low.getArrayOfWritePointers(), low.getNumChannels(), 0, count);
        return low;
    }

private:
    const juce::AudioBuffer<float>& buffer;
    juce::AudioBuffer<float> low;
    juce::IIRCoefficients sections[2]; // the steep low-pass: one section twice
    std::vector<CascadeState> states;  // per channel, carried from chunk to chunk
};

/** Half the 95th-percentile 10 ms RMS of the low band (the loudest channel of each block). */
float deEssThreshold (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int channels = buffer.getNumChannels();
    const int length = buffer.getNumSamples();
    const int B = tenMsBlock (sampleRate);

    LowBand band (buffer, sampleRate);
    std::vector<double> squares ((size_t) channels, 0.0);
    std::vector<float> blockValues;
    blockValues.reserve ((size_t) (length / B));
    int inBlock = 0;

    for (int start = 0; start < length; start += chunkLength)
    {
        const int count = std::min (chunkLength, length - start);
        const auto& low = band.chunk (start, count);
        for (int i = 0; i < count; ++i)
        {
            for (int c = 0; c < channels; ++c)
            {
                const double v = low.getSample (c, i);
                squares[(size_t) c] += v * v;
            }
            if (++inBlock == B)
            {
                double loudest = 0.0;
                for (auto& s : squares)
                {
                    loudest = std::max (loudest, std::sqrt (s / B));
                    s = 0.0;
                }
                blockValues.push_back ((float) loudest);
                inBlock = 0;
            }
        }
    }

    if (blockValues.empty())
        return 0.5f * 0.05f;
    std::sort (blockValues.begin(), blockValues.end());
    return 0.5f * blockValues[(size_t) ((double) (blockValues.size() - 1) * 0.95)];
}

/** The compressor threshold: 10 dB under the 95th-percentile 10 ms peak level. */
float compressorThreshold (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int B = tenMsBlock (sampleRate);
    const int blocks = buffer.getNumSamples() / B;
    if (blocks <= 0)
        return -20.0f - 10.0f;

    // A buffer flagged as cleared reads as silence: every block at -200.
    std::vector<double> levels ((size_t) blocks);
    for (int j = 0; j < blocks; ++j)
        levels[(size_t) j] = gainToDb (buffer.getMagnitude (j * B, B));
    std::sort (levels.begin(), levels.end());
    return (float) (levels[(size_t) ((double) (blocks - 1) * 0.95)] - 10.0);
}

void addGains (std::array<float, 10>& total, const std::array<float, 10>& gains)
{
    for (size_t b = 0; b < 10; ++b)
        total[b] += gains[b];
}
} // namespace

void deEss (juce::AudioBuffer<float>& buffer, double sampleRate, StudioVoiceReport& report)
{
    const int channels = buffer.getNumChannels();
    const int length = buffer.getNumSamples();
    if (channels <= 0 || length <= 0 || ! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return;

    const juce::ScopedNoDenormals noDenormals; // the envelope decays towards 0 in silence
    const float threshold = deEssThreshold (buffer, sampleRate);
    const auto fs = (float) sampleRate;
    const float s = std::exp (-1.0f / (0.005f * fs));
    const float attack = std::exp (-1.0f / (0.001f * fs));
    const float release = std::exp (-1.0f / (0.05f * fs));

    float envelope = 0.0f, gain = 1.0f, lowestGain = 1.0f;
    juce::int64 counted = 0;
    LowBand band (buffer, sampleRate);

    for (int start = 0; start < length; start += chunkLength)
    {
        const int count = std::min (chunkLength, length - start);
        // The low band is read before its chunk of the buffer is changed.
        const auto& low = band.chunk (start, count);
        auto* const* x = buffer.getArrayOfWritePointers();

        for (int i = 0; i < count; ++i)
        {
            float p = 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                const float h = x[c][start + i] - low.getSample (c, i);
                p = std::max (p, h * h);
            }
            envelope = (1.0f - s) * p + s * envelope;
            const float level = std::sqrt (envelope);

            float wanted = 1.0f;
            if (level > threshold && threshold > 1e-6f)
                wanted = std::max (0.25f, std::pow (threshold / level, 0.75f));

            const float c = wanted < gain ? attack : release;
            gain = (1.0f - c) * wanted + c * gain;
            lowestGain = std::min (lowestGain, gain);

            if (gain < 0.708f)
                ++counted;
            if (gain < 0.9999f)
                for (int ch = 0; ch < channels; ++ch)
                    x[ch][start + i] -= (1.0f - gain) * (x[ch][start + i] - low.getSample (ch, i));
        }
    }

    // -20 log10 grows as the gain falls, so the deepest reduction comes from the lowest gain.
    const double lowestDb = std::max (20.0 * std::log10 ((double) lowestGain), -100.0);
    report.deEssMaxDb = std::max (report.deEssMaxDb, (float) -lowestDb);
    report.deEssSeconds += (float) ((double) counted / sampleRate);
}

StudioVoiceReport studioVoice (juce::AudioBuffer<float>& buffer, double sampleRate, double targetLufs,
                               const ProgressFn& progress)
{
    StudioVoiceReport report;
    if (buffer.getNumSamples() <= 0 || buffer.getNumChannels() <= 0
        || ! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return report;

    const juce::ScopedNoDenormals noDenormals;
    highPass (buffer, sampleRate, 70.0f, true);

    double target = finiteOr (targetLufs);
    if (target == 0.0)
    {
        const double own = measureLoudness (buffer, sampleRate).integratedLufs;
        target = std::isfinite (own) ? juce::jlimit (-40.0, -9.0, own) : -23.0;
    }

    deEss (buffer, sampleRate, report);
    if (! reportProgress (progress, 0.1f))
        return report;

    const auto first = analyseVoiceSpectrum (buffer, sampleRate);
    report.spectrumValid = first.valid;
    if (first.valid)
    {
        report.spectrumBefore = first.speechDb;
        std::array<float, 10> applied {};
        const auto gains = solveToneEq (first, applied);
        graphicEq (buffer, sampleRate, gains);
        addGains (applied, gains);
        if (! reportProgress (progress, 0.3f))
            return report;

        const auto second = analyseVoiceSpectrum (buffer, sampleRate);
        if (second.valid)
        {
            // The second look only trims: 70% of what is still wanted, within the same limits
            // on the total.
            auto more = solveToneEq (second, applied);
            for (auto& g : more)
                g *= 0.7f;
            graphicEq (buffer, sampleRate, more);
            addGains (applied, more);
        }
        report.eqGains = applied;
        report.spectrumAfter = analyseVoiceSpectrum (buffer, sampleRate).speechDb;
    }
    if (! reportProgress (progress, 0.5f))
        return report;

    report.compressorThresholdDb = compressorThreshold (buffer, sampleRate);
    compress (buffer, sampleRate, report.compressorThresholdDb, 3.0f, 5.0f, 90.0f, 0.0f);
    if (! reportProgress (progress, 0.65f))
        return report;

    deEss (buffer, sampleRate, report);
    if (! reportProgress (progress, 0.75f))
        return report;

    auto result = normalizeLoudness (buffer, sampleRate, target, -1.0, mapProgress (progress, 0.75f, 0.2f));
    if (std::isfinite (result.integratedLufs) && result.integratedLufs < target - 0.3)
        result = normalizeLoudness (buffer, sampleRate, target, -1.0, mapProgress (progress, 0.95f, 0.05f));
    report.finalLufs = (float) result.integratedLufs;
    return report;
}
} // namespace fx
