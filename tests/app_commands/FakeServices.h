#pragma once

#include "app/FileList.h"
#include "app/FilesController.h"
#include "app/JuceSaveUi.h"
#include "app/OpenFiles.h"
#include "app/WindowTaskRunner.h"
#include "document/AudioImport.h"
#include "document/DocumentEditTarget.h"
#include "editor/EditorServices.h"
#include "editview/WaveformView.h"
#include "multitrack/MultitrackView.h"
#include "multitrack/SessionEditTarget.h"

#include <functional>
#include <vector>

namespace app_test
{
/** A status line that keeps what it was told. */
class FakeStatusLine : public StatusLine
{
public:
    void setStatus (const juce::String& text) override              { status = text; }

    void showWarning (const juce::String& title, const juce::String& text) override
    {
        warnings.add (title);
        lastWarning = title + ": " + text;
    }

    const juce::String& getLastWarning() const noexcept override    { return lastWarning; }

    juce::String status;
    juce::StringArray warnings;   // the titles, in order
    juce::String lastWarning;
};

/** The road of edits as a test run takes it: the edit runs at once, and
    the players taken off and put back are counted. The one open document
    is the live one the services are built on. */
class FakeEdits : public EditApplier
{
public:
    explicit FakeEdits (AudioDocument& liveDocument) : document (liveDocument) {}

    void applyEdit (AudioDocument&, const std::function<void()>& edit) override { ++edits; edit(); }
    AudioDocument* findDocument (const juce::String& id) override   { return document.getId() == id ? &document : nullptr; }
    void attachPlayer() override                                    { ++attaches; }
    void detachPlayer() override                                    { ++detaches; }

    int edits = 0, attaches = 0, detaches = 0;

private:
    AudioDocument& document;
};

/** The main window around the features reduced to the views it shows, the
    refreshes and stops it was asked for, and a recording flag. */
class FakeShell : public EditorShell
{
public:
    explicit FakeShell (ViewTargets& viewsToShow) : views (viewsToShow) {}

    void setView (EditorView view) override
    {
        const auto before = views.currentView();
        views.setCurrentView (view);
        shown.push_back (view);
        if (onSetView)
            onSetView (before, view);
    }
    void refreshMenus() override                                    { ++menuRefreshes; }
    void updateTitle() override                                     { ++titleUpdates; }
    bool isRecording() const noexcept override                      { return recording; }
    bool refuseWhileRecording() override                            { return recording; }
    void stopTransport() override                                   { ++stops; }

    ViewTargets& views;
    std::vector<EditorView> shown;
    int menuRefreshes = 0, titleUpdates = 0, stops = 0;
    bool recording = false;

    /** Told each view change after it, with the view that showed before:
        what a test adds of the main window's own follow-ups. */
    std::function<void (EditorView before, EditorView now)> onSetView;
};

/** The services a feature is given, as a test run has them: the document
    given and a session of its own, both views with their edit targets, a
    player that opens no device, jobs at once, no boxes, and the status line,
    the edits and the shell reduced to what they were told. */
struct FakeServices
{
    /** runHeadless false: the jobs run on a worker thread, as in the
        windowed editor, and the features show their windows and boxes. */
    explicit FakeServices (AudioDocument& liveDocument, bool runHeadless = true)
        : document (liveDocument), headless (runHeadless) {}

