#include "recording/Recorder.h"

Recorder::Recorder()
{
    for (auto& peak : peaks)
        peak.store (0.0f);
}

Recorder::~Recorder() = default;

//==============================================================================
void Recorder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    DeviceSettings settings;
    settings.latency = device->getOutputLatencyInSamples() + device->getInputLatencyInSamples();
    settings.inputs = juce::jlimit (1, maxChannels, device->getActiveInputChannels().countNumberOfSetBits());
    settings.rate = device->getCurrentSampleRate();

    if (recording.load())
    {
        // The takes began at another rate (or block size, or on another
        // device): capture nothing more, keep the ring for the last drain at
        // the takes' own rate, and let the owner stop the recording.
        deviceChanged.store (true);
        pendingSettings = settings;
        settingsPending = true;
        return;
    }

    prepareRing (settings);
}

void Recorder::prepareRing (const DeviceSettings& settings)
{
    latency = settings.latency;
    inputCount = settings.inputs;
    deviceRate = settings.rate;

    ring.prepare (inputCount, (int) (deviceRate * ringSeconds));
}

void Recorder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                 float* const* outputChannelData, int numOutputChannels,
                                                 int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);

    if (numSamples <= 0)
        return;

    const int metered = juce::jmin (numInputChannels, maxChannels);
    for (int c = 0; c < metered; ++c)
    {
        if (inputChannelData[c] == nullptr)
            continue;
        const auto range = juce::FloatVectorOperations::findMinAndMax (inputChannelData[c], numSamples);
        const float peak = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
        if (peak > peaks[(size_t) c].load (std::memory_order_relaxed))
            peaks[(size_t) c].exchange (peak);
    }

    if (! recording.load() || deviceChanged.load())
        return;

    int from = 0;
    if (! started.load())
    {
        // The first sample heard, not the transport's start: a session
        // player plays silence while it feeds its inserts their pre-roll,
        // and its first sound may begin partway into a device block.
        if (syncSource != nullptr)
        {
            if (! syncSource->isSounding())
                return;
            const auto before = syncSource->samplesBeforeFirstSound();
            if (before >= numSamples)
                return;
            from = (int) before;
        }
        started.store (true);
    }

    // If the writer thread falls behind and the ring fills, the ring drops
    // what does not fit and counts it, so the owner can say so when the take
    // is kept.
    ring.write (inputChannelData, numInputChannels, numSamples - from, from);
}

//==============================================================================
void Recorder::start (const std::vector<InputPair>& newTakes, PlaybackTransport* sync)
{
    jassert (! recording.load());

    // A device restart during the last recording left its settings for now.
    if (settingsPending)
    {
        settingsPending = false;
        prepareRing (pendingSettings);
    }

    syncSource = sync;
    ring.reset();
    started.store (false);
    deviceChanged.store (false);
    takeRate = deviceRate;

    takes = newTakes;
    writers.clear();
    for (const auto& take : takes)
        writers.push_back (std::make_unique<StoreWriter> (take.getNumChannels()));

    recording.store (true);
}

void Recorder::appendSpan (int start, int count)
{
    const int last = ring.getNumChannels() - 1;
    for (size_t i = 0; i < writers.size(); ++i)
    {
        auto& writer = *writers[i];
        if (writer.failed)
            continue;

        const auto& take = takes[i];
        const int left = juce::jlimit (0, last, take.left);
        const int right = take.isMono() ? left : juce::jlimit (0, last, take.right);
        const float* data[2] = { ring.channel (left) + start, ring.channel (right) + start };
        writer.append (data, count);
    }
}

void Recorder::writePending()
{
    if (writers.empty() || ring.getNumChannels() == 0)
        return;

    // Failed takes never hold the ring back.
    ring.read ([this] (int start, int count) { appendSpan (start, count); });
}

void Recorder::audioDeviceStopped()
{
    // A device that stops under a recording (unplugged, closed, restarting)
    // ends the capture; the owner stops the recording and keeps the takes.
    if (recording.load())
        deviceChanged.store (true);
}

void Recorder::clearRecordingFlags() noexcept
{
    recording.store (false);
    started.store (false);
}

std::vector<std::shared_ptr<SampleStore>> Recorder::stop()
{
    writePending();

    std::vector<std::shared_ptr<SampleStore>> stores;
    // A take whose write failed (a full disk) keeps what reached its files.
    for (auto& writer : writers)
        stores.push_back (writer->finishWhatWasWritten());
    writers.clear();

    if (settingsPending && ! recording.load())
    {
        settingsPending = false;
        prepareRing (pendingSettings);
    }

    return stores;
}

//==============================================================================
const StoreWriter* Recorder::getWriter (int take) const noexcept
{
    return take >= 0 && take < (int) writers.size() ? writers[(size_t) take].get() : nullptr;
}

StoreWriter* Recorder::getWriter (int take) noexcept
{
    return take >= 0 && take < (int) writers.size() ? writers[(size_t) take].get() : nullptr;
}

juce::int64 Recorder::getFirstTakeLength() const noexcept
{
    return writers.empty() ? 0 : writers.front()->total;
}

bool Recorder::anyTakeFailed() const noexcept
{
    for (const auto& writer : writers)
        if (writer->failed)
            return true;
    return false;
}

float Recorder::takePeak (int channel) noexcept
{
    return peaks[(size_t) juce::jlimit (0, maxChannels - 1, channel)].exchange (0.0f);
}
