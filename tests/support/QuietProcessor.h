#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wavelot::test
{
/** What every test processor answers the same way: no tail, no MIDI, no
    editor, one nameless program and no state. Base is juce::AudioProcessor
    or juce::AudioPluginInstance; a double overrides only what it tests. */
template <typename Base>
struct QuietProcessor : Base
{
    using Base::Base;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace wavelot::test
