#pragma once

#include "support/QuietProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace wavelot::test
{
/** A plug-in stand-in for tests of plug-in hosting: a gain in dB followed
    by a delay of N samples, which it reports as its latency. Mono (one
    input, one output) or stereo. Its state (gain and N) round-trips through
    getStateInformation / setStateInformation. processBlock allocates
    nothing; the counters tell how the host drove it. */
class GainDelayPlugin : public QuietProcessor<juce::AudioPluginInstance>
{
public:
    GainDelayPlugin (bool stereo, float gainDb, int delaySamples);

    /** Sets the gain and the delay (message thread: the delay line is resized). */
    void setGainAndDelay (float gainDb, int delaySamples);
    float getGainDb() const noexcept { return gainDb; }
    int getDelay() const noexcept { return delay; }

    /** The description every GainDelayPlugin fills in. */
    static juce::PluginDescription makeDescription (bool stereo);

    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override { return "Gain Delay"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    std::atomic<int> prepareCalls { 0 };
    std::atomic<int> resetCalls { 0 };
    std::atomic<int> releaseCalls { 0 };
    std::atomic<int> processCalls { 0 };
    std::atomic<int> lastBlockSize { 0 };
    std::atomic<int> largestBlockSize { 0 };
    std::atomic<juce::int64> samplesProcessed { 0 };
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

private:
    static BusesProperties busesFor (bool stereo);
    void clearDelayLines() noexcept;

    const bool stereo;
    float gainDb = 0.0f;
    int delay = 0;
    std::vector<std::vector<float>> lines; // one ring of `delay` samples per channel
    int writeIndex = 0;
};
} // namespace wavelot::test
