// Save, Save As, Save Selection As and the "Save changes?" prompts: the main
// component's side of SaveFlow.
#include "app/MainComponent.h"
#include "app/ExchangeController.h"
#include "app/MainCommands.h"
#include "app/SessionController.h"

#include "app/JuceSaveUi.h"

/** What the save roads see of the main component. */
class MainComponent::SaveHost : public SaveFlow::Host
{
public:
    explicit SaveHost (MainComponent& owner) : mc (owner) {}

    AudioDocument& liveDocument() override      { return mc.getDocument(); }
    int numOpenFileEntries() override           { return mc.openFiles.getNumEntries(); }
    int currentFileIndex() override             { return mc.openFiles.getCurrentIndex(); }

    // The index must belong to an open entry. The result is a reference, so "no such document"
    // cannot be returned; the assertion reports a bad index in debug builds.
    AudioDocument& documentAt (int index) override
    {
        auto* document = mc.openFiles.documentAt (index);
        jassert (document != nullptr);
        return *document;
    }

    void switchToFile (int index) override      { mc.switchToFile (index); }
    bool isRecording() override                 { return mc.isRecording(); }
    // During a take this ends the recording through its own stop and returns without the usual
    // playback stop.
    void stopTransport() override               { mc.stopTransport(); }
    void setStatus (const juce::String& text) override { mc.setStatus (text); }

    // Does more than its name says: a save can change three places on screen, and all of them are
    // brought up to date here.
    void updateTitle() override
    {
        // The modified mark shows in the title and the file list, the file's
        // size on the status line.
        mc.updateTitle();
        mc.fileList.refresh();
        mc.transportPanel.repaint();
    }

    // The effects' parameter dialog or the Graphic Equalizer.
    bool isEffectDialogOpen() override
    {
        // The two windows are held separately, so either one being open is enough for true.
        auto& effects = mc.getCommands().getEffects();
        return effects.getOpenEffectDialog() != nullptr || effects.getGraphicEqWindow() != nullptr;
    }

    // Names the file just saved, whereas entering the Multitrack View starts the same sync without
    // naming one.
    void syncClipsFromEdits (const juce::File& savedFile) override { mc.exchange->syncClipsFromEdits (nullptr, &savedFile); }

    void askToSaveSession (SaveFlow::Continuation continuation) override
    {
        // The session's question belongs to the session commands, which share this side's SaveUi;
        // the continuation is moved on to them.
        mc.sessions->commands().askToSaveSession (std::move (continuation));
    }

    // Job and completion are moved into the main component's task runner, so neither may be used
    // here after the call.
    void runTask (const juce::String& title, bool showProgressWindow, SaveFlow::Job job,
                  std::function<void (bool, bool)> completion) override
    {
        mc.runTask (title, showProgressWindow, std::move (job), std::move (completion));
    }

private:
    // Not owned: the main component owns this host and must outlive it.
    MainComponent& mc;
};

// Makes the save objects on first use and returns the same flow from then on. The one null check
// covers all three, since saveFlow is made last. sessionCommands() also calls this just to have
// saveUi made before it uses it.
SaveFlow& MainComponent::saving()
{
    if (saveFlow == nullptr)
    {
        // Host and UI come before the flow, which is built from references to both; replacing
        // either one alone would leave the flow with a dangling reference.
        saveHost = std::make_shared<SaveHost> (*this);
        saveUi = std::make_unique<JuceSaveUi> (*this, fileChooser, ! headless);
        saveFlow = std::make_unique<SaveFlow> (*saveHost, *saveUi);
    }
    return *saveFlow;
}

// The outcome is passed to the continuation, as nothing is returned; work that depends on the save
// belongs there, not after this call.
void MainComponent::save (SaveFlow::SavedContinuation continuation)
{
    saving().save (std::move (continuation));
}

void MainComponent::saveAs (bool selectionOnly, SaveFlow::SavedContinuation continuation)
{
    saving().saveAs (selectionOnly, std::move (continuation));
}

// The choice arrives only through the callbacks: onChosen gets the file and its format, onCancel
// gets nothing. Rate, channels and length describe the audio to be exported, so this also serves
// callers whose source is not the live document.
void MainComponent::chooseExportTarget (const juce::String& title, const juce::String& message,
                                        const juce::File& defaultFile, double sourceRate, int sourceChannels,
                                        juce::int64 length,
                                        std::function<void (const juce::File&, const ExportFormat&)> onChosen,
                                        std::function<void()> onCancel)
{
    saving().chooseExportTarget (title, message, defaultFile, sourceRate, sourceChannels, length,
                                 std::move (onChosen), std::move (onCancel));
}

// The continuation takes no argument, so it cannot tell which answer was given.
void MainComponent::askToSaveFile (std::function<void()> continuation)
{
    saving().askToSaveFile (std::move (continuation));
}

// Unlike askToSaveAll, this lets the caller pick the index to start from.
void MainComponent::askToSaveEach (int startIndex, std::function<void()> continuation)
{
    saving().askToSaveEach (startIndex, std::move (continuation));
}

void MainComponent::askToSaveAll (std::function<void()> continuation)
{
    saving().askToSaveAll (std::move (continuation));
}