    AudioDocument& document;
    const bool headless;
    Session session;
    DocumentEditTarget documentTarget { document };
    SessionEditTarget sessionTarget { session };
    WaveformView waveformView { document };
    MultitrackView multitrackView { session };
    ViewTargets views { { documentTarget, waveformView }, { sessionTarget, multitrackView } };
    PlaybackController playback { document, documentTarget };
    juce::Component window;
    AlertQueue alerts;
    FakeStatusLine status;
    WindowTaskRunner tasks { &window, headless };
    FakeEdits edits { document };
    FakeShell shell { views };
    CommandRegistry commands;
    EditorServices services { views, playback, status, tasks, edits, shell, commands, window, alerts, headless };
};

/** The open files and their save roads as the editor has them, over the
    fake services: the list whose live document the services show, the file
    list the controller fills, and links to the other features that do
    nothing (no plug-in effect to close, no effect dialog open, no clips,
    no session to save). */
struct FilesOverFakes
{
    explicit FilesOverFakes (bool runHeadless = true) : fake (openFiles.getLiveDocument(), runHeadless)
    {
        registerAudioFileFormats (formats);
        files.setLinks ({ [] {},
                          [] { return false; },
                          [] (const juce::File&) {},
                          [] (SaveFlow::Continuation continuation) { continuation(); },
                          [] (const juce::File&) {},
                          [] {} });
    }

    AudioDocument& document() noexcept                              { return openFiles.getLiveDocument(); }

    OpenFiles openFiles;
    FakeServices fake;
    FileList fileList;
    juce::AudioFormatManager formats;
    FilesController files { fake.services, openFiles, fileList, fake.waveformView, formats };
};

/** The open files reduced to the fake services' one document, with the real
    save roads (their dialogs and boxes) over it: one entry and no other
    file to switch to, no session to save and no clips to bring up to date.
    Asked for audio files it answers as a cancelled chooser; opens and new
    files do nothing and the continuation runs at once. For features that are
    given the files and use their document and save dialogs. */
class FakeFiles : public FilesHost,
                  private SaveFlow::Host
{
public:
    explicit FakeFiles (FakeServices& servicesToUse) : fake (servicesToUse) {}

    AudioDocument& getDocument() noexcept override                  { return fake.document; }

    /** An empty list: the one document is not parked in it. */
    const OpenFiles& getOpenFiles() const noexcept override         { return noList; }

    void newFile() override                                         {}
    void switchToFile (int) override                                {}
    void refreshFileList() override                                 {}

    void openFile (const juce::File&, std::function<void()> continuation) override
    {
        if (continuation)
            continuation();
    }

    void chooseAudioFiles (const juce::String&, std::function<void (juce::StringArray)> onChosen) override
    {
        if (onChosen)
            onChosen ({});
    }

    void chooseExportTarget (const juce::String& title, const juce::String& message, const juce::File& defaultFile,
                             ExportTarget target, double sourceRate, int sourceChannels, juce::int64 length,
                             std::function<void (const juce::File&, const ExportFormat&)> onChosen,
                             std::function<void()> onCancel) override
    {
        saving().chooseExportTarget (title, message, defaultFile, target, sourceRate, sourceChannels, length,
                                     std::move (onChosen), std::move (onCancel));
    }

    /** The save roads over the document, made on first use. */
    SaveFlow& saving()
    {
        if (flow == nullptr)
        {
            ui = std::make_unique<JuceSaveUi> (fake.window, fake.alerts, chooser, ! fake.headless);
            flow = std::make_unique<SaveFlow> (static_cast<SaveFlow::Host&> (*this), fake.shell, fake.status, fake.tasks, *ui);
        }
        return *flow;
    }

    /** What the save roads ask about the effects' dialogs; none open when unset. */
    std::function<bool()> effectDialogOpen;

private:
    AudioDocument& liveDocument() override                          { return fake.document; }
    AudioDocument* findDocument (const juce::String& id) override   { return fake.edits.findDocument (id); }
    int numOpenFileEntries() override                               { return 1; }
    int currentFileIndex() override                                 { return 0; }
    AudioDocument& documentAt (int) override                        { return fake.document; }
    void showSavedState() override                                  { fake.shell.updateTitle(); }
    bool isEffectDialogOpen() override                              { return effectDialogOpen != nullptr && effectDialogOpen(); }
    void syncClipsFromEdits (const juce::File&) override            {}
    void askToSaveSession (SaveFlow::Continuation continuation) override { continuation(); }

    FakeServices& fake;
    OpenFiles noList;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<JuceSaveUi> ui;
    std::unique_ptr<SaveFlow> flow;
};
} // namespace app_test
