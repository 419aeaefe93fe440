/*
 * Checks how a device's input count becomes a list of stereo and mono choices, how a chosen input
 * survives a change of that count, and how an audio input gets opened. The list tests work on
 * plain numbers, while the device tests put fake devices and device types behind a manager, so no
 * sound hardware is needed. Each choice is a pair of zero-based channel indexes, with -1 on the
 * right for a mono input, whereas the names shown count from 1.
 */
#include "recording/RecordInputs.h"
#include "tests/recording/FakeAudioDevice.h"

#include <gtest/gtest.h>

using wavelot::test::FakeAudioDevice;
using wavelot::test::FakeDeviceManager;
using wavelot::test::FakeDeviceType;

TEST (RecordInputs, ChoicesForEachInputCount)
{
    // Pairs come first, then singles. An odd last input appears only as a single, as In 3 does
    // with three inputs, and counts of 0 or -1 give the same list as one input.
    struct Case { int inputs; std::vector<std::string> names; std::vector<InputPair> pairs; };
    const std::vector<Case> cases {
        { -1, { "In 1" }, { { 0, -1 } } },
        { 0, { "In 1" }, { { 0, -1 } } },
        { 1, { "In 1" }, { { 0, -1 } } },
        { 2, { "In 1+2", "In 1", "In 2" }, { { 0, 1 }, { 0, -1 }, { 1, -1 } } },
        { 3, { "In 1+2", "In 1", "In 2", "In 3" }, { { 0, 1 }, { 0, -1 }, { 1, -1 }, { 2, -1 } } },
        { 4, { "In 1+2", "In 3+4", "In 1", "In 2", "In 3", "In 4" },
             { { 0, 1 }, { 2, 3 }, { 0, -1 }, { 1, -1 }, { 2, -1 }, { 3, -1 } } },
    };

    for (const auto& c : cases)
    {
        // Starts with a stale entry, so the comparison below fails if the call appends to the list
        // and doesn't replace its contents.
        std::vector<InputPair> pairs { { 7, 7 } };
        const auto names = inputChoiceNames (c.inputs, pairs);
        // Stops the test on a wrong size, because the loop below indexes names by the expected
        // count.
        ASSERT_EQ ((size_t) names.size(), c.names.size()) << c.inputs;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ (names[(int) i].toStdString(), c.names[i]) << c.inputs;
        EXPECT_TRUE (pairs == c.pairs) << c.inputs;
    }
}

TEST (RecordInputs, SixteenInputsGiveEightPairsAndSixteenSingles)
{
    RecordInputs inputs;
    // Asks for more than the limit: 40 inputs are cut to 16, which give 8 pairs and 16 singles, 24
    // choices in all. Index 7 is thus the last pair and index 23 the last single.
    inputs.refreshForInputCount (40);
    ASSERT_EQ (inputs.getChoices().size(), 24u);
    EXPECT_EQ (inputs.getNames()[7], "In 15+16");
    EXPECT_EQ (inputs.getNames()[23], "In 16");
}

TEST (RecordInputs, EditViewInputKeptWhileOfferedElseFirstChoice)
{
    RecordInputs inputs;
    // Before any refresh the choice is already the first stereo pair.
    EXPECT_EQ (inputs.getEditViewInput(), (InputPair { 0, 1 }));

    // Choose In 4 on a four-input device.
    inputs.refreshForInputCount (4);
    // Four inputs list two pairs and then four singles, so index 5 is 2 + 3, the fourth single.
    ASSERT_TRUE (inputs.chooseEditViewInput (5));
    EXPECT_EQ (inputs.getEditViewInput(), (InputPair { 3, -1 }));
    EXPECT_EQ (inputs.nameOf (inputs.getEditViewInput()), "In 4");

    // The steps share one object and their order matters, since each starts from the choice the
    // last one left. Two inputs give { 0, 1 } after In 4 is lost, but { 0, -1 } after the mono
    // device, because In 1 is still on offer.
    struct Step { int inputs; InputPair expected; };
    const Step steps[] {
        { 4, { 3, -1 } },   // same device again: the choice stays
        { 6, { 3, -1 } },   // more inputs: still offered, still chosen
        { 2, { 0, 1 } },    // In 4 is gone: the first choice
        { 1, { 0, -1 } },   // a mono device: its only choice
        { 2, { 0, -1 } },   // In 1 is still offered on two inputs
    };
    for (const auto& s : steps)
    {
        inputs.refreshForInputCount (s.inputs);
        EXPECT_EQ (inputs.getEditViewInput(), s.expected) << s.inputs;
    }

    // Two inputs offer indexes 0 to 2, so 3 is just past the end, and the pair { 2, 3 } would need
    // four inputs. Refused requests return false and leave the choice as it was.
    EXPECT_FALSE (inputs.chooseEditViewInput (3));
    EXPECT_FALSE (inputs.chooseEditViewInput (-1));
    EXPECT_FALSE (inputs.setEditViewInput ({ 2, 3 }));
    EXPECT_EQ (inputs.getEditViewInput(), (InputPair { 0, -1 }));
}

