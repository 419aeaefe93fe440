#pragma once

#include "tests/app/AppFixture.h"
#include "tests/app_commands/AppTestHost.h"
#include "tests/app_commands/ServicesRecordingShell.h"
#include "support/CapturedLog.h"
#include "support/Scratch.h"

#include "app/CommandDispatch.h"
#include "playback/SessionPlayer.h"
#include "recording/RecordingController.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cmath>

namespace recording_test
{
/** A recording on the virtual audio device, whose thread runs one block
    when the device starts and then (at a ten-thousandth of real time) no
    more while a test runs: the test feeds the recorder every block itself,
    so sample counts are exact. Free space comes from a field. What records
    (a main component, or the recording over the services) is the
    subclass's. */
class RecordingFeedTest : public app_test::MainComponentTest
{
protected:
    virtual RecordingController& recording() = 0;

    /** One turn of the editor's timer. */
    virtual void timerTick() = 0;

    Recorder& recorder()                { return recording().getRecorder(); }

    /** Sets the virtual device of that rate and inputs for what is made next. */
    void useDevice (double rate, int inputs, const juce::String& latency)
    {
        deviceRate = rate;
        useDevice ("input=silence;rate=" + juce::String (rate, 3) + ";block=512;inputs=" + juce::String (inputs)
                   + ";latency=" + latency + ";pace=0.0001");
    }

    /** Sets the virtual device the description gives for what is made next. */
    void useDevice (const juce::String& description)
    {
        env = std::make_unique<wavelot::test::ScopedEnv> ("WAVELOT_VIRTUAL_AUDIO", description);
    }

    /** Runs the device callback by hand for that many samples (blocks of at
        most 512): input 1 a sine at half level, input 2 at a quarter. */
    void feed (juce::int64 samples, float level = 0.5f)
    {
        while (samples > 0)
        {
            const int n = (int) std::min<juce::int64> (512, samples);
            for (int c = 0; c < in.getNumChannels(); ++c)
                for (int i = 0; i < n; ++i)
                    in.setSample (c, i, level / (float) (c + 1)
                                            * (float) std::sin (0.05 * (double) (fed + i) + 0.3));
            in.setSample (0, 0, level);
            in.setSample (1, 0, level / 2.0f);
            recorder().audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), in.getNumChannels(),
                                                         out.getArrayOfWritePointers(), 2, n, {});
            fed += n;
            samples -= n;
        }
    }

    /** Feeds samples in 33 ms worth of blocks, one timer tick after each. */
    void record (juce::int64 samples)
    {
        const auto perTick = (juce::int64) (deviceRate * 0.033);
        while (samples > 0)
        {
            const auto n = std::min (perTick, samples);
            feed (n);
            timerTick();
            samples -= n;
        }
    }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            timerTick();
    }

    std::unique_ptr<wavelot::test::ScopedEnv> env;
    double deviceRate = 48000.0;
    juce::int64 freeBytes = 50LL * 1024 * 1024 * 1024;
    juce::int64 fed = 0;
    juce::AudioBuffer<float> in { 2, 512 };
    juce::AudioBuffer<float> out { 2, 512 };
};

/** The recording of a headless main component: for what is the main
    component's own (its quit, its guards, its menus). */
class RecordingTest : public RecordingFeedTest
{
protected:
    /** Makes the main component with a device of that rate and inputs. */
    void makeMain (double rate = 48000.0, int inputs = 2, const juce::String& latency = "96/128")
    {
        useDevice (rate, inputs, latency);
        mc = std::make_unique<MainComponent> (true);
        recording().freeBytesOnVolume = [this] (const juce::File&) { return freeBytes; };
    }

    void TearDown() override
    {
        mc.reset();
        env.reset();
    }

    RecordingController& recording() override  { return mc->getRecording(); }
    void timerTick() override                   { mc->timerCallback(); }
    AudioDocument& document()                   { return mc->getDocument(); }
    juce::String status()                       { return mc->getTransportPanel().getStatus(); }

    std::unique_ptr<MainComponent> mc;
};

/** The main window around the recording as a test run has it, over the
    fake services: its Stop ends a recording through the recording's own
    stop (as the editor's Stop does), and the edits of the live document
    take the services' player off around them and put it back on the
    document, as the editor's do; what the fakes count is still counted. */
