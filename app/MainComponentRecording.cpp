// What recording sees of the main component, and the guards that keep the
// transport and the open files still while a take grows.
#include "app/MainComponent.h"

#include "app/MainCommands.h"
#include "app/CommandDispatch.h"
#include "app/FilesController.h"
#include "document/LayoutConverter.h"

class MainComponent::RecordingHostShell : public RecordingShell
{
public:
    explicit RecordingHostShell (MainComponent& owner) : mc (owner) {}

    AudioDocument& getDocument() override                       { return mc.getDocument(); }
    WaveformView& getWaveformView() override                    { return mc.waveformView; }
    TransportPanel& getTransportPanel() override                { return mc.transportPanel; }
    juce::AudioDeviceManager& getDeviceManager() override       { return mc.playback.getDeviceManager(); }
    PlaybackTransport& getTransportSource() override   { return mc.playback.getTransport(); }
    EditorView getCurrentView() const override                  { return mc.getCurrentView(); }
    void stopTransport() override                               { mc.stopTransport(); }

    void stopPlayback() override
    {
        // Stop without the recording's own stop, which is what calls this.
        mc.playback.stop();
        mc.transportPanel.setTransportState (false, false, false);
    }

    bool playRange (juce::int64 start, juce::int64 end) override
    {
        const auto result = mc.playback.playRange (start, end, false);
        mc.reportStart (result);
        return result == PlaybackController::Start::started;
    }

    Session* getSession() override                              { return &mc.session; }
    MultitrackView* getMultitrackView() override                { return &mc.multitrackView; }

    bool playSessionRange (juce::int64 start, juce::int64 end) override
    {
        if (! mc.session.isEmpty())
            return playRange (start, end);

        // An empty session has nothing to play, but a recording onto it
        // still runs the transport: the capture starts with its first block.
        auto& playback = mc.playback;
        if (! playback.hasOutputDevice())
        {
            mc.reportStart (PlaybackController::Start::noOutputDevice);
            return false;
        }

        playback.stop();
        if (! playback.isPlayingSession() || ! ratesMatch (playback.getPlayerRate(), mc.session.getSampleRate()))
            playback.attachSession (mc.sessionPlayer, mc.sessionTarget);
        mc.sessionPlayer.startRange (start, end, false);
        playback.getTransport().start();
        mc.reportStart (PlaybackController::Start::started);
        return true;
    }

    void setReturnPosition (juce::int64 position) override      { mc.playback.setReturnPosition (position); }
    void applyEdit (const std::function<void()>& edit) override { mc.applyEdit (edit); }
    void detachPlayer() override                                { mc.playback.detachPlayer(); }
    void attachPlayer() override                                { mc.attachPlayer(); }
    void newFile() override                                     { mc.files->newFile(); }
    void updateTitle() override                                 { mc.updateTitle(); }
    void refreshFileList() override                             { mc.fileList.refresh(); }
    void setStatus (const juce::String& text) override          { mc.setStatus (text); }

    void refreshMenus() override
    {
        if (mc.commands != nullptr)
            mc.commands->refreshMenus();
    }

    void showWarning (const juce::String& title, const juce::String& text) override
    {
        mc.showWarning (title, text);
    }

private:
    MainComponent& mc;
};

void MainComponent::wireRecording()
{
    recordingShell = std::make_shared<RecordingHostShell> (*this);
    recording = std::make_unique<RecordingController> (*recordingShell);
    playback.getDeviceManager().addChangeListener (this);
    transportPanel.onRecord = [this] { recording->toggleRecord(); };
    recording->showDeviceStatus();
}

bool MainComponent::refuseWhileRecording()
{
    if (! isRecording())
        return false;

    setStatus (CommandDispatcher::stopRecordingFirst);
    return true;
}
