#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/** The input of one take, and the value of every record-input choice: the
    device's active input channels counted from 0. A negative right makes
    the take mono, fed from left alone. */
struct InputPair
{
    int left = 0;
    int right = 1;

    bool isMono() const noexcept                            { return right < 0; }
    int getNumChannels() const noexcept                     { return isMono() ? 1 : 2; }

    bool operator== (const InputPair& other) const noexcept { return left == other.left && right == other.right; }
    bool operator!= (const InputPair& other) const noexcept { return ! operator== (other); }
};

/** The record-input choices for a device with that many inputs, written into
    choices, and their names: the stereo pairs first ("In 1+2", "In 3+4"; an
    odd last input has no pair), then every input alone ("In 1" ...). One
    input or none gives the single choice "In 1" = {0, -1}. */
juce::StringArray inputChoiceNames (int inputCount, std::vector<InputPair>& choices);

/** How many inputs a device offers choices for: the larger of its input
    channel names and its active inputs; 2 when there is no device. */
int inputCountForChoices (juce::AudioIODevice* device);

/** What ensureInputOpen reports when the device type lists no input. */
extern const char* const noAudioInputText;

/** Makes sure the device manager has an input device with active input
    channels, opening the current type's default input (all of its channels,
    at most 16) when it has none. False with a user-facing error when there
    is no device type, the type lists no input, or the manager rejects the
    new setup (its own text). */
bool ensureInputOpen (juce::AudioDeviceManager& deviceManager, juce::String& error);

/** The record-input choices of the current device and the Edit View's input
    among them. Starts with the choices of a two-input device and the input
    {0, 1}. Message thread only.

    Whoever owns it calls refresh() whenever the device changes; the Edit
    View's input stays as chosen while the device still offers it and falls
    back to the first choice when it does not. */
class RecordInputs
{
public:
    RecordInputs();

    /** Rebuilds the choices for a device (nullptr: no device) and keeps the
        Edit View's input valid. True when the choices or the input changed. */
    bool refresh (juce::AudioIODevice* device);

    /** Rebuilds the choices for an input count (clamped to 1..16). */
    bool refreshForInputCount (int inputCount);

    const std::vector<InputPair>& getChoices() const noexcept   { return choices; }
    const juce::StringArray& getNames() const noexcept          { return names; }

    /** The Edit View's record input. */
    InputPair getEditViewInput() const noexcept                 { return editViewInput; }

    /** Makes choice n the Edit View's input; false (nothing changed) when n
        is outside the choices. */
    bool chooseEditViewInput (int n);

    /** Makes a pair the Edit View's input when it is one of the choices;
        false (nothing changed) otherwise. */
    bool setEditViewInput (InputPair pair);

    /** The name of a pair among the choices; empty when it is not one. */
    juce::String nameOf (InputPair pair) const;

    /** The index of a pair among the choices, -1 when it is not one. */
    int indexOf (InputPair pair) const;

    /** The most channels a choice can name. */
    static constexpr int maxInputs = 16;

private:
    std::vector<InputPair> choices;
    juce::StringArray names;
    InputPair editViewInput;
};
