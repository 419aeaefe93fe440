/*
 * Stands in for sound hardware, so that recording code can be driven without any. A FakeDeviceType
 * given to a FakeDeviceManager lists names and makes FakeAudioDevice objects, which open, start
 * and stop like real ones but call the callback only to say that they are starting or have
 * stopped. A test delivers the audio blocks itself and may change the public settings at any point
 * between calls. No threads or locks are involved, so everything is expected to happen on the
 * test's own thread.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace wavelot::test
{
/** An audio device that never streams by itself: tests hand it to
    audioDeviceAboutToStart and then run callbacks by hand. Its settings
    are plain fields a test sets. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    explicit FakeAudioDevice (const juce::String& deviceName = "Fake", const juce::String& kind = "Fake")
        : juce::AudioIODevice (deviceName, kind) {}

    juce::StringArray getOutputChannelNames() override    { return makeNames (outputNames); }
    juce::StringArray getInputChannelNames() override     { return makeNames (inputNames); }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override   { return { 64, 128, 256, 512, 1024 }; }
    int getDefaultBufferSize() override                   { return 512; }

    // A rate or block size of zero or less keeps the present setting: opening with rate 0 and
    // block 256 leaves 48,000 Hz and sets 256 samples. The channel sets are taken as given.
    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int block) override
    {
        activeInputs = ins;
        activeOutputs = outs;
        if (rate > 0)
            sampleRate = rate;
        if (block > 0)
            blockSize = block;
        isOpenFlag = true;
        return openError;
    }

    // Stops first, so the callback hears of the stop while isOpen still answers true.
    void close() override                                 { stop(); isOpenFlag = false; }
    bool isOpen() override                                { return isOpenFlag; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        // Stored before the callback is told, so isPlaying is already true inside
        // audioDeviceAboutToStart. A null callback leaves the device not playing.
        callback = newCallback;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }

    void stop() override
    {
        // The pointer is cleared before the call, so a second stop does nothing and isPlaying is
        // false inside audioDeviceStopped.
        if (auto* c = std::exchange (callback, nullptr))
            c->audioDeviceStopped();
    }

    bool isPlaying() override                             { return callback != nullptr; }
    juce::String getLastError() override                  { return {}; }
    int getCurrentBufferSizeSamples() override            { return blockSize; }
    double getCurrentSampleRate() override                { return sampleRate; }
    int getCurrentBitDepth() override                     { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override  { return activeInputs; }
    int getOutputLatencyInSamples() override              { return outputLatency; }
    int getInputLatencyInSamples() override               { return inputLatency; }

    /** Makes n input channels active (0 .. n - 1) and names as many. */
    void setInputs (int n)
    {
        inputNames = n;
        activeInputs.clear();
        if (n > 0)
            activeInputs.setRange (0, n, true);
    }

    double sampleRate = 48000.0;
    int blockSize = 512;
    // Counts, not names: makeNames turns them into texts when asked.
    int inputNames = 2;
    int outputNames = 2;
    int inputLatency = 0;
    int outputLatency = 0;
    // The bits of 3 are channels 0 and 1, so a new device starts with a stereo pair active.
    juce::BigInteger activeInputs { 3 };
    juce::BigInteger activeOutputs { 3 };
    // Returned by open; in JUCE an empty text means success, so a test sets it to play a failure.
    juce::String openError;
    juce::AudioIODeviceCallback* callback = nullptr;

private:
    // Numbers from 1: n = 2 gives "Channel 1" and "Channel 2", and n = 0 gives an empty list.
    static juce::StringArray makeNames (int n)
    {
        juce::StringArray names;
        for (int i = 0; i < n; ++i)
            names.add ("Channel " + juce::String (i + 1));
        return names;
    }

    bool isOpenFlag = false;
};

/** A device type listing fixed input and output device names; the devices
    it creates are FakeAudioDevice objects with the given input count. */
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (juce::StringArray inputs, juce::StringArray outputs, int inputChannels)
        : juce::AudioIODeviceType ("Fake"), inputDevices (std::move (inputs)), outputDevices (std::move (outputs)),
          channels (inputChannels) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? inputDevices : outputDevices; }
    int getDefaultDeviceIndex (bool) const override       { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr ? -1 : (asInput ? inputDevices : outputDevices).indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override     { return true; }

    // A name that is not listed gives null, while an empty name means that side is not wanted. The
    // caller owns the device returned.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        if (inputName.isNotEmpty() && ! inputDevices.contains (inputName))
            return nullptr;
        if (outputName.isNotEmpty() && ! outputDevices.contains (outputName))
            return nullptr;
        // The output name wins when both are given, and getIndexOfDevice later looks the device up
        // by this one name.
        auto* device = new FakeAudioDevice (outputName.isNotEmpty() ? outputName : inputName, "Fake");
        device->inputNames = inputName.isNotEmpty() ? channels : 0;
        // No input is active until open or setInputs chooses some, although the names are already
        // there.
        device->activeInputs.clear();
        // Refused names return earlier and are not counted.
        ++devicesCreated;
        return device;
    }

    juce::StringArray inputDevices, outputDevices;
    int channels = 2;
    int devicesCreated = 0;
};
/** A device manager that knows only the device types a test gives it (none
    at all unless one is added), so the system's audio never comes in. */
class FakeDeviceManager : public juce::AudioDeviceManager
{
public:
    // The base class would add the system's device types here; leaving the list empty keeps them
    // out.
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override {}
};
} // namespace wavelot::test