class RecordingTestEditor : public EditorShell,
                            public EditApplier
{
public:
    explicit RecordingTestEditor (app_test::FakeServices& services) : fake (services) {}

    /** The recording this Stop ends. */
    RecordingController* recording = nullptr;

    void setView (EditorView view) override                         { fake.shell.setView (view); }
    void refreshMenus() override                                    { fake.shell.refreshMenus(); }
    void updateTitle() override                                     { fake.shell.updateTitle(); }
    bool isRecording() const noexcept override                      { return fake.shell.isRecording(); }
    bool refuseWhileRecording() override                            { return fake.shell.refuseWhileRecording(); }

    void stopTransport() override
    {
        fake.shell.stopTransport();
        if (recording != nullptr && recording->isRecording())
            recording->stopRecording();
        else
            fake.playback.stop();
    }

    AudioDocument* findDocument (const juce::String& id) override     { return fake.edits.findDocument (id); }

    void applyEdit (AudioDocument& target, const std::function<void()>& edit) override
    {
        detachPlayer();
        fake.edits.applyEdit (target, edit);
        attachPlayer();
    }

    void detachPlayer() override
    {
        fake.edits.detachPlayer();
        fake.playback.detachPlayer();
    }

    void attachPlayer() override
    {
        fake.edits.attachPlayer();
        fake.playback.attachPlayer();
    }

private:
    app_test::FakeServices& fake;
};

/** The recording shell of a test run over the services and the open files:
    it reports nothing of a start, plays the session through the services'
    player, and a new file is a new entry of the list. */
class RecordingTestShell : public app_test::ServicesRecordingShell
{
public:
    explicit RecordingTestShell (app_test::FilesOverFakes& filesToUse)
        : ServicesRecordingShell (filesToUse.fake), editor (filesToUse) {}

    bool playSessionRange (juce::int64 start, juce::int64 end) override
    {
        // An empty session plays too: the capture starts with its first block.
        if (! fake.playback.hasOutputDevice())
            return false;
        fake.playback.stop();
        fake.playback.attachSession (sessionPlayer, fake.sessionTarget);
        sessionPlayer.startRange (start, end, false);
        fake.playback.getTransport().start();
        return true;
    }

    void newFile() override                     { editor.files.newFile(); }
    void refreshFileList() override             { editor.fileList.refresh(); }

private:
    app_test::FilesOverFakes& editor;
    SessionPlayer sessionPlayer { fake.session };
};

/** The recording as the editor makes it, over the fake services (with the
    main window's Stop and road of edits of RecordingTestEditor) and the
    open files: the player's device opened first, the recorder registered
    after the player's callback, and the device line logged; it goes
    before the device. */
struct RecordingParts : private juce::ChangeListener
{
    RecordingParts()
    {
        editor.fake.playback.openDefaultOutput();
        recording = std::make_unique<RecordingController> (services, shell);
        window.recording = recording.get();
        fake.playback.getDeviceManager().addChangeListener (this);
        recording->showDeviceStatus();
    }

    ~RecordingParts() override
    {
        fake.playback.getDeviceManager().removeChangeListener (this);
        window.recording = nullptr;
        recording.reset();
        // The session's player goes with the shell: the document's plays again.
        fake.playback.stop();
        fake.playback.attachPlayer();
    }

    app_test::FilesOverFakes editor;
    app_test::FakeServices& fake { editor.fake };
    RecordingTestEditor window { fake };
    EditorServices services { fake.views, fake.playback, fake.status, fake.tasks, window, window,
                              fake.commands, fake.window, fake.alerts, fake.headless };
    RecordingTestShell shell { editor };
    std::unique_ptr<RecordingController> recording;

private:
    /** A change of the device: new input choices and the device line. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override     { recording->deviceChanged(); }
};

/** Calls its function on every tick while it runs. */
struct TickTimer : public juce::Timer
{
    explicit TickTimer (std::function<void()> onTickToCall) : onTick (std::move (onTickToCall)) {}
    ~TickTimer() override                                           { stopTimer(); }
    void timerCallback() override                                   { onTick(); }

    std::function<void()> onTick;
};

/** The commands' host as the main component answers it for recording:
    the recording's state, monitoring and record inputs, its Stop, and the
    status line of the services the recording tells; the rest stays the
    test host's flags and log. */
class RecordingCommandHost : public app_test::AppTestHost
{
public:
    explicit RecordingCommandHost (RecordingParts& partsToUse) : parts (partsToUse) {}

