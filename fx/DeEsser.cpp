#include "fx/DeEsser.h"

#include "fx/Filters.h"

#include <algorithm>
#include <cmath>

namespace fx
{
DeEsser::DeEsser (double rate, int channels, juce::int64 expectedLength)
    : sampleRate (rate), numChannels (std::max (0, channels)), tenMs (std::max (1, (int) (0.01 * rate))),
      states ((size_t) numChannels), low (std::max (1, numChannels), chunkLength), squares ((size_t) numChannels, 0.0)
{
    sections[0] = sections[1] = butterworthLowPass (sampleRate, 5000.0);
    blockValues.reserve ((size_t) (std::max<juce::int64> (0, expectedLength) / tenMs));
}

template <typename Fn>
void DeEsser::withLowBand (const float* const* channels, int count, Fn&& fn)
{
    for (int done = 0; done < count;)
    {
        const auto intoChunk = (int) (position % chunkLength);
        const int piece = std::min (count - done, chunkLength - intoChunk);
        for (int c = 0; c < numChannels; ++c)
            low.copyFrom (c, 0, channels[c] + done, piece);
        // The whole-buffer filter ran chunk by chunk from silence, snapping its states at the
        // end of each chunk; snapping only there keeps the low band the same in any pieces.
        runBiquadCascade (sections, 2, states.data(), low.getArrayOfWritePointers(), numChannels, 0, piece,
                          intoChunk + piece == chunkLength);
        fn (done, piece);
        done += piece;
        position += piece;
    }
}

void DeEsser::measure (const float* const* channels, int count)
{
    const juce::ScopedNoDenormals noDenormals; // as the processing run filters
    withLowBand (channels, count, [&] (int, int piece)
    {
        for (int i = 0; i < piece; ++i)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                const double v = low.getSample (c, i);
                squares[(size_t) c] += v * v;
            }
            if (++inBlock == tenMs)
            {
                double loudest = 0.0;
                for (auto& s : squares)
                {
                    loudest = std::max (loudest, std::sqrt (s / tenMs));
                    s = 0.0;
                }
                blockValues.push_back ((float) loudest);
                inBlock = 0;
            }
        }
    });
}

void DeEsser::finishMeasuring()
{
    if (blockValues.empty())
    {
        threshold = 0.5f * 0.05f;
    }
    else
    {
        const auto nth = blockValues.begin() + (std::ptrdiff_t) ((double) (blockValues.size() - 1) * 0.95);
        std::nth_element (blockValues.begin(), nth, blockValues.end());
        threshold = 0.5f * *nth;
    }
    blockValues = {};

    const auto fs = (float) sampleRate;
    smoothing = std::exp (-1.0f / (0.005f * fs));
    attack = std::exp (-1.0f / (0.001f * fs));
    release = std::exp (-1.0f / (0.05f * fs));

    // The processing run reads its low band from silence again.
    states.assign ((size_t) numChannels, {});
    position = 0;
}

void DeEsser::process (float* const* x, int count)
{
    const juce::ScopedNoDenormals noDenormals; // the envelope decays towards 0 in silence
    withLowBand (x, count, [&] (int start, int piece)
    {
        // The low band was read before its piece of the audio is changed.
        for (int i = 0; i < piece; ++i)
        {
            float p = 0.0f;
            for (int c = 0; c < numChannels; ++c)
            {
                const float h = x[c][start + i] - low.getSample (c, i);
                p = std::max (p, h * h);
            }
            envelope = (1.0f - smoothing) * p + smoothing * envelope;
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
                for (int ch = 0; ch < numChannels; ++ch)
                    x[ch][start + i] -= (1.0f - gain) * (x[ch][start + i] - low.getSample (ch, i));
        }
    });
}

float DeEsser::getDeepestDb() const noexcept
{
    // -20 log10 grows as the gain falls, so the deepest reduction comes from the lowest gain.
    return (float) -std::max (20.0 * std::log10 ((double) lowestGain), -100.0);
}

float DeEsser::getSeconds() const noexcept
{
    return (float) ((double) counted / sampleRate);
}
} // namespace fx
