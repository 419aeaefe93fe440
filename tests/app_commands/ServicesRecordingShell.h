#pragma once

#include "FakeServices.h"
#include "recording/RecordingShell.h"

namespace app_test
{
/** What recording asks of the window, answered from the services of a
    test run: their document, views, player and device, and a transport
    panel of its own; nothing plays, and the shell's operations go to the
    fake shell, status line and edits. */
class ServicesRecordingShell : public RecordingShell
{
public:
    explicit ServicesRecordingShell (FakeServices& services) : fake (services) {}

    AudioDocument& getDocument() override                       { return fake.document; }
    WaveformView& getWaveformView() override                    { return fake.waveformView; }
    TransportPanel& getTransportPanel() override                { return panel; }
    juce::AudioDeviceManager& getDeviceManager() override       { return fake.playback.getDeviceManager(); }
    PlaybackTransport& getTransportSource() override            { return fake.playback.getTransport(); }
    EditorView getCurrentView() const override                  { return fake.views.currentView(); }
    Session* getSession() override                              { return &fake.session; }
    MultitrackView* getMultitrackView() override                { return &fake.multitrackView; }
    void stopTransport() override                               { fake.shell.stopTransport(); }
    void stopPlayback() override                                { fake.playback.stop(); }
    bool playRange (juce::int64, juce::int64) override          { return false; }
    void setReturnPosition (juce::int64 position) override      { fake.playback.setReturnPosition (position); }
    void applyEdit (const std::function<void()>& edit) override { fake.edits.applyEdit (edit); }
    void detachPlayer() override                                { fake.edits.detachPlayer(); }
    void attachPlayer() override                                { fake.edits.attachPlayer(); }
    void newFile() override                                     {}
    void updateTitle() override                                 { fake.shell.updateTitle(); }
    void refreshFileList() override                             {}
    void setStatus (const juce::String& text) override          { fake.status.setStatus (text); }
    void refreshMenus() override                                { fake.shell.refreshMenus(); }
    void showWarning (const juce::String& title, const juce::String& text) override { fake.status.showWarning (title, text); }

protected:
    FakeServices& fake;
    TransportPanel panel;
};
} // namespace app_test
