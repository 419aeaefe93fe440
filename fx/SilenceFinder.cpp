/*
 * Walks the audio block by block, measures one RMS over all channels and turns long enough quiet
 * runs into gaps to cut. silenceStart holds the start of the open run, or -1 when there is none. A
 * loud block or the end of the audio closes the run through closeSilence, which decides whether it
 * yields a gap.
 */
#include "fx/SilenceFinder.h"
#include "fx/FxMath.h"

#include <cmath>

namespace fx
{
namespace
{
// Durations converted to samples, kept far inside the int64 range.
juce::int64 samplesFor (double sampleRate, double milliseconds)
{
    const auto samples = sampleRate * std::max (0.0, finiteOr (milliseconds)) / 1000.0;
    return (juce::int64) std::min (samples, 4.0e18);
}
} // namespace

std::vector<SilenceGap> findSilence (const SampleReader& reader, int channels, juce::int64 length,
                                     double sampleRate, float thresholdDb, double minimumMs, double keptMs,
                                     const std::function<bool (float)>& progress)
{
    std::vector<SilenceGap> gaps;

    if (channels <= 0 || length <= 0 || reader == nullptr)
        return gaps;

    const auto rate = std::max (0.0, finiteOr (sampleRate));
    // At 44100 Hz a block is 441 samples. The lower bound of 1 keeps the scan advancing when the
    // rate is 0.
    const auto blockLength = (int) std::max (1.0, std::min (std::floor (0.01 * rate), 1.0e8));
    const auto threshold = dbToGain ((double) finiteOr (thresholdDb), -100.0);
    const auto minLength = samplesFor (rate, minimumMs);
    const auto keep = samplesFor (rate, keptMs);

    std::vector<float> block ((size_t) blockLength);
    juce::int64 silenceStart = -1;

    auto closeSilence = [&] (juce::int64 soundStart)
    {
        if (silenceStart >= 0)
        {
            const auto silence = soundStart - silenceStart;

            if (silence >= minLength && silence > keep)
            {
                // A silence from 0 to 1000 with 101 samples kept gives the gap 50 to 949: 50
                // samples stay in front, 51 behind.
                const SilenceGap gap { silenceStart + keep / 2, soundStart - (keep - keep / 2) };

                if (gap.start < gap.end)
                    gaps.push_back (gap);
            }
        }

        silenceStart = -1;
    };

    for (juce::int64 g = 0; g < length; g += blockLength)
    {
        const auto n = (int) std::min ((juce::int64) blockLength, length - g);
        double sumSquares = 0.0;

        for (int ch = 0; ch < channels; ++ch)
        {
            reader (ch, g, n, block.data());

            for (int i = 0; i < n; ++i)
                sumSquares += (double) block[(size_t) i] * block[(size_t) i];
        }

        // Dividing by n, not blockLength, keeps a short last block from looking quieter than it
        // is.
        const auto rms = std::sqrt (sumSquares / ((double) n * channels));

        if (rms < threshold)
        {
            if (silenceStart < 0)
                silenceStart = g;
        }
        else
        {
            closeSilence (g);
        }

        if (progress != nullptr && (g / blockLength) % 1024 == 0)
            if (! progress ((float) ((double) g / (double) length)))
                return {};
    }

    // Silence that runs to the end has no loud block to close it, so the end stands in for the
    // next sound.
    closeSilence (length);
    return gaps;
}
} // namespace fx
