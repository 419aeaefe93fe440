#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace platform
{
/** The settings of the virtual audio device, read from a text of
    "key=value" pairs joined by ";":
    - input: "sine:<Hz>" (the default, 440 Hz), "silence", "loopback" (the
      outputs fed back, delayed by exactly the input plus output latency,
      which must then be at least one block: the device refuses to open
      otherwise) or
      the path of a WAV file (looped, from its start at each device start);
    - rate (48000), block (512), inputs (2);
    - latency: "<in>/<out>" in samples (0/0);
    - pace: how many times faster than real time the callbacks run (1). */
struct VirtualAudioSettings
{
    enum class Input { sine, silence, loopback, file };

    Input input = Input::sine;
    double sineHz = 440.0;
    juce::File file;
    double rate = 48000.0;
    int block = 512;
    int inputs = 2;
    int inputLatency = 0;
    int outputLatency = 0;
    double pace = 1.0;

    /** Parses the text; unknown keys and unreadable values keep the defaults. */
    static VirtualAudioSettings parse (const juce::String& text);
};

/** The environment variable that turns the virtual device on. */
constexpr const char* virtualAudioVariable = "WAVELOT_VIRTUAL_AUDIO";

/** A device type "Virtual" with one device, "Virtual Audio", that needs no
    sound card: its own thread runs the callbacks block by block at real-time
    pace (or faster), feeds the inputs from the chosen source and consumes
    the outputs. For test runs and for trying the editor on a machine
    without audio hardware. */
std::unique_ptr<juce::AudioIODeviceType> makeVirtualAudioDeviceType (const VirtualAudioSettings& settings);

/** The virtual type when WAVELOT_VIRTUAL_AUDIO is set, else nullptr. */
std::unique_ptr<juce::AudioIODeviceType> makeVirtualAudioDeviceTypeFromEnvironment();
} // namespace platform
