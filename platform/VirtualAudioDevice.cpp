/*
 * Acts as a sound card without hardware: a thread makes input blocks from a sine, a WAV file,
 * silence or the device's own outputs and passes them to the audio callback on a timer. open sizes
 * the buffers and the loopback line, start resets the positions and launches the thread, and stop
 * ends the thread before it tells the callback. For each block, run fills the inputs, calls the
 * callback and, for loopback, stores the outputs for a later block. The settings come from a text
 * of key=value items, which may be held in an environment variable.
 */
#include "platform/VirtualAudioDevice.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace platform
{
namespace
{
const char* const virtualTypeName = "Virtual";
const char* const deviceName = "Virtual Audio";

// The buffers, loopRead and the two positions have no lock: the thread uses them while it runs,
// and open and start change them after calling stop. callbackLock guards the callback pointer.
class VirtualAudioDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    explicit VirtualAudioDevice (const VirtualAudioSettings& s)
        : juce::AudioIODevice (deviceName, virtualTypeName), juce::Thread ("Virtual audio device"), settings (s)
    {
        if (settings.input == VirtualAudioSettings::Input::file)
            loadFile();
    }

    // The thread has to end here, while the members it uses still exist.
    ~VirtualAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override      { return { "Out 1", "Out 2" }; }

    juce::StringArray getInputChannelNames() override
    {
        juce::StringArray names;
        for (int i = 0; i < settings.inputs; ++i)
            names.add ("In " + juce::String (i + 1));
        return names;
    }

    juce::Array<double> getAvailableSampleRates() override  { return { settings.rate }; }
    juce::Array<int> getAvailableBufferSizes() override     { return { settings.block }; }
    int getDefaultBufferSize() override                     { return settings.block; }

    // The rate and buffer size asked for are ignored, as the settings offer one of each. Returns
    // an empty string on success, else the error text.
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double, int) override
    {
        close();
        activeInputs = inputChannels;
        // Clears the bits from the input count up. With 2 inputs and bits 0 to 3 asked for, the
        // highest bit is 3, so 2 bits from bit 2 are cleared and 0 and 1 stay. jmax covers a
        // highest bit below the count, or -1 when none is set.
        activeInputs.setRange (settings.inputs, juce::jmax (0, activeInputs.getHighestBit() + 1 - settings.inputs), false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (2, juce::jmax (0, activeOutputs.getHighestBit() + 1 - 2), false);

        const int ins = activeInputs.countNumberOfSetBits();
        const int outs = activeOutputs.countNumberOfSetBits();
        // One channel is kept even when none is active; the callback is told the true counts, ins
        // and outs.
        inputBuffer.setSize (juce::jmax (1, ins), settings.block);
        outputBuffer.setSize (juce::jmax (1, outs), settings.block);

        // The inputs of a block are made before its callback: outputs can
        // come back no sooner than one block later.
        const int delay = juce::jmax (0, settings.inputLatency + settings.outputLatency);
        // With blocks of 512, latencies of 256 and 256 pass, while 128 and 128 are refused; opened
        // then stays false, as close left it.
        if (settings.input == VirtualAudioSettings::Input::loopback && delay < settings.block)
            return "The loopback needs an input plus output latency of at least one block (" + juce::String (settings.block)
                 + " samples), not " + juce::String (delay);

        // Room for the delay plus one block, so the block feedBack writes does not run into
        // samples still to be read. As the line starts cleared, the first delay samples come in as
        // silence.
        loopLine.setSize (juce::jmax (1, ins), delay + settings.block);
        loopLine.clear();
        loopRead = 0;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override                                  { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == nullptr)
            return;

        // Ends an earlier run first: its callback hears that it stopped before the new one is
        // prepared, and the thread no longer uses the positions reset below.
        stop();
        // Comes before the thread starts, so the callback can prepare itself before its first
        // block.
        newCallback->audioDeviceAboutToStart (this);

        filePosition = 0;
        sampleIndex = 0;
        loopLine.clear();
        loopRead = 0;

        {
            const juce::ScopedLock lock (callbackLock);
            callback = newCallback;
        }
        startThread (juce::Thread::Priority::high);
    }

    void stop() override
    {
        // Called without callbackLock, which the thread needs to finish the block it is in.
        stopThread (2000);

        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock lock (callbackLock);
            // Taken out under the lock, so a second stop, such as the one in close, finds nullptr
            // and does not tell the callback again.
            old = std::exchange (callback, nullptr);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override                               { return isThreadRunning(); }
    juce::String getLastError() override                    { return {}; }
    int getCurrentBufferSizeSamples() override              { return settings.block; }
    double getCurrentSampleRate() override                  { return settings.rate; }
    int getCurrentBitDepth() override                       { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override  { return activeInputs; }
    int getOutputLatencyInSamples() override                { return settings.outputLatency; }
    int getInputLatencyInSamples() override                 { return settings.inputLatency; }

private:
    // Reads the whole file into memory from the constructor, so the audio thread does no disk
    // access. When it cannot be read or holds no samples, fileAudio stays empty and fillInputs
    // gives silence.
    void loadFile()
    {
        juce::WavAudioFormat wav;
        if (auto stream = settings.file.createInputStream())
        {
            // The reader takes over the released stream; the true has the stream deleted if no
            // reader can be made.
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
            if (reader != nullptr && reader->lengthInSamples > 0)
            {
                fileAudio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
                reader->read (&fileAudio, 0, (int) reader->lengthInSamples, 0, true, true);
            }
        }
    }

    void fillInputs (int ins)
    {
        const int n = settings.block;
        for (int c = 0; c < ins; ++c)
        {
            auto* data = inputBuffer.getWritePointer (c);
            switch (settings.input)
            {
                case VirtualAudioSettings::Input::sine:
                    // The phase comes from the running sample index, so blocks join without a jump
                    // and rounding errors do not add up. For 1000 Hz at a rate of 48000, a period
                    // is 48 samples and sample 12 is the peak, 0.5.
                    for (int i = 0; i < n; ++i)
                        data[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * settings.sineHz
                                                           * (double) (sampleIndex + i) / settings.rate);
                    break;

                case VirtualAudioSettings::Input::file:
                    if (fileAudio.getNumSamples() == 0)
                    {
                        juce::FloatVectorOperations::clear (data, n);
                        break;
                    }
                    // Channels and samples both wrap round: with a stereo file of 1000 samples,
                    // the third input takes the first file channel, and position 1005 reads sample
                    // 5.
                    for (int i = 0; i < n; ++i)
                        data[i] = fileAudio.getSample (c % fileAudio.getNumChannels(),
                                                       (int) ((filePosition + i) % fileAudio.getNumSamples()));
                    break;

                case VirtualAudioSettings::Input::loopback:
                {
                    const int size = loopLine.getNumSamples();
                    // loopRead is left as it is here: feedBack still needs this block's start and
                    // moves it on after the callback.
                    for (int i = 0; i < n; ++i)
                        data[i] = loopLine.getSample (c, (loopRead + i) % size);
                    break;
                }

                case VirtualAudioSettings::Input::silence:
                    juce::FloatVectorOperations::clear (data, n);
                    break;
            }
        }
    }

    void feedBack (int ins, int outs)
    {
        // The outputs come back as inputs exactly latency samples later.
        const int n = settings.block;
        const int size = loopLine.getNumSamples();
        // Gets back the delay open used. With blocks of 512 and a latency of 700 the line holds
        // 1212 samples; the first block goes to 700 to 1211, so output sample 0 comes in as input
        // sample 700.
        const int delay = size - n;
        // Channels are paired by their place among the active ones, and inputs beyond the last
        // active output get silence.
        for (int c = 0; c < ins; ++c)
            for (int i = 0; i < n; ++i)
                loopLine.setSample (c, (loopRead + delay + i) % size,
                                    c < outs ? outputBuffer.getSample (c, i) : 0.0f);
        loopRead = (loopRead + n) % size;
    }

    void run() override
    {
        const int ins = activeInputs.countNumberOfSetBits();
        const int outs = activeOutputs.countNumberOfSetBits();
        // For 480 samples at a rate of 48000 and a pace of 2 this is 5 ms, twice as fast as real
        // time. jmax keeps a tiny pace from making the blocks endlessly long.
        const double blockMs = 1000.0 * settings.block / settings.rate / juce::jmax (0.001, settings.pace);
        // As a sound card would, the first block comes one block after the start.
        auto due = juce::Time::getMillisecondCounterHiRes() + blockMs;

        while (! threadShouldExit())
        {
            const auto wait = due - juce::Time::getMillisecondCounterHiRes();
            if (wait >= 1.0)
            {
                // stopThread wakes this wait early. With less than 1 ms left the block is made at
                // once, slightly ahead of time.
                juce::Thread::wait ((int) juce::jmin (wait, 100.0));
                continue;
            }

            fillInputs (ins);
            // A callback that writes nothing, or none at all, must not leave the previous block to
            // be fed back.
            outputBuffer.clear();
            {
                const juce::ScopedLock lock (callbackLock);
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (inputBuffer.getArrayOfReadPointers(), ins,
                                                                outputBuffer.getArrayOfWritePointers(), outs,
                                                                settings.block, {});
            }
            if (settings.input == VirtualAudioSettings::Input::loopback)
                feedBack (ins, outs);

            sampleIndex += settings.block;
            filePosition += settings.block;

            // Counted from the last due time, not from now: after a late block the next ones run
            // without waiting until they have caught up.
            due += blockMs;
        }
    }

    const VirtualAudioSettings settings;
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioBuffer<float> inputBuffer, outputBuffer, loopLine, fileAudio;
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::int64 sampleIndex = 0, filePosition = 0;
    int loopRead = 0;
    bool opened = false;
};

class VirtualAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit VirtualAudioDeviceType (const VirtualAudioSettings& s) : juce::AudioIODeviceType (virtualTypeName), settings (s) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override  { return { deviceName }; }
    int getDefaultDeviceIndex (bool) const override         { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override       { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        // An empty name stands for a side that is not asked for and is accepted; any other name
        // that is not this device's gives nullptr.
        if ((outputName.isNotEmpty() && outputName != deviceName) || (inputName.isNotEmpty() && inputName != deviceName))
            return nullptr;
        return new VirtualAudioDevice (settings);
    }

private:
    const VirtualAudioSettings settings;
};
} // namespace

// Starts from the defaults and overwrites what the text sets, as in
// "input=sine:440;rate=44100;latency=256/256". Unknown keys are passed over, a rate, block or pace
// that is not above 0 changes nothing, and a later item wins over an earlier one with the same
// key.
VirtualAudioSettings VirtualAudioSettings::parse (const juce::String& text)
{
    VirtualAudioSettings s;
    for (const auto& item : juce::StringArray::fromTokens (text, ";", ""))
    {
        const auto key = item.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = item.fromFirstOccurrenceOf ("=", false, false).trim();

        if (key == "input")
        {
            if (value.startsWith ("sine:"))
            {
                s.input = Input::sine;
                s.sineHz = juce::jmax (0.0, value.fromFirstOccurrenceOf (":", false, false).getDoubleValue());
            }
            else if (value == "silence")   s.input = Input::silence;
            else if (value == "loopback")  s.input = Input::loopback;
            else if (value.isNotEmpty())
            {
                s.input = Input::file;
                // An absolute path is taken as it is; a relative one starts from the current
                // working directory.
                s.file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            }
        }
        else if (key == "rate" && value.getDoubleValue() > 0.0)   s.rate = value.getDoubleValue();
        else if (key == "block" && value.getIntValue() > 0)       s.block = value.getIntValue();
        else if (key == "inputs" && value.getIntValue() >= 0)     s.inputs = juce::jmin (64, value.getIntValue());
        else if (key == "pace" && value.getDoubleValue() > 0.0)   s.pace = value.getDoubleValue();
        else if (key == "latency")
        {
            // Without a slash the whole value is the input latency and the output latency becomes
            // 0: "256" gives 256 and 0.
            s.inputLatency = juce::jmax (0, value.upToFirstOccurrenceOf ("/", false, false).getIntValue());
            s.outputLatency = juce::jmax (0, value.fromFirstOccurrenceOf ("/", false, false).getIntValue());
        }
    }
    return s;
}

std::unique_ptr<juce::AudioIODeviceType> makeVirtualAudioDeviceType (const VirtualAudioSettings& settings)
{
    return std::make_unique<VirtualAudioDeviceType> (settings);
}

std::unique_ptr<juce::AudioIODeviceType> makeVirtualAudioDeviceTypeFromEnvironment()
{
    const auto* value = std::getenv (virtualAudioVariable);
    // Just an unset variable means no virtual device; a set one makes the type, with defaults for
    // what its text leaves out.
    if (value == nullptr)
        return nullptr;
    return makeVirtualAudioDeviceType (VirtualAudioSettings::parse (value));
}
} // namespace platform
