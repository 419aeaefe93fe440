// The Mic Check window of the main component: opened once, refused without
// the microphone or an input, closed through a later turn of the message
// loop, and gone before the audio device when the main component goes.
#include "AppFixture.h"

#include "app/MainCommands.h"
#include "recording/MicCheckPanel.h"
#include "ui/CommandIds.h"
#include "support/CapturedLog.h"

using namespace app_test;

namespace
{
/** A device with three inputs that is opened and started but never calls
    back: enough for the device manager to hold an open input. */
class QuietDevice : public juce::AudioIODevice
{
public:
    explicit QuietDevice (double rateToUse) : juce::AudioIODevice ("Quiet device", "Quiet"), rate (rateToUse) {}

    juce::StringArray getOutputChannelNames() override       { return { "Out 1", "Out 2" }; }
    juce::StringArray getInputChannelNames() override        { return { "In 1", "In 2", "In 3" }; }
    juce::Array<double> getAvailableSampleRates() override   { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override      { return { 512 }; }
    int getDefaultBufferSize() override                      { return 512; }
    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        inputs = ins;
        outputs = outs;
        opened = true;
        return {};
    }
    void close() override                                    { opened = false; }
    bool isOpen() override                                   { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        playing = true;
    }
    void stop() override                                     { playing = false; }
    bool isPlaying() override                                { return playing; }
    juce::String getLastError() override                     { return {}; }
    int getCurrentBufferSizeSamples() override               { return 512; }
    double getCurrentSampleRate() override                   { return rate; }
    int getCurrentBitDepth() override                        { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override                 { return 0; }
    int getInputLatencyInSamples() override                  { return 0; }

private:
    double rate;
    juce::BigInteger inputs, outputs;
    bool opened = false, playing = false;
};

class QuietType : public juce::AudioIODeviceType
{
public:
    explicit QuietType (double rateToUse) : juce::AudioIODeviceType ("Quiet"), rate (rateToUse) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override   { return { "Quiet device" }; }
    int getDefaultDeviceIndex (bool) const override          { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override        { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new QuietDevice (rate); }

private:
    double rate;
};

/** Makes the quiet device the main component's device, with its inputs open. */
void useQuietDevice (MainComponent& mc, double rate)
{
    auto& manager = mc.getPlayback().getDeviceManager();
    manager.addAudioDeviceType (std::make_unique<QuietType> (rate));
    manager.setCurrentAudioDeviceType ("Quiet", true);
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = "Quiet device";
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setRange (0, 3, true);
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
}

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
    MainComponent mc (true);
    useQuietDevice (mc, 48000.0);

    for (bool closeButton : { false, true })
    {
        mc.openMicCheck();
        auto* window = mc.getMicCheckWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (window->getName(), "Mic Check");
        EXPECT_TRUE (log.lines.contains ("Mic check opened"));

        juce::Component::SafePointer<MicCheckPanel> panel (dynamic_cast<MicCheckPanel*> (window->getContentComponent()));
        ASSERT_NE (panel.getComponent(), nullptr);
        EXPECT_EQ (panel->getDeviceLineText(), "Listening on Quiet device at 48 kHz");
        EXPECT_EQ (panel->getCapture().starts.load(), 1);   // the running device starts the capture on adding it

        mc.openMicCheck();
        EXPECT_EQ (mc.getMicCheckWindow(), window);
        EXPECT_EQ (windowsTitled ("Mic Check"), 1);

        if (closeButton)
            window->userTriedToCloseWindow();
        else
            panel->getCloseButton().onClick();
        EXPECT_EQ (mc.getMicCheckWindow(), nullptr);
        ASSERT_NE (panel.getComponent(), nullptr);   // hidden at once, deleted later
        EXPECT_FALSE (panel->isShowing());
        EXPECT_TRUE (wavelot::test::pumpUntil ([&panel] { return panel == nullptr; }));
        EXPECT_EQ (windowsTitled ("Mic Check"), 0);
    }
}

TEST_F (MicCheckWindow, DeviceLineShowsTheRate)
{
    for (auto [rate, text] : { std::pair<double, const char*> { 44100.0, "44.1" }, { 96000.0, "96" } })
    {
        MainComponent mc (true);
        useQuietDevice (mc, rate);
        mc.openMicCheck();
        ASSERT_NE (mc.getMicCheckWindow(), nullptr);
        auto* panel = dynamic_cast<MicCheckPanel*> (mc.getMicCheckWindow()->getContentComponent());
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getDeviceLineText(), juce::String ("Listening on Quiet device at ") + text + " kHz");
    }
}

TEST_F (MicCheckWindow, RefusedWithoutTheMicrophoneOrAnInput)
{
    wavelot::test::CapturedLog log;
    MainComponent mc (true);
    useQuietDevice (mc, 48000.0);
    mc.showMicCheckWindow (false);
    EXPECT_EQ (mc.getMicCheckWindow(), nullptr);
    EXPECT_TRUE (log.lines.contains ("Mic check: microphone permission refused"));

    // A device without an input open.
    MainComponent bare (true);
    log.lines.clear();
    bare.openMicCheck();
    EXPECT_EQ (bare.getMicCheckWindow(), nullptr);
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].startsWith ("Mic check: ")) << log.lines[0];
    EXPECT_NE (log.lines[0], "Mic check opened");
}

TEST_F (MicCheckWindow, MainComponentDeletesAnOpenWindowBeforeTheDevice)
{
    juce::Component::SafePointer<juce::Component> panel;
    {
        MainComponent mc (true);
        useQuietDevice (mc, 48000.0);
        mc.openMicCheck();
        ASSERT_NE (mc.getMicCheckWindow(), nullptr);
        panel = mc.getMicCheckWindow()->getContentComponent();
        mc.closeMicCheck();
        mc.openMicCheck();   // one window closing and one open when the component goes
        ASSERT_NE (mc.getMicCheckWindow(), nullptr);
    }
    EXPECT_EQ (panel.getComponent(), nullptr);
    EXPECT_EQ (windowsTitled ("Mic Check"), 0);
    wavelot::test::pumpFor (50);   // the posted deletion finds nothing to do
}

TEST_F (MicCheckWindow, CommandOpensTheWindow)
{
    MainComponent mc (true);
    useQuietDevice (mc, 48000.0);
    EXPECT_TRUE (mc.getCommands().getDispatcher().perform (CommandIds::micCheck));
    EXPECT_NE (mc.getMicCheckWindow(), nullptr);
}