    bool isRecording() const noexcept override                      { return parts.recording->isRecording(); }
    void setStatus (const juce::String& text) override              { parts.fake.status.setStatus (text); }
    void stopTransport() override                                   { parts.window.stopTransport(); }
    void toggleRecord() override                                    { parts.recording->toggleRecord(); }
    void togglePunchAndRoll() override                              { parts.recording->togglePunchAndRoll(); }
    bool isMonitoring() const override                              { return parts.recording->isMonitoring(); }
    void toggleMonitoring() override                                { parts.recording->setInputMonitoring (! isMonitoring()); }
    juce::StringArray getRecordInputNames() const override          { return parts.recording->getInputs().getNames(); }
    std::vector<InputPair> getRecordInputPairs() const override     { return parts.recording->getInputs().getChoices(); }
    InputPair getRecordInputPair() const override                   { return parts.recording->getInputs().getEditViewInput(); }
    void setRecordInputPair (InputPair pair) override               { parts.recording->getInputs().setEditViewInput (pair); }

private:
    RecordingParts& parts;
};

/** The shell's commands over the recording's host, registered in the
    services' registry, with their dispatcher. */
struct RecordingCommands
{
    explicit RecordingCommands (RecordingParts& parts) : host (parts), registry (parts.fake.commands)
    {
        CommandDispatcher::registerCommands (registry, &dispatcher, nullptr);
    }

    ~RecordingCommands()                                            { registry.clearActions(); }

    RecordingCommandHost host;
    CommandRegistry& registry;
    CommandDispatcher dispatcher { { host, host, host, host.manager, registry } };
};

/** The recording over the services of a test run, with its timer's
    recording and monitoring steps run by hand. */
class ServicesRecordingTest : public RecordingFeedTest
{
protected:
    /** Makes the recording with a device of that rate and inputs. */
    void makeParts (double rate = 48000.0, int inputs = 2, const juce::String& latency = "96/128")
    {
        useDevice (rate, inputs, latency);
        parts = std::make_unique<RecordingParts>();
        recording().freeBytesOnVolume = [this] (const juce::File&) { return freeBytes; };
    }

    /** Makes the recording on the virtual device the description gives,
        whose thread runs on its own, with the editor's timer running: for
        takes the device brings while the test waits for them. The space on
        the volume is the volume's own. */
    void makeRunningParts (const juce::String& device)
    {
        useDevice (device);
        parts = std::make_unique<RecordingParts>();
        // The views at about the size the main window's layout gives them.
        parts->fake.waveformView.setSize (1100, 360);
        parts->fake.multitrackView.setSize (1100, 480);
        timer = std::make_unique<TickTimer> ([this] { timerTick(); });
        timer->startTimer (33);
    }

    void TearDown() override
    {
        timer.reset();
        shellCommands.reset();
        parts.reset();
        env.reset();
    }

    RecordingController& recording() override  { return *parts->recording; }

    /** The shell's commands over the recording, made on first use. */
    RecordingCommands& commands()
    {
        if (shellCommands == nullptr)
            shellCommands = std::make_unique<RecordingCommands> (*parts);
        return *shellCommands;
    }

    /** The timer's work while a take grows, else the record level's. */
    void timerTick() override
    {
        if (recording().isRecording())
            recording().recordingTick();
        else if (! parts->fake.playback.isPlaying())
            recording().monitoringTick();
    }

    /** Opens a file into the list (loaded when this returns), the player
        put on it as the editor's road of edits puts it. */
    void openNow (const juce::File& file)
    {
        bool finished = false;
        parts->editor.files.openFile (file, [&finished] { finished = true; });
        ASSERT_TRUE (finished) << "a headless open finishes before it returns";
        parts->window.attachPlayer();
    }

    AudioDocument& document()                   { return parts->editor.document(); }
    juce::String status()                       { return parts->fake.status.status; }
    const juce::String& lastWarning()           { return parts->fake.status.lastWarning; }
    TransportPanel& transportPanel()            { return parts->shell.getTransportPanel(); }
    WaveformView& waveformView()                { return parts->fake.waveformView; }
    MultitrackView& multitrackView()            { return parts->fake.multitrackView; }
    PlaybackController& playback()              { return parts->fake.playback; }

    std::unique_ptr<RecordingParts> parts;
    std::unique_ptr<RecordingCommands> shellCommands;
    std::unique_ptr<TickTimer> timer;
};
} // namespace recording_test
