#pragma once

#include "document/SampleStore.h"
#include "document/StoreWriter.h"
#include "playback/PlaybackTransport.h"
#include "recording/InputRing.h"
#include "recording/RecordInputs.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** Captures the audio device's inputs: a second device callback, after the
    playback source player, owned for the whole run.

    On the audio thread it keeps a peak per input channel at all times and,
    while a recording runs, copies every input channel into a capture ring
    of 20 seconds. On the message thread writePending(), run on every timer
    tick, moves what the ring holds into one StoreWriter per take, so a
    take grows as raw sample files and costs no memory however long it runs.

    A take is a mono stream from one input or a stereo one from two; all
    takes of a recording come from the same device blocks and stay
    sample-aligned.

    The audio thread neither locks nor allocates: it copies samples and
    updates atomics. A device that restarts while a recording runs stops the
    capture there: the takes keep what was captured at the rate they began
    with, and the owner, seeing hasDeviceChanged(), stops the recording.
*/
class Recorder : public juce::AudioIODeviceCallback
{
public:
    Recorder();
    ~Recorder() override;

    //==========================================================================
    // Device callbacks

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;

    //==========================================================================
    // Message thread

    /** Begins a recording of these takes. With a sync source the capture
        waits for the first sample that transport sounds (its source's first
        sample of audio, after any silence it holds while feeding its
        inserts' pre-roll, even partway into a block); without one it starts
        with the next block. Never called while recording. */
    void start (const std::vector<InputPair>& takes, PlaybackTransport* syncSource);

    /** Moves everything the ring holds into the writers; a take whose write
        fails gets nothing more while the others carry on. */
    void writePending();

    /** Clears the recording flags; the caller does this before stop(). */
    void clearRecordingFlags() noexcept;

    /** Drains the ring once more, finishes every writer and returns one store
        per take in take order. A take whose write failed keeps the audio
        written before the failure; null where nothing of it was kept. */
    std::vector<std::shared_ptr<SampleStore>> stop();

    //==========================================================================
    // State

    bool isRecording() const noexcept                   { return recording.load(); }
    bool hasStarted() const noexcept                    { return started.load(); }

    /** True once the device stopped or restarted (a new rate, block size or
        device, or none) during this recording; nothing has been captured
        since. */
    bool hasDeviceChanged() const noexcept              { return deviceChanged.load(); }

    /** The device's rate as last started. */
    double getDeviceRate() const noexcept               { return deviceRate; }

    /** The rate of the takes of the current (or last) recording: the
        device's rate when it started. */
    double getTakeRate() const noexcept                 { return takeRate; }

    int getInputCount() const noexcept                  { return inputCount; }

    /** The device's output plus input latency in samples, as last started. */
    int getLatency() const noexcept                     { return latency; }

    const std::vector<InputPair>& getTakes() const noexcept { return takes; }
    int getNumWriters() const noexcept                  { return (int) writers.size(); }
    const StoreWriter* getWriter (int take) const noexcept;
    StoreWriter* getWriter (int take) noexcept;

    /** The first take's length so far, 0 with no writers. */
    juce::int64 getFirstTakeLength() const noexcept;

    /** True when some take's writer has failed. */
    bool anyTakeFailed() const noexcept;

    /** The highest level seen on an input (0..15, clamped) since the last
        call; starts a new measuring period. */
    float takePeak (int channel) noexcept;

    /** Samples per channel the current (or last) recording lost because
        the ring was full when a block arrived (the disk did not keep up). */
    juce::int64 getDroppedSamples() const noexcept      { return ring.getDroppedSamples(); }

    /** Samples per channel the ring holds (rate x 20 once the device started). */
    int getRingSize() const noexcept                    { return ring.getSize(); }

    static constexpr int maxChannels = 16;
    static constexpr double ringSeconds = 20.0;

private:
    struct DeviceSettings
    {
        double rate = 44100.0;
        int inputs = 2;
        int latency = 0;
    };

    void prepareRing (const DeviceSettings& settings);
    void appendSpan (int start, int count);

    InputRing ring;
    std::vector<InputPair> takes;
    std::vector<std::unique_ptr<StoreWriter>> writers;
    PlaybackTransport* syncSource = nullptr;

    std::atomic<bool> recording { false };
    std::atomic<bool> started { false };
    std::atomic<bool> deviceChanged { false };

    double deviceRate = 44100.0;
    double takeRate = 44100.0;
    int inputCount = 2;
    int latency = 0;

    /** The settings of a device restart during a recording, applied to the
        ring once the recording has stopped. */
    DeviceSettings pendingSettings;
    bool settingsPending = false;

    std::array<std::atomic<float>, maxChannels> peaks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Recorder)
};
