#pragma once

#include "support/QuietProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace wavelot::test
{
/** A plug-in like an arpeggiator with an audio side: `channels` inputs and
    outputs, it halves the audio and writes `events` notes into the MIDI
    buffer it is given, every block. It counts its blocks. */
class MidiWritingPlugin : public QuietProcessor<juce::AudioPluginInstance>
{
public:
    MidiWritingPlugin (int channels, int eventsPerBlock)
        : QuietProcessor (BusesProperties()
                              .withInput ("In", juce::AudioChannelSet::discreteChannels (channels), true)
                              .withOutput ("Out", juce::AudioChannelSet::discreteChannels (channels), true)),
          events (eventsPerBlock)
    {
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }
    const juce::String getName() const override { return "MIDI Writer"; }
    bool producesMidi() const override { return true; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++blocks;
        buffer.applyGain (0.5f);
        const int n = juce::jmax (1, buffer.getNumSamples());
        for (int e = 0; e < events; ++e)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + e % 60, (juce::uint8) 100), e % n);
    }
    using juce::AudioPluginInstance::processBlock;

    std::atomic<int> blocks { 0 };

private:
    const int events;
};
} // namespace wavelot::test
