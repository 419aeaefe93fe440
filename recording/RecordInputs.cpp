/*
 * Turns a device's input count into the mono and stereo choices a recording can use, and opens an
 * input when none is active. The pairs and their names are built together and share one index, so
 * a position in one list is the same position in the other. A refresh replaces both lists, then
 * checks the Edit View's input against the new ones. Choosing by pair is first turned into an
 * index, so both ways of choosing pass the same bounds check.
 */
#include "recording/RecordInputs.h"

#include <memory>

const char* const noAudioInputText = "No audio input found. Connect one, or pick it in Options > Audio Device Settings.";

juce::StringArray inputChoiceNames (int inputCount, std::vector<InputPair>& choices)
{
    choices.clear();
    juce::StringArray names;

    if (inputCount <= 1)
    {
        choices.push_back ({ 0, -1 });
        names.add ("In 1");
        return names;
    }

    // i is the one-based number of the left input: 5 inputs give i = 1 and 3, so {0, 1} and {2,
    // 3}, and the fifth appears in the mono loop alone.
    for (int i = 1; i < inputCount; i += 2)
    {
        choices.push_back ({ i - 1, i });
        names.add ("In " + juce::String (i) + "+" + juce::String (i + 1));
    }

    for (int i = 0; i < inputCount; ++i)
    {
        choices.push_back ({ i, -1 });
        names.add ("In " + juce::String (i + 1));
    }

    return names;
}

int inputCountForChoices (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return 2;

    return juce::jmax (device->getInputChannelNames().size(),
                       device->getActiveInputChannels().countNumberOfSetBits());
}

bool ensureInputOpen (juce::AudioDeviceManager& deviceManager, juce::String& error)
{
    error.clear();
    auto setup = deviceManager.getAudioDeviceSetup();

    // A device name in the setup isn't enough: the device must also be open with at least one
    // active input bit.
    if (setup.inputDeviceName.isNotEmpty())
        if (auto* device = deviceManager.getCurrentAudioDevice())
            if (device->getActiveInputChannels().countNumberOfSetBits() > 0)
                return true;

    auto* type = deviceManager.getCurrentDeviceTypeObject();
    if (type == nullptr)
    {
        error = "No audio device";
        return false;
    }

    // JUCE needs a scan before getDeviceNames() may be called.
    type->scanForDevices();
    const auto inputs = type->getDeviceNames (true);
    if (inputs.isEmpty())
    {
        error = noAudioInputText;
        return false;
    }

    // An input already named in the setup is kept; a default index of -1 becomes the first entry.
    if (setup.inputDeviceName.isEmpty())
        setup.inputDeviceName = inputs[juce::jmax (0, type->getDefaultDeviceIndex (true))];

    // The channel count comes from the input device opened on its own for a moment.
    int count = 2;
    if (std::unique_ptr<juce::AudioIODevice> probe { type->createDevice ({}, setup.inputDeviceName) })
        count = probe->getInputChannelNames().size();

    // While this flag is set, the manager ignores inputChannels and the range below would have no
    // effect.
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    // A probe reporting 0 channels still asks for one, and 32 become 16.
    setup.inputChannels.setRange (0, juce::jlimit (1, RecordInputs::maxInputs, count), true);

    error = deviceManager.setAudioDeviceSetup (setup, true);
    return error.isEmpty();
}

//==============================================================================
RecordInputs::RecordInputs()
{
    names = inputChoiceNames (2, choices);
}

bool RecordInputs::refresh (juce::AudioIODevice* device)
{
    return refreshForInputCount (inputCountForChoices (device));
}

bool RecordInputs::refreshForInputCount (int inputCount)
{
    std::vector<InputPair> newChoices;
    auto newNames = inputChoiceNames (juce::jlimit (1, maxInputs, inputCount), newChoices);

    // Compared before the move, which leaves newChoices unspecified.
    bool changed = newChoices != choices;
    choices = std::move (newChoices);
    names = std::move (newNames);

    // The list holds at least one choice, so front() exists. With {2, 3} chosen and a two-input
    // device, the input becomes {0, 1}.
    if (indexOf (editViewInput) < 0)
    {
        editViewInput = choices.front();
        changed = true;
    }

    return changed;
}

bool RecordInputs::chooseEditViewInput (int n)
{
    if (n < 0 || n >= (int) choices.size())
        return false;

    editViewInput = choices[(size_t) n];
    return true;
}

bool RecordInputs::setEditViewInput (InputPair pair)
{
    return chooseEditViewInput (indexOf (pair));
}

juce::String RecordInputs::nameOf (InputPair pair) const
{
    const int n = indexOf (pair);
    return n >= 0 ? names[n] : juce::String();
}

int RecordInputs::indexOf (InputPair pair) const
{
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == pair)
            return (int) i;
    return -1;
}
