#pragma once

#include "app/AutoEditController.h"
#include "app/CrashRecovery.h"
#include "app/EffectsController.h"
#include "app/ExchangeController.h"
#include "app/FileList.h"
#include "app/FilesController.h"
#include "app/MainCommands.h"
#include "app/PluginsController.h"
#include "playback/PlaybackController.h"
#include "editview/TransportPanel.h"
#include "editview/WaveformView.h"
#include "multitrack/MultitrackView.h"
#include "multitrack/Session.h"
#include "recording/RecordingController.h"

/** What the console checks drive (the self test, the crash and recovery
    tests, Auto Edit's console test and the guide's pictures): the main
    window, its views and panels, and its feature controllers, as the main
    component hands them over (MainComponent::selfTestTarget). The checks
    reach the editor through these, the way a user reaches it through the
    window, and never through the main component itself.
    Message thread only.
*/
class SelfTestTarget
{
public:
    struct Parts
    {
        EditorServices& services;
        FilesController& files;
        MainCommands& commands;
        EffectsController& effects;
        PluginsController& plugins;
        AutoEditController& autoEdit;
        ExchangeController& exchange;
        CrashRecovery& recovery;
        RecordingController& recording;
        Session& session;
        WaveformView& waveformView;
        MultitrackView& multitrackView;
        TransportPanel& transportPanel;
        FileList& fileList;
        juce::AudioFormatManager& formats;
    };

    explicit SelfTestTarget (const Parts& partsToUse) : parts (partsToUse) {}

    /** The main window's content (its size, its pictures). */
    juce::Component& getWindow() const noexcept                  { return parts.services.window; }

    FilesController& getFiles() const noexcept                   { return parts.files; }
    MainCommands& getCommands() const noexcept                   { return parts.commands; }
    EffectsController& getEffects() const noexcept               { return parts.effects; }
    PluginsController& getPlugins() const noexcept               { return parts.plugins; }
    AutoEditController& getAutoEdit() const noexcept             { return parts.autoEdit; }
    ExchangeController& getExchange() const noexcept             { return parts.exchange; }
    CrashRecovery& getRecovery() const noexcept                  { return parts.recovery; }
    RecordingController& getRecording() const noexcept           { return parts.recording; }
    PlaybackController& getPlayback() const noexcept             { return parts.services.playback; }
    Session& getSession() const noexcept                         { return parts.session; }
    WaveformView& getWaveformView() const noexcept               { return parts.waveformView; }
    MultitrackView& getMultitrackView() const noexcept           { return parts.multitrackView; }
    TransportPanel& getTransportPanel() const noexcept           { return parts.transportPanel; }
    FileList& getFileList() const noexcept                       { return parts.fileList; }
    juce::AudioFormatManager& getFormatManager() const noexcept  { return parts.formats; }

    /** The live document of the Edit View. */
    AudioDocument& getDocument() const noexcept                  { return parts.files.getDocument(); }

    EditorView getCurrentView() const noexcept                   { return parts.services.views.currentView(); }
    void setView (EditorView view) const                         { parts.services.shell.setView (view); }
    void stopTransport() const                                   { parts.services.shell.stopTransport(); }

private:
    Parts parts;
};
