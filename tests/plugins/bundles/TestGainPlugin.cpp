// WavelotTestGain: the VST3 effect the plug-in host's tests load. A gain in
// dB and a delay it reports as its latency (0, 64, 512 or 4096 samples, set
// when prepared), stereo or mono, no editor. When WAVELOT_TEST_PLUGIN_LOG
// names a file, every host call is appended to it as "<call> <thread id>",
// so a test can tell which thread made it.
#include "support/QuietProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace
{
// The variable is read on each call, so a test can switch logging on or off while the plug-in is
// loaded. The file is opened for append and closed again per line, so a line can be read as soon
// as the call returns.
void logCall (const char* call)
{
    static std::mutex logLock;
    const char* path = std::getenv ("WAVELOT_TEST_PLUGIN_LOG");

    if (path == nullptr || *path == 0)
        return;

    const std::lock_guard<std::mutex> hold (logLock);

    if (auto* file = std::fopen (path, "a"))
    {
        // The id goes through the same casts as in callsOffThisThread of PluginEffectTest.cpp,
        // which compares it as text.
        std::fprintf (file, "%s %llu\n", call,
                      (unsigned long long) (juce::pointer_sized_uint) juce::Thread::getCurrentThreadId());
        std::fclose (file);
    }
}

// In the order of the Latency parameter's choices, which index it: choice 2 is "512" and gives 512
// samples.
constexpr std::array<int, 4> latencies { 0, 64, 512, 4096 };

class TestGainProcessor final : public wavelot::test::QuietProcessor<juce::AudioProcessor>
{
public:
    TestGainProcessor()
        : QuietProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        logCall ("construct");
        // addParameter hands the parameter to the processor, which deletes it; gain and latency
        // are kept as plain pointers for reading.
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain",
                                                            juce::NormalisableRange<float> (-60.0f, 12.0f), 0.0f));
        addParameter (latency = new juce::AudioParameterChoice (juce::ParameterID { "latency", 1 }, "Latency",
                                                                juce::StringArray { "0", "64", "512", "4096" }, 0));
    }

    ~TestGainProcessor() override { logCall ("destroy"); }

    const juce::String getName() const override { return "WavelotTestGain"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        // Input and output must match because processBlock works in place, channel by channel.
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();
        return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
    }

    void prepareToPlay (double, int) override
    {
        logCall ("prepareToPlay");
        loggedProcess = false;
        // The choice is read here and not in processBlock, so a new latency takes effect at the
        // next prepare, together with the delay lines sized for it.
        delay = latencies[(size_t) juce::jlimit (0, 3, latency->getIndex())];
        setLatencySamples (delay);
        lines.assign ((size_t) getTotalNumOutputChannels(), std::vector<float> ((size_t) juce::jmax (1, delay), 0.0f));
        writeIndex = 0;
    }

    void releaseResources() override { logCall ("releaseResources"); }

    void reset() override
    {
        logCall ("reset");
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
        writeIndex = 0;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // One line per prepare is enough to show that the plug-in ran, and later blocks skip the
        // file access.
        if (! loggedProcess)
        {
            loggedProcess = true;
            logCall ("processBlock");
        }

        // The floor lies far below the parameter's -60 dB, so the lowest setting still gives a
        // gain of 0.001 and not silence.
        const float g = juce::Decibels::decibelsToGain (gain->get(), -1000.0f);
        const int channels = juce::jmin (buffer.getNumChannels(), (int) lines.size());

        for (int c = 0; c < channels; ++c)
        {
            auto* data = buffer.getWritePointer (c);

            if (delay == 0)
            {
                juce::FloatVectorOperations::multiply (data, g, buffer.getNumSamples());
                continue;
            }

            auto& line = lines[(size_t) c];
            // Each channel starts from the same position, so the shared writeIndex may move on
            // only after the channel loop.
            int index = writeIndex;

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float in = data[i] * g;
                // The old sample is read before its slot is overwritten. With a delay of 64, what
                // goes into slot 5 comes out when the index is back at 5, 64 samples later.
                data[i] = line[(size_t) index];
                line[(size_t) index] = in;
                index = index + 1 == delay ? 0 : index + 1;
            }
        }

        // The check keeps the modulo from dividing by zero. From 0, a block of 100 with a delay of
        // 64 leaves the index at 36.
        if (delay > 0)
            writeIndex = (writeIndex + buffer.getNumSamples()) % delay;
    }

    using juce::AudioProcessor::processBlock;

    void processorLayoutsChanged() override { logCall ("layoutChanged"); }
    void getStateInformation (juce::MemoryBlock& destination) override
    {
        logCall ("getState");
        juce::MemoryOutputStream out (destination, false);
        // Four bytes of gain, then four of latency choice: setStateInformation reads them in this
        // order and ignores a state shorter than 8 bytes.
        out.writeFloat (gain->get());
        out.writeInt (latency->getIndex());
    }

    void setStateInformation (const void* data, int size) override
    {
        logCall ("setState");
        juce::MemoryInputStream in (data, (size_t) size, false);

        if (size >= 8)
        {
            *gain = in.readFloat();
            *latency = in.readInt();
        }
    }

private:
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterChoice* latency = nullptr;
    int delay = 0;
    std::vector<std::vector<float>> lines;
    int writeIndex = 0;
    bool loggedProcess = false;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestGainProcessor();
}
