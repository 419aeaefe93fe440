/*
 * Provides the basic audio sources: one reading from a buffer in memory, and one that wraps
 * another source to change its channel count.
 */
#include "dsp/SampleSource.h"

#include <algorithm>

SampleSource bufferSource (const juce::AudioBuffer<float>& buffer)
{
    // The lambda captures a pointer, so copying the source does not copy the audio.
    const auto* audio = &buffer;
    return [audio] (int channel, juce::int64 start, int count, float* dest)
    {
        if (count <= 0 || audio->getNumChannels() <= 0)
            return;

        const int ch = juce::jlimit (0, audio->getNumChannels() - 1, channel);
        std::copy_n (audio->getReadPointer (ch) + start, count, dest);
    };
}

ChannelMapSource::ChannelMapSource (SampleSource sourceToMap, int sourceChannelCount, int outputChannelCount)
    : source (std::move (sourceToMap)),
      sourceChannels (juce::jlimit (1, 2, sourceChannelCount)),
      outputChannels (juce::jlimit (1, 2, outputChannelCount)),
      scratch (std::make_shared<std::vector<float>>())
{
}

void ChannelMapSource::operator() (int channel, juce::int64 start, int count, float* dest) const
{
    if (count <= 0)
        return;

    if (outputChannels == 1)
    {
        source (0, start, count, dest);

        // The left channel is already in dest, so only the right needs scratch space: 0.8 and 0.4
        // give (0.8 + 0.4) x 0.5 = 0.6.
        if (sourceChannels == 2)
        {
            scratch->resize ((size_t) count);
            source (1, start, count, scratch->data());
            juce::FloatVectorOperations::add (dest, scratch->data(), count);
            juce::FloatVectorOperations::multiply (dest, 0.5f, count);
        }

        return;
    }

    // With a mono source the index is capped at 0, so both outputs read channel 0.
    source (std::min (channel, sourceChannels - 1), start, count, dest);
}
