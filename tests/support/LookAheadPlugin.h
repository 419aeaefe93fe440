#pragma once

#include "support/QuietProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace wavelot::test
{
/** A test processor like a look-ahead limiter: it reports a latency of L
    samples, and its output at t is the input at t - L plus half the input
    at t (the sample it looks ahead to), plus a small term that follows
    the block it is in. So a host that takes the latency out gets
    in[i] + in[i + L] / 2 at i, with silence past the end of the audio,
    and a host that cuts the audio into other blocks gets another result.
    One or two channels each way; reset clears the delay lines. */
struct LookAheadPlugin : QuietProcessor<juce::AudioProcessor>
{
    LookAheadPlugin (int channels, int latency)
        : QuietProcessor (BusesProperties()
                              .withInput ("In", juce::AudioChannelSet::canonicalChannelSet (channels), true)
                              .withOutput ("Out", juce::AudioChannelSet::canonicalChannelSet (channels), true)),
          delay (latency)
    {
        setLatencySamples (latency);
        reset();
    }

    const juce::String getName() const override                   { return "Look Ahead"; }
    void prepareToPlay (double, int) override                     { reset(); }
    void releaseResources() override                              {}
    void reset() override
    {
        lines.assign ((size_t) getTotalNumInputChannels(), std::vector<float> ((size_t) delay + 1, 0.0f));
        writeIndex = 0;
        blocks = 0;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const float blockTerm = blockMark * (float) (blocks++ % 5);
        const int size = delay + 1;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const int readIndex = (writeIndex + 1) % size;  // written delay samples ago
            for (int c = 0; c < (int) lines.size(); ++c)
            {
                const float in = buffer.getSample (c, i);
                lines[(size_t) c][(size_t) writeIndex] = in;
                const float old = delay > 0 ? lines[(size_t) c][(size_t) readIndex] : in;
                buffer.setSample (c, i, old + 0.5f * in + blockTerm);
            }
            writeIndex = readIndex;
        }
    }
    using juce::AudioProcessor::processBlock;

    /** The size of the block term; 0 makes the output the plain sum above. */
    float blockMark = 1.0e-3f;

private:
    const int delay;
    std::vector<std::vector<float>> lines;
    int writeIndex = 0, blocks = 0;
};
} // namespace wavelot::test
