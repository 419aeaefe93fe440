#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** Fills `count` samples of one channel, beginning at sample `start` of the
    source's own rate, into `dest` (which has room for count floats). The
    export writer pulls its audio through this, block by block, reading the
    channels of a block one after another. */
using SampleSource = std::function<void (int channel, juce::int64 start, int count, float* dest)>;

/** A source over a buffer held in memory: channel min (channel, channels - 1).
    It does no range check, and reads the buffer by reference: the buffer must
    outlive the source. */
SampleSource bufferSource (const juce::AudioBuffer<float>& buffer);

/** A source that maps one or two source channels to one or two output
    channels: stereo to mono as (L + R) x 0.5, mono to stereo by repetition.
    Copies share one scratch buffer, so all of them belong to one job. */
class ChannelMapSource
{
public:
    ChannelMapSource (SampleSource source, int sourceChannels, int outputChannels);

    void operator() (int channel, juce::int64 start, int count, float* dest) const;

private:
    SampleSource source;
    int sourceChannels = 1;
    int outputChannels = 1;
    std::shared_ptr<std::vector<float>> scratch;
};
