// The Mic Check window: opened once with the device's inputs, refused
// without the microphone or an input, and closed through a later turn of the
// message loop, over the services of a test run with the Mic Check and the
// recording it asks for the inputs; gone before the audio device when the
// main component goes, on a main component.
#include "AppFixture.h"
#include "tests/app_commands/ServicesCommandHost.h"
#include "tests/app_commands/ServicesRecordingShell.h"
#include "tests/recording/FakeAudioDevice.h"
#include "tests/recording/MicCheckRecordings.h"
#include "support/Pictures.h"

#include "app/MainCommands.h"
#include "app/MicCheckController.h"
#include "recording/MicCheckPanel.h"
#include "recording/RecordingController.h"
#include "ui/CommandIds.h"
#include "support/CapturedLog.h"

using namespace app_test;

namespace
{
/** Gives a device manager a device type whose one device has three
    inputs; the Mic Check opens them itself. */
void useFakeDevice (juce::AudioDeviceManager& manager, double rate)
{
    // The first list names the input devices, the second the output devices, and the last number
    // is the count of inputs. The manager takes ownership of the type.
    manager.addAudioDeviceType (std::make_unique<wavelot::test::FakeDeviceType> (juce::StringArray { "Fake device" },
                                                                                 juce::StringArray { "Fake device" }, 3));
    manager.setCurrentAudioDeviceType ("Fake", true);
    // The setup is a copy, so nothing changes until it is handed back below. Only the output
    // device and the rate are filled in here; no input is named.
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = "Fake device";
    setup.sampleRate = rate;
    // The device manager returns an empty string on success and the error text otherwise. A failed
    // ASSERT leaves this helper only, and the calling test runs on.
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
}

void useFakeDevice (MainComponent& mc, double rate)
{
    useFakeDevice (mc.getPlayback().getDeviceManager(), rate);
}

/** The Mic Check as the editor makes it, over the services of a test run,
    with the recording whose inputs it offers; it goes before the device. */
struct MicCheckParts
{
    // Members are built from the top down and destroyed from the bottom up. fake refers into host,
    // and shell, recording and micCheck are each built from the ones above, so changing the order
    // would pass on references to members that don't exist yet.
    ServicesCommandHost host;
    FakeServices& fake { host.fake };
    ServicesRecordingShell shell { fake };
    RecordingController recording { fake.services, shell };
    MicCheckController micCheck { fake.services, recording, fake.session };

    juce::AudioDeviceManager& devices()     { return fake.playback.getDeviceManager(); }
    MicCheckController& getMicCheck()       { return micCheck; }
};

// Counts by the window's name without asking whether it is visible, so a window that is hidden but
// still on the desktop counts too.
int windowsTitled (const juce::String& title)
{
    int count = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (juce::Desktop::getInstance().getComponent (i)))
            count += window->getName() == title ? 1 : 0;
    return count;
}

using MicCheckWindow = MainComponentTest;
} // namespace

TEST_F (MicCheckWindow, OpensOnceAndIsDeletedOnALaterTurnOfTheLoop)
{
    wavelot::test::CapturedLog log;
    MicCheckParts mc;
    useFakeDevice (mc.devices(), 48000.0);

    // One round for each way of closing. The second round also shows that the window can be opened
    // again after it was closed and deleted.
    for (bool closeButton : { false, true })
    {
        mc.getMicCheck().open();
        auto* window = mc.getMicCheck().getWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (window->getName(), "Mic Check");
        EXPECT_TRUE (log.lines.contains ("Mic check opened"));

        // A SafePointer turns null when its component is deleted, so the test can watch for the
        // deletion without touching freed memory.
        juce::Component::SafePointer<MicCheckPanel> panel (dynamic_cast<MicCheckPanel*> (window->getContentComponent()));
        ASSERT_NE (panel.getComponent(), nullptr);
        EXPECT_EQ (panel->getDeviceLineText(), "Listening on Fake device at 48 kHz");
        EXPECT_EQ (panel->getCapture().starts.load(), 1);   // the running device starts the capture on adding it
        EXPECT_EQ (panel->getSelector().getNumItems(), 4);   // In 1+2, In 1, In 2, In 3
        EXPECT_EQ (panel->getSelector().getText(), "In 1+2");
        EXPECT_GT (mc.devices().getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 0);

        // A second open() while the window is up must keep the same window and not make another
        // with the same title.
        mc.getMicCheck().open();
        EXPECT_EQ (mc.getMicCheck().getWindow(), window);
        EXPECT_EQ (windowsTitled ("Mic Check"), 1);

        // Both calls run the close handler directly: the first is what the title bar's close
        // button calls, the second is the handler of the panel's own button.
        if (closeButton)
            window->userTriedToCloseWindow();
        else
            panel->getCloseButton().onClick();
        // The controller lets go of the window at once, while the panel still exists. Deleting it
        // in place would destroy the button whose onClick is still running.
        EXPECT_EQ (mc.getMicCheck().getWindow(), nullptr);
        ASSERT_NE (panel.getComponent(), nullptr);   // hidden at once, deleted later
        EXPECT_FALSE (panel->isShowing());
        // The deletion happens only when the message loop runs, so the test has to turn the loop
        // before it can see the panel go.
        EXPECT_TRUE (wavelot::test::pumpUntil ([&panel] { return panel == nullptr; }));
        EXPECT_EQ (windowsTitled ("Mic Check"), 0);
    }
}

