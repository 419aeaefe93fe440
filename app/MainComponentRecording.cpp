// What recording sees of the main component, and the guards that keep the
// transport and the open files still while a take grows.
#include "app/MainComponent.h"

#include "app/CommandDispatch.h"
#include "app/FilesController.h"
#include "document/LayoutConverter.h"

// Gives the recording controller its way into the main component: most calls pass straight
// through, while playSessionRange also runs the transport itself when the session is empty.
// wireRecording makes this shell first, then the controller on top of it, and connects the Record
// button and the device manager to that controller. refuseWhileRecording is the guard that
// transport actions ask before they touch playback.
class MainComponent::RecordingHostShell : public RecordingShell
{
public:
    explicit RecordingHostShell (MainComponent& owner) : mc (owner) {}

    AudioDocument& getDocument() override                       { return mc.getDocument(); }
    WaveformView& getWaveformView() override                    { return mc.waveformView; }
    TransportPanel& getTransportPanel() override                { return mc.transportPanel; }
    Session* getSession() override                              { return &mc.session; }
    MultitrackView* getMultitrackView() override                { return &mc.multitrackView; }

    // True means the transport was started; on false, reportStart has already been given the
    // reason.
    bool playSessionRange (juce::int64 start, juce::int64 end) override
    {
        auto& playback = mc.playback;
        if (! mc.session.isEmpty())
        {
            const auto result = playback.playRange (start, end, false);
            mc.reportStart (result);
            return result == PlaybackController::Start::started;
        }

        // An empty session has nothing to play, but a recording onto it
        // still runs the transport: the capture starts with its first block.
        if (! playback.hasOutputDevice())
        {
            mc.reportStart (PlaybackController::Start::noOutputDevice);
            return false;
        }

        // Playback stops before the source under it may be exchanged.
        playback.stop();
        // Attaches again only if needed: the player is not on the session, or it was prepared at
        // another rate, say 44100 for a session at 48000.
        if (! playback.isPlayingSession() || ! ratesMatch (playback.getPlayerRate(), mc.session.getSampleRate()))
            playback.attachSession (mc.sessionPlayer, mc.sessionTarget);
        // The range is set before the transport starts, so the first block already belongs to it.
        mc.sessionPlayer.startRange (start, end, false);
        playback.getTransport().start();
        // Besides reporting, this wakes the user-interface timer, which may still be at its idle
        // pace.
        mc.reportStart (PlaybackController::Start::started);
        return true;
    }

    void reportStart (PlaybackController::Start result) override { mc.reportStart (result); }
    void newFile() override                                     { mc.files->newFile(); }
    void refreshFileList() override                             { mc.fileList.refresh(); }

private:
    MainComponent& mc;
};

void MainComponent::wireRecording()
{
    // The controller is handed a reference to the shell, so the shell must exist first and stay
    // alive as long as the controller uses it.
    recordingShell = std::make_shared<RecordingHostShell> (*this);
    recording = std::make_unique<RecordingController> (services, *recordingShell);
    // changeListenerCallback tells this broadcaster from the others by its address and passes its
    // changes to the controller alone.
    playback.getDeviceManager().addChangeListener (this);
    transportPanel.onRecord = [this] { recording->toggleRecord(); };
    recording->showDeviceStatus();
}

// Returns true when the caller must give up, as in "if (refuseWhileRecording()) return;". The
// status line then says why, so callers add no message.
bool MainComponent::refuseWhileRecording()
{
    if (! isRecording())
        return false;

    setStatus (CommandDispatcher::stopRecordingFirst);
    return true;
}