TEST (RecordInputs, ChoicesFollowTheLargerOfNamesAndActiveInputs)
{
    EXPECT_EQ (inputCountForChoices (nullptr), 2);

    FakeAudioDevice device;
    device.inputNames = 2;
    // Cleared first so that exactly bits 0 to 3 are set, whatever the fake starts with. Four
    // active inputs then outweigh two names, and further down eight names outweigh the four active
    // inputs.
    device.activeInputs.clear();
    device.activeInputs.setRange (0, 4, true);
    EXPECT_EQ (inputCountForChoices (&device), 4);

    device.inputNames = 8;
    EXPECT_EQ (inputCountForChoices (&device), 8);
}

TEST (RecordInputs, EnsureInputOpenWithNoDeviceTypeOrNoInput)
{
    {
        FakeDeviceManager manager;
        juce::String error;
        EXPECT_FALSE (ensureInputOpen (manager, error));
        EXPECT_EQ (error, "No audio device");
    }
    {
        // Here a device type exists but lists only an output, which must give a different message
        // from having no type at all.
        FakeDeviceManager manager;
        manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (juce::StringArray(), juce::StringArray { "Out" }, 0));
        juce::String error;
        EXPECT_FALSE (ensureInputOpen (manager, error));
        EXPECT_EQ (error, "No audio input found. Connect one, or pick it in Options > Audio Device Settings.");
    }
}

TEST (RecordInputs, EnsureInputOpenOpensEveryChannelOfTheDefaultInput)
{
    // A device with 24 channels opens only 16, and one that reports 0 channels still has one
    // channel requested.
    struct Case { int channels; int expectedActive; };
    const Case cases[] { { 1, 1 }, { 2, 2 }, { 4, 4 }, { 24, 16 }, { 0, 1 } };

    for (const auto& c : cases)
    {
        FakeDeviceManager manager;
        auto type = std::make_unique<FakeDeviceType> (juce::StringArray { "Mic", "Line" }, juce::StringArray { "Out" }, c.channels);
        // The manager takes ownership of the type below, so this plain pointer is kept to read its
        // counter and is valid only while the manager lives.
        auto* fake = type.get();
        manager.addAudioDeviceType (std::move (type));

        juce::String error;
        EXPECT_TRUE (ensureInputOpen (manager, error)) << c.channels << " " << error;
        const auto setup = manager.getAudioDeviceSetup();
        EXPECT_EQ (setup.inputDeviceName, "Mic");
        // With this flag set, JUCE would ignore the explicit channel mask checked next.
        EXPECT_FALSE (setup.useDefaultInputChannels);
        EXPECT_EQ (setup.inputChannels.countNumberOfSetBits(), c.expectedActive) << c.channels;
        // Together with the bit count this proves the channels are contiguous from 0: four set
        // bits with the highest at 3 leave no gap.
        EXPECT_EQ (setup.inputChannels.getHighestBit(), c.expectedActive - 1) << c.channels;

        // Open already: the second call answers at once and opens nothing new.
        const int created = fake->devicesCreated;
        if (auto* device = manager.getCurrentAudioDevice())
        {
            // The repeat call is checked only if the open device reports an active input, as the
            // setup's mask is what was requested and not proof of what the device has.
            if (device->getActiveInputChannels().countNumberOfSetBits() > 0)
            {
                EXPECT_TRUE (ensureInputOpen (manager, error));
                EXPECT_EQ (fake->devicesCreated, created);
            }
        }
    }
}