TEST_F (MicCheckWindow, StartsOnTheFirstArmedTrackInputInTheMultitrackView)
{
    struct Case
    {
        const char* label;
        EditorView view;
        std::vector<int> armed;
        const char* shown;
    };
    // Tracks and inputs count from 0 in the session and from 1 on screen. With tracks 1 and 2
    // armed, track 1 comes first and its input 2 shows as "In 3"; the input of track 2 is passed
    // over. In the Edit View the same armed track 1 has no effect.
    const Case cases[] = {
        { "Edit View", EditorView::edit, { 1 }, "In 1+2" },
        { "Multitrack View, nothing armed", EditorView::multitrack, {}, "In 1+2" },
        { "Multitrack View, tracks 2 and 3 armed", EditorView::multitrack, { 1, 2 }, "In 3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        MicCheckParts mc;
        useFakeDevice (mc.devices(), 48000.0);
        auto& session = mc.fake.session;
        session.setTrackInputs (1, 2, -1);
        session.setTrackInputs (2, 1, -1);
        for (const int t : c.armed)
            session.setArmed (t, true);
        // Inputs, arming and view are all set before open(), because the selector is checked
        // straight after it.
        mc.fake.shell.setView (c.view);

        mc.getMicCheck().open();
        ASSERT_NE (mc.getMicCheck().getWindow(), nullptr);
        auto* panel = dynamic_cast<MicCheckPanel*> (mc.getMicCheck().getWindow()->getContentComponent());
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getSelector().getText(), c.shown);
        mc.getMicCheck().close();
        // The condition is never true, so this turns the loop for its full limit of 50 and gives
        // the closed window's deletion time to run while the parts still exist.
        wavelot::test::pumpUntil ([] { return false; }, 50);
    }
}

TEST_F (MicCheckWindow, DeviceLineShowsTheRate)
{
    // The line shows kHz without needless decimals: 44100 / 1000 reads "44.1", while 96000 / 1000
    // reads "96" and not "96.0".
    for (auto [rate, text] : { std::pair<double, const char*> { 44100.0, "44.1" }, { 96000.0, "96" } })
    {
        MicCheckParts mc;
        useFakeDevice (mc.devices(), rate);
        mc.getMicCheck().open();
        ASSERT_NE (mc.getMicCheck().getWindow(), nullptr);
        auto* panel = dynamic_cast<MicCheckPanel*> (mc.getMicCheck().getWindow()->getContentComponent());
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getDeviceLineText(), juce::String ("Listening on Fake device at ") + text + " kHz");
    }
}

TEST_F (MicCheckWindow, RefusedWithoutTheMicrophoneOrAnInput)
{
    wavelot::test::CapturedLog log;
    MicCheckParts mc;
    useFakeDevice (mc.devices(), 48000.0);
    // The argument is the answer to the microphone question, so false plays a refusal without
    // asking the system. The device itself is in order here, which leaves the permission as the
    // one reason to refuse.
    mc.getMicCheck().showWindow (false);
    EXPECT_EQ (mc.getMicCheck().getWindow(), nullptr);
    EXPECT_TRUE (log.lines.contains ("Mic check: microphone permission refused"));

    // A device type that lists no input device.
    MicCheckParts bare;
    auto& manager = bare.devices();
    manager.addAudioDeviceType (std::make_unique<wavelot::test::FakeDeviceType> (juce::StringArray(),
                                                                                 juce::StringArray { "Speakers" }, 0));
    manager.setCurrentAudioDeviceType ("Fake", true);
    // Building and setting up the parts may have logged lines of their own, and the comparison
    // below is with the whole log.
    log.lines.clear();
    bare.getMicCheck().open();
    EXPECT_EQ (bare.getMicCheck().getWindow(), nullptr);
    // The log must hold this one line and nothing else, so "Mic check opened" can't have been
    // written as well.
    EXPECT_EQ (log.lines, juce::StringArray ({ "Mic check: No audio input found. Connect one, or pick it in Options > Audio "
                                               "Device Settings." }));
}

TEST_F (MicCheckWindow, MainComponentDeletesAnOpenWindowBeforeTheDevice)
{
    // Declared outside the inner block so that it outlives the main component and can be asked
    // afterwards.
    juce::Component::SafePointer<juce::Component> panel;
    {
        MainComponent mc (true);
        useFakeDevice (mc, 48000.0);
        mc.getMicCheck().open();
        ASSERT_NE (mc.getMicCheck().getWindow(), nullptr);
        // Taken before close(), so this follows the window that is on its way out and not the one
        // opened after it. The count of titled windows at the end covers both.
        panel = mc.getMicCheck().getWindow()->getContentComponent();
        mc.getMicCheck().close();
        mc.getMicCheck().open();   // one window closing and one open when the component goes
        ASSERT_NE (mc.getMicCheck().getWindow(), nullptr);
    }
    EXPECT_EQ (panel.getComponent(), nullptr);
    EXPECT_EQ (windowsTitled ("Mic Check"), 0);
    wavelot::test::pumpFor (50);   // the posted deletion finds nothing to do
}

