#pragma once

#include "autoedit/ModelTransfer.h"
#include "autoedit/SpeechModels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** The window content that downloads the speech models Auto Edit is missing:
    it explains what is needed, lets the user choose the models folder, checks
    the room there, and fetches each missing model on its own thread
    ("Auto Edit model download") with one line per model showing its progress
    and state ("Waiting", "Connecting", percentage and speed, "Checking",
    "Done", "Failed", "Paused"). A failure shows its message and turns
    Download into "Try Again".

    Buttons and labels carry component ids for tests: "change", "download",
    "cancel", "folder", "space", "error", and "status" + the row's index. */
class ModelDownloadPanel : public juce::Component,
                           private juce::Thread,
                           private juce::Timer
{
public:
    /** A panel for the given models, by default those whose helper is present. */
    explicit ModelDownloadPanel (std::vector<autoedit::SpeechModel> models = autoedit::neededSpeechModels());
    ~ModelDownloadPanel() override;

    /** Called on the message thread when every model is in place. */
    std::function<void()> onFinished;

    /** Called by Cancel once the download thread has ended. */
    std::function<void()> onCancel;

    /** The bytes free for the user on the folder's volume; tests replace it,
        then call updateSpaceInfo. */
    std::function<juce::int64 (const juce::File&)> freeSpaceOf;

    /** Opens the folder chooser; a chosen folder gets a "Wavelot Models"
        folder inside it as the new models folder. */
    void chooseFolder();

    /** The chooser's answer: an existing folder gets a "Wavelot Models"
        folder inside it, remembered as the models folder, and the room check
        is done again for it. Anything else changes nothing. */
    void folderChosen (const juce::File& chosen);

    /** Shows the models folder and the room there, and enables Download only
        when more is free than the missing models and a 512 MiB margin need. */
    void updateSpaceInfo();

    void resized() override;

    /** The models folder: the sub-folder the chooser makes inside a chosen one. */
    static juce::File modelsFolderInside (const juce::File& chosen);

private:
    struct ModelRow
    {
        juce::Label titleLabel, sizeLabel, statusLabel;
        std::unique_ptr<juce::ProgressBar> bar;
        double shownProgress = 0.0;
        std::atomic<double> progress { 0.0 };
        juce::CriticalSection lock;
        juce::String status { "Waiting" };
    };

    void run() override;
    void timerCallback() override;

    bool downloadModel (const autoedit::SpeechModel& model, ModelRow& row, const juce::File& target, juce::String& error);
    void postStatus (ModelRow& row, const juce::String& text);
    void downloadFailed (const juce::String& error);
    void startDownload();
    void stopDownload();
    bool stopRequested() const;

    const std::vector<autoedit::SpeechModel> models;

    juce::Label titleLabel, infoLabel, folderLabel, spaceLabel, errorLabel;
    std::vector<std::unique_ptr<ModelRow>> rows;
    juce::TextButton changeButton { "Change..." }, downloadButton { "Download" }, cancelButton { "Cancel" };
    std::unique_ptr<juce::FileChooser> folderChooser;

    // The transfer under way, so that Cancel can break its connection.
    std::mutex transferLock;
    autoedit::ModelTransfer* transfer = nullptr;
    std::atomic<bool> stopping { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModelDownloadPanel)
    JUCE_DECLARE_NON_COPYABLE (ModelDownloadPanel)
};
