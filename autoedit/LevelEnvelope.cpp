#include "autoedit/LevelEnvelope.h"

#include "document/LayoutWindowReader.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace autoedit
{
std::vector<float> levelEnvelope (const Analysis& analysis, double from, double to)
{
    std::vector<float> levels;
    if (! (to > from))
        return levels;

    const auto window = std::max ((juce::int64) 1, (juce::int64) (analysis.rate * 0.01));
    const auto channels = std::max (1, analysis.channels);
    const auto audioLength = analysis.audio != nullptr ? analysis.audio->totalLength : (juce::int64) 0;

    levels.reserve ((size_t) ((to - from) * 100.0) + 2);
    std::vector<float> samples ((size_t) window);

    // The windows run front to back: read them from the store files a block
    // at a time (no longer than the span needs), not through the mappings.
    const auto spanSamples = (juce::int64) ((to - from) * analysis.rate) + window + 1;
    std::optional<LayoutWindowReader> reader;
    if (analysis.audio != nullptr)
        reader.emplace (analysis.audio, (int) std::min<juce::int64> (spanSamples, 65536));

    // Step k starts at from + k x 0.01: adding 0.01 again and again drifts,
    // which could give one value more or fewer than the span's 10 ms steps.
    for (juce::int64 k = 0;; ++k)
    {
        const double t = from + (double) k * 0.01;
        if (! (t < to))
            break;
        const auto s = analysis.start + (juce::int64) (t * analysis.rate);
        if (analysis.audio == nullptr || s < 0 || s + window > audioLength)
        {
            levels.push_back (0.0f);
            continue;
        }

        double sum = 0.0;
        for (int channel = 0; channel < channels; ++channel)
        {
            reader->read (channel, s, (int) window, samples.data());
            for (const auto sample : samples)
                sum += (double) sample * (double) sample;
        }
        levels.push_back ((float) std::sqrt (sum / (double) (window * channels)));
    }
    return levels;
}
} // namespace autoedit