TEST_F (MicCheckWindow, CommandOpensTheWindow)
{
    MicCheckParts mc;
    useFakeDevice (mc.devices(), 48000.0);
    CommandRegistry& registry = mc.fake.commands;
    CommandDispatcher dispatcher ({ mc.host, mc.host, mc.host, mc.host.manager, registry });
    // The registered action works on this controller through its address, so the controller has to
    // exist for as long as the action can be performed.
    MicCheckController::registerCommands (registry, &mc.micCheck);
    EXPECT_TRUE (dispatcher.perform (CommandIds::micCheck));
    EXPECT_NE (mc.getMicCheck().getWindow(), nullptr);
    // The registry belongs to the fake services and outlives micCheck when mc is destroyed, so the
    // action is dropped while its controller still exists.
    registry.clearActions();
}

TEST_F (MicCheckWindow, RunsACheckToTheEndOnASpokenRecording)
{
    const auto recordings = wavelot::test::makeScratchSubfolder ("mic-check");
    ASSERT_TRUE (miccheck_test::makeMicCheckRecordings (recordings));
    double rate = 0.0;
    const auto audio = miccheck_test::readWav (recordings.getChildFile ("mic-check.wav"), rate);
    // The samples go to the capture as they are, with no resampling, so the file must have the
    // same rate as the fake device.
    ASSERT_EQ (rate, 48000.0);

    wavelot::test::CapturedLog log;
    MicCheckParts mc;
    useFakeDevice (mc.devices(), 48000.0);
    mc.getMicCheck().open();
    ASSERT_NE (mc.getMicCheck().getWindow(), nullptr);
    auto* panel = dynamic_cast<MicCheckPanel*> (mc.getMicCheck().getWindow()->getContentComponent());
    ASSERT_NE (panel, nullptr);
    // Takes the panel alone, without the window's title bar, and returns the written file so that
    // the caller can check it exists.
    const auto shot = [panel] (const char* name)
    {
        return wavelot::test::writePng (panel->createComponentSnapshot (panel->getLocalBounds()),
                                        wavelot::test::snapshotFolder().getChildFile (name));
    };
    EXPECT_TRUE (shot ("mic-check-intro.png").existsAsFile());

    // The recording comes in on inputs 1 and 2, 512 samples a block, as the device would play it.
    panel->getStartButton().onClick();
    constexpr int block = 512;
    // A device callback is handed output channels to fill, so it gets one real buffer of a full
    // block to write to.
    float silentOutput[block] {};
    float* outputs[] = { silentOutput };
    // Only whole blocks are fed, so a rest shorter than 512 samples at the end is left out. State
    // 3 is the one in which the result is read below; once the panel reaches it by itself, no more
    // audio is sent.
    for (int at = 0, n = 0; at + block <= audio.getNumSamples() && panel->getState() != 3; at += block, ++n)
    {
        const float* inputs[] = { audio.getReadPointer (0, at), audio.getReadPointer (1, at) };
        panel->getCapture().audioDeviceIOCallbackWithContext (inputs, 2, outputs, 1, block, {});
        // The message loop doesn't run here, so the panel's timer is called by hand after every 16
        // blocks: 16 * 512 = 8192 samples, about 171 ms at 48 kHz.
        if (n % 16 == 15)
            panel->timerCallback();
    }
    // Up to 15 blocks may have come in since the last call, so the panel gets one more turn before
    // Done is pressed.
    panel->timerCallback();
    panel->getDoneButton().onClick();
    ASSERT_EQ (panel->getState(), 3);
    EXPECT_TRUE (shot ("mic-check-result.png").existsAsFile());

    EXPECT_EQ (panel->getVerdictText(), "Fix the red ones before you record.");
    bool hum = false;
    // Only the start of the text is compared, which fixes the 50 Hz but leaves the measured level
    // after the bracket open.
    for (const auto& row : panel->getList().rows)
        hum = hum || (row.name == "Hum" && row.text.startsWith ("Mains hum at 50 Hz ("));
    EXPECT_TRUE (hum);
    EXPECT_TRUE (log.lines.contains ("Mic check opened"));
    bool verdictLine = false;
    // The figures are matched loosely: any hum level that starts with -4 will do, such as -42, and
    // any peak and number of clips.
    for (const auto& line : log.lines)
        verdictLine = verdictLine || (line.startsWith ("Mic check: Fix the red ones before you record. peak ")
                                      && line.contains (" dB, hum -4") && line.endsWith (" clips"));
    EXPECT_TRUE (verdictLine) << log.lines.joinIntoString ("\n");
}
