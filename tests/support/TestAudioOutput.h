#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace wavelot::test
{
/** An output device that opens like a sound card but runs no clock of its
    own: it never prepares or calls its callback, so a test pulls the blocks
    itself through the transport, and a stop never waits for a fade-out.
    What it stands in for is a machine with an output, where Play is let
    through. */
class TestOutputDevice : public juce::AudioIODevice
{
public:
    TestOutputDevice() : juce::AudioIODevice (deviceName, typeName) {}

    static constexpr const char* typeName = "Test Output";
    static constexpr const char* deviceName = "Test Speakers";

    juce::StringArray getOutputChannelNames() override      { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override       { return {}; }
    juce::Array<double> getAvailableSampleRates() override  { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override     { return { 512 }; }
    int getDefaultBufferSize() override                     { return 512; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int) override
    {
        activeOutputs = outputs;
        sampleRate = rate > 0.0 ? rate : 44100.0;
        opened = true;
        return {};
    }

    void close() override                                   { opened = false; }
    bool isOpen() override                                  { return opened; }
    void start (juce::AudioIODeviceCallback*) override      { started = true; }
    void stop() override                                    { started = false; }
    bool isPlaying() override                               { return started; }
    juce::String getLastError() override                    { return {}; }
    int getCurrentBufferSizeSamples() override              { return 512; }
    double getCurrentSampleRate() override                  { return sampleRate; }
    int getCurrentBitDepth() override                       { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override  { return {}; }
    int getOutputLatencyInSamples() override                { return 0; }
    int getInputLatencyInSamples() override                 { return 0; }

private:
    juce::BigInteger activeOutputs;
    double sampleRate = 44100.0;
    bool opened = false, started = false;
};

/** The device type listing the one test output. */
class TestOutputType : public juce::AudioIODeviceType
{
public:
    TestOutputType() : juce::AudioIODeviceType (TestOutputDevice::typeName) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray (TestOutputDevice::deviceName);
    }
    int getDefaultDeviceIndex (bool forInput) const override           { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override                  { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName == TestOutputDevice::deviceName ? new TestOutputDevice() : nullptr;
    }
};

/** Gives a device manager the test output and opens it in place of
    whatever it had (on a machine without sound, nothing). */
inline void useTestOutput (juce::AudioDeviceManager& manager)
{
    manager.closeAudioDevice();
    manager.addAudioDeviceType (std::make_unique<TestOutputType>());
    manager.setCurrentAudioDeviceType (TestOutputDevice::typeName, true);
}
} // namespace wavelot::test
