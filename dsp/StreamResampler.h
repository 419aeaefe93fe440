#pragma once

#include "dsp/SampleSource.h"
#include "dsp/SincResampler.h"

/** Delivers another SampleSource resampled to a target rate, block by block,
    for the export writer.

    The source is pulled forward in blocks of 32768 samples through one
    SincResampler. Reads are expected to move forward: a read that starts
    before the previous one restarts the conversion from the beginning (and so
    returns the same samples again); a forward skip is resampled and thrown
    away. The last block read is cached for all channels, so the writer's
    channel-by-channel reads of one block cost one conversion. Reads past the
    output length give zeros.

    Hold it through a shared pointer and hand out asSource(): every copy of
    that callback reads the same stream.
*/
class StreamResampler
{
public:
    StreamResampler (SampleSource source, int numChannels, juce::int64 sourceLength,
                     double sourceRate, double targetRate);

    /** llround (source length x target rate / source rate). */
    juce::int64 getOutputLength() const noexcept { return outputLength; }

    /** The SampleSource entry point: output samples of one channel. */
    void read (int channel, juce::int64 start, int count, float* dest);

    /** A SampleSource that reads through the given resampler. */
    static SampleSource asSource (std::shared_ptr<StreamResampler> resampler);

    /** Source samples pulled so far (for tests). */
    juce::int64 getSourcePosition() const noexcept { return sourcePosition; }

    static constexpr int sourceBlockSize = 32768;

private:
    void restart();
    void dropPending (juce::int64 count);

    SampleSource source;
    int channels = 1;
    juce::int64 sourceLength = 0;
    double sourceRate = 0.0, targetRate = 0.0;
    juce::int64 outputLength = 0;

    std::unique_ptr<SincResampler> resampler;
    std::vector<std::vector<float>> pending;
    juce::int64 sourcePosition = 0;
    juce::int64 outputPosition = 0;

    juce::AudioBuffer<float> sourceBlock;
    juce::AudioBuffer<float> cache;
    juce::int64 cacheStart = -1;
    int cacheCount = 0;

    JUCE_DECLARE_NON_COPYABLE (StreamResampler)
};
