/*
 * Applies a gain and then a whole-sample delay to each channel, and records how the host called
 * it. setGainAndDelay is the one place that sizes the delay rings, and both the constructor and
 * setStateInformation go through it, so the reported latency always matches the delay. The rings
 * share one write index, which processBlock moves on once per block after all channels are done.
 */
#include "support/GainDelayPlugin.h"

#include <algorithm>

namespace wavelot::test
{
juce::AudioProcessor::BusesProperties GainDelayPlugin::busesFor (bool stereo)
{
    const auto set = stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    return BusesProperties().withInput ("Input", set, true).withOutput ("Output", set, true);
}

GainDelayPlugin::GainDelayPlugin (bool stereoBuses, float initialGainDb, int delaySamples)
    : QuietProcessor (busesFor (stereoBuses)), stereo (stereoBuses)
{
    setGainAndDelay (initialGainDb, delaySamples);
}

void GainDelayPlugin::setGainAndDelay (float newGainDb, int delaySamples)
{
    gainDb = newGainDb;
    delay = std::max (0, delaySamples);
    // A delay of 0 leaves the rings empty, so processBlock must not index them in that case.
    lines.assign (stereo ? 2 : 1, std::vector<float> ((size_t) delay, 0.0f));
    writeIndex = 0;
    setLatencySamples (delay);
}

juce::PluginDescription GainDelayPlugin::makeDescription (bool stereoBuses)
{
    juce::PluginDescription d;
    d.name = "Gain Delay";
    d.descriptiveName = "Gain and delay test plug-in";
    d.pluginFormatName = "Test";
    d.category = "Effect";
    d.manufacturerName = "Wavelot tests";
    d.version = "1.0";
    d.fileOrIdentifier = stereoBuses ? "test:gain-delay-stereo" : "test:gain-delay-mono";
    d.uniqueId = stereoBuses ? 0x47440002 : 0x47440001;
    d.isInstrument = false;
    d.numInputChannels = stereoBuses ? 2 : 1;
    d.numOutputChannels = stereoBuses ? 2 : 1;
    return d;
}

void GainDelayPlugin::fillInPluginDescription (juce::PluginDescription& description) const
{
    description = makeDescription (stereo);
}

void GainDelayPlugin::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    ++prepareCalls;
    preparedRate = sampleRate;
    preparedBlockSize = maximumExpectedSamplesPerBlock;
    // Only the contents are cleared: the ring length depends on the delay in samples, not on the
    // rate or block size.
    clearDelayLines();
}

void GainDelayPlugin::releaseResources()
{
    ++releaseCalls;
}

void GainDelayPlugin::reset()
{
    ++resetCalls;
    clearDelayLines();
}

void GainDelayPlugin::clearDelayLines() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writeIndex = 0;
}

void GainDelayPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    ++processCalls;
    lastBlockSize = n;
    largestBlockSize = std::max (largestBlockSize.load(), n);
    samplesProcessed += n;

    // At -1000 dB or below the gain is exactly 0; 0 dB gives 1.
    const float gain = juce::Decibels::decibelsToGain (gainDb, -1000.0f);
    // Buffer channels beyond the plug-in's own rings are left untouched.
    const int channels = std::min (buffer.getNumChannels(), (int) lines.size());

    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer (c);

        if (delay == 0)
        {
            juce::FloatVectorOperations::multiply (data, gain, n);
            continue;
        }

        auto& line = lines[(size_t) c];
        // Each channel starts from the same position, so the member must not change inside the
        // channel loop.
        int index = writeIndex;

        for (int i = 0; i < n; ++i)
        {
            const float in = data[i] * gain;
            // The slot holds the input from delay samples ago, so it is read out before the new
            // sample replaces it.
            data[i] = line[(size_t) index];
            line[(size_t) index] = in;
            index = index + 1 == delay ? 0 : index + 1;
        }
    }

    // Lands where the sample loop ended: with delay 3, index 2 and 5 samples, (2 + 5) % 3 = 1. The
    // 64-bit sum cannot overflow, and the test avoids a modulo by zero.
    if (delay > 0)
        writeIndex = (int) ((writeIndex + (juce::int64) n) % delay);
}

void GainDelayPlugin::getStateInformation (juce::MemoryBlock& destination)
{
    // False makes the stream replace what the block held instead of appending to it.
    juce::MemoryOutputStream out (destination, false);
    out.writeFloat (gainDb);
    out.writeInt (delay);
}

void GainDelayPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    // The state is a 4-byte float and a 4-byte int; anything shorter leaves the current settings
    // alone.
    if (data == nullptr || sizeInBytes < 8)
        return;

    juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
    const float newGain = in.readFloat();
    const int newDelay = in.readInt();
    setGainAndDelay (newGain, newDelay);
}
} // namespace wavelot::test
