/*
 * Blends an equalized, gain-matched copy of the caller into the audio in two passes over the same
 * range. The measuring pass equalizes each block, works out the caller weights and feeds the raw
 * block to one gated meter and the equalized block to the other. Finishing turns both levels into
 * a single gain and clears the filter states; the processing pass then equalizes again and mixes
 * by weight. Filter states and half-filled meter blocks carry over between calls, so blocks must
 * arrive in order and without gaps.
 */
#include "autoedit/CallerLevelMatch.h"

#include "autoedit/SpeechCleanUp.h"
#include "fx/GraphicEq.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace autoedit
{
namespace
{
    // Null when no preset has exactly this name; the constructor then leaves numSections at 0.
    const std::array<float, 10>* phoneCallPreset()
    {
        for (const auto& preset : fx::eqPresets())
            if (juce::String (preset.name) == "Phone call clean-up")
                return &preset.gains;
        return nullptr;
    }
} // namespace

CallerLevelMatch::CallerLevelMatch (const std::vector<Turn>& turns, double rate, juce::int64 totalLength, int channels)
    : stretches (detail::callerStretches (turns)),
      sampleRate (rate),
      length (totalLength),
      presenterLevel (rate, channels, false),
      callerLevel (rate, channels, true)
{
    if (const auto* gains = phoneCallPreset())
        numSections = fx::graphicEqSections (rate, *gains, sections);
    states.assign ((size_t) channels, {});
}

void CallerLevelMatch::equalize (const float* const* channels, int numChannels, juce::int64 position, int count)
{
    // Old content is not kept, since the copy below overwrites it; the last argument lets a
    // smaller block reuse the memory already allocated.
    equalized.setSize (numChannels, count, false, false, true);
    for (int c = 0; c < numChannels; ++c)
        std::memcpy (equalized.getWritePointer (c), channels[c], sizeof (float) * (size_t) count);

    // The states snap to zero only where one run over the whole range would: at its end.
    fx::runBiquadCascade (sections, numSections, states.data(), equalized.getArrayOfWritePointers(), numChannels, 0, count,
                          position + count >= length);

    weights.resize ((size_t) count);
    fillWeights (stretches, sampleRate, length, position, count, weights.data());
}

void CallerLevelMatch::measure (const float* const* channels, int numChannels, juce::int64 position, int count)
{
    equalize (channels, numChannels, position, count);
    presenterLevel.add (channels, numChannels, weights.data(), count);
    callerLevel.add (equalized.getArrayOfReadPointers(), numChannels, weights.data(), count);
}

float CallerLevelMatch::finishMeasuring()
{
    gain = detail::levelMatchGain (presenterLevel.finish(), callerLevel.finish());

    // The writing pass equalizes the range again from silence.
    std::fill (states.begin(), states.end(), fx::CascadeState {});
    return gain;
}

void CallerLevelMatch::process (float* const* channels, int numChannels, juce::int64 position, int count)
{
    equalize (channels, numChannels, position, count);
    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = channels[c];
        const auto* eq = equalized.getReadPointer (c);
        for (int i = 0; i < count; ++i)
        {
            const float w = weights[(size_t) i];
            // A crossfade: at w = 0.25 the result is a quarter levelled caller and three quarters
            // original, and at w = 0 the original sample stays.
            out[i] = gain * eq[i] * w + (1.0f - w) * out[i];
        }
    }
}

void CallerLevelMatch::fillWeights (const std::vector<Turn>& stretches, double sampleRate, juce::int64 length,
                                    juce::int64 position, int count, float* weights)
{
    std::fill (weights, weights + count, 0.0f);
    const double r = 0.01 * sampleRate;
    const auto blockEnd = std::min (position + count, length);
    for (const auto& stretch : stretches)
    {
        // The ramp runs from r before the edge to r after it. At 48 kHz r is 480, so a stretch
        // starting at 1 s has weight 0 at sample 47520, 0.5 at 48000 and 1 at 48480.
        const double a = stretch.start * sampleRate - r;
        const double b = stretch.end * sampleRate + r;
        const auto from = std::max ({ (juce::int64) 0, (juce::int64) a, position });
        const auto to = std::min ((juce::int64) b + 1, blockEnd);
        for (auto i = from; i < to; ++i)
        {
            const double w = juce::jlimit (0.0, 1.0, std::min ((b - (double) i) / (2.0 * r), ((double) i - a) / (2.0 * r)));
            auto& weight = weights[i - position];
            // Where the ramps of two stretches overlap the larger weight wins; adding them could
            // exceed 1.
            weight = std::max (weight, (float) w);
        }
    }
}

//==============================================================================
CallerLevelMatch::GatedLevel::GatedLevel (double sampleRate, int channels, bool callerSide)
    : blockLength (std::max (1, (int) (0.01 * sampleRate))),
      numChannels (channels),
      caller (callerSide),
      pending (std::max (1, channels), blockLength)
{
}

void CallerLevelMatch::GatedLevel::add (const float* const* channels, int channelCount, const float* blockWeights, int count)
{
    jassert (channelCount == numChannels);
    const int middle = blockLength / 2;
    for (int i = 0; i < count;)
    {
        const int take = std::min (blockLength - filled, count - i);
        // The sample in the middle decides the side of the whole block, even when several calls
        // fill it. With blocks of 480 and 200 samples already held, the deciding weight is the one
        // at index 40 of this call.
        if (filled <= middle && middle < filled + take)
            middleIsCaller = blockWeights[i + middle - filled] > 0.5f;
        for (int c = 0; c < channelCount; ++c)
            std::memcpy (pending.getWritePointer (c, filled), channels[c] + i, sizeof (float) * (size_t) take);
        filled += take;
        i += take;

        // The input is used up, so the partial block waits in pending for the next call. A tail
        // that never fills a block is not measured.
        if (filled < blockLength)
            break;
        filled = 0;
        if (middleIsCaller != caller)
            continue;

        double sum = 0.0;
        for (int c = 0; c < channelCount; ++c)
        {
            const auto* x = pending.getReadPointer (c);
            for (int k = 0; k < blockLength; ++k)
                sum += (double) (x[k] * x[k]);
        }
        // Averaged over samples and channels alike, so the level does not grow with the channel
        // count.
        powers.push_back (sum / ((double) blockLength * channelCount));
    }
}

double CallerLevelMatch::GatedLevel::finish() const
{
    if (powers.empty())
        return -100.0;

    const double loudest = *std::max_element (powers.begin(), powers.end());
    double total = 0.0;
    int counted = 0;
    // The gate is a power ratio of 0.001 to the loudest block, so it moves with the recording's
    // level. If every block is silent, none is strictly above 0 and the result is -100.
    for (const auto v : powers)
        if (v > loudest * 0.001)
        {
            total += v;
            ++counted;
        }
    if (counted == 0)
        return -100.0;
    return 10.0 * std::log10 (total / counted + 1e-20);
}
} // namespace autoedit
