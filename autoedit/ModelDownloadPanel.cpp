/*
 * Shows one row per speech model and downloads the missing ones in list order on a background
 * thread, stopping at the first failure. That thread touches no component: it leaves progress in
 * an atomic and status text under the row's lock, and a timer on the message thread copies both
 * into the bars and labels. The end of a run, good or bad, is posted to the message thread through
 * a weak reference. Stopping works the other way: a flag is set and the current transfer broken
 * under transferLock, then the thread is waited for.
 */
#include "autoedit/ModelDownloadPanel.h"

#include "ui/Palette.h"

namespace
{
const juce::Colour warningColour (0xffff453a);
constexpr juce::int64 spaceMargin = 536870912; // 512 MiB beyond the models themselves

juce::String sizeText (juce::int64 bytes)
{
    return juce::File::descriptionOfSizeInBytes (bytes);
}

juce::String explanation (const std::vector<autoedit::SpeechModel>& models)
{
    // Sums the whole list, even models already on disk, whereas updateSpaceInfo counts only those
    // still to be fetched.
    juce::int64 total = 0;
    for (const auto& model : models)
        total += model.bytes;
    return "Auto Edit listens to the call on this computer: your audio is never uploaded. The first time, it downloads "
           "its speech models ("
         + sizeText (total)
         + "). After that it works offline. It runs on the processor (CPU) only.";
}

// Models with no known digest can never be accepted after a download, so the
// panel says so from the start rather than let a download end in a failure
// the user could not foresee.
const char* const uncheckableStatus = "No checksum";

juce::String uncheckableNote (const std::vector<autoedit::SpeechModel>& models)
{
    // One model without a digest is enough for the note. With none, the empty text leaves the
    // error label blank.
    for (const auto& model : models)
        if (model.sha256.isEmpty())
            return "Models marked \"No checksum\" can't be verified, so they are not downloaded.";
    return {};
}
} // namespace

ModelDownloadPanel::ModelDownloadPanel (std::vector<autoedit::SpeechModel> list)
    : juce::Thread ("Auto Edit model download"), models (std::move (list))
{
    // Has to be in place before updateSpaceInfo runs at the end of this constructor.
    freeSpaceOf = [] (const juce::File& folder) { return folder.getBytesFreeOnVolume(); };

    const auto setUp = [this] (juce::Label& label, const juce::String& id, juce::Colour colour)
    {
        label.setComponentID (id);
        label.setColour (juce::Label::textColourId, colour);
        addAndMakeVisible (label);
    };

    titleLabel.setText ("Auto Edit needs its speech models", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (17.0f, juce::Font::bold));
    setUp (titleLabel, "title", Palette::text);

    infoLabel.setText (explanation (models), juce::dontSendNotification);
    infoLabel.setJustificationType (juce::Justification::topLeft);
    setUp (infoLabel, "info", Palette::text);

    setUp (folderLabel, "folder", Palette::text);
    setUp (spaceLabel, "space", Palette::textDim);
    setUp (errorLabel, "error", warningColour);
    // Two lines of smaller text, so that a whole failure message fits.
    errorLabel.setFont (juce::Font (13.0f));
    errorLabel.setBorderSize ({ 0, 5, 0, 5 });
    errorLabel.setText (uncheckableNote (models), juce::dontSendNotification);

    // rows[i] belongs to models[i], and run() relies on that. Each row lives on the heap because
    // it holds a lock and an atomic, which can't be moved, and because its bar refers to a value
    // inside it.
    for (size_t i = 0; i < models.size(); ++i)
    {
        auto row = std::make_unique<ModelRow>();
        // Written without the row's lock, since the download thread has not been started yet.
        if (models[i].sha256.isEmpty())
            row->status = uncheckableStatus;
        row->titleLabel.setText (models[i].title, juce::dontSendNotification);
        setUp (row->titleLabel, "title" + juce::String ((int) i), Palette::text);
        row->sizeLabel.setText (sizeText (models[i].bytes), juce::dontSendNotification);
        row->sizeLabel.setJustificationType (juce::Justification::centredRight);
        setUp (row->sizeLabel, "size" + juce::String ((int) i), Palette::text);
        row->statusLabel.setText (row->status, juce::dontSendNotification);
        setUp (row->statusLabel, "status" + juce::String ((int) i), Palette::textDim);
        // The bar keeps a reference to this double and reads it on the message thread. That is why
        // the row has a plain shownProgress beside the atomic progress that the download thread
        // writes.
        row->bar = std::make_unique<juce::ProgressBar> (row->shownProgress);
        row->bar->setPercentageDisplay (false);
        row->bar->setColour (juce::ProgressBar::foregroundColourId, Palette::accent);
        row->bar->setColour (juce::ProgressBar::backgroundColourId, Palette::field);
        addAndMakeVisible (*row->bar);
        rows.push_back (std::move (row));
    }

    changeButton.setComponentID ("change");
    downloadButton.setComponentID ("download");
    cancelButton.setComponentID ("cancel");
    changeButton.onClick = [this] { chooseFolder(); };
    downloadButton.onClick = [this] { startDownload(); };
    cancelButton.onClick = [this]
    {
        // Returns only when the thread has ended, so onCancel never runs beside a download.
        stopDownload();
        if (onCancel != nullptr)
            onCancel();
    };
    addAndMakeVisible (changeButton);
    addAndMakeVisible (downloadButton);
    addAndMakeVisible (cancelButton);

    // The download thread posts its results through weak references; the
    // shared part of them is made here, on the message thread, so that the
    // thread only ever copies it.
    juce::WeakReference<ModelDownloadPanel> { this };

    updateSpaceInfo();
    // Each model adds 34 pixels, the 28 of its row and the 6 of the gap in resized(); two models
    // give a height of 318.
    setSize (560, 250 + 34 * (int) models.size());
    startTimer (100);
}

ModelDownloadPanel::~ModelDownloadPanel()
{
    stopTimer();
    // The thread uses rows, models and transfer, so it must have ended before any member is
    // destroyed.
    stopDownload();
    folderChooser.reset();
}

juce::File ModelDownloadPanel::modelsFolderInside (const juce::File& chosen)
{
    return chosen.getChildFile ("Wavelot Models");
}

void ModelDownloadPanel::chooseFolder()
{
    // Kept as a member because launchAsync returns at once and the chooser has to live until its
    // dialog is answered.
    folderChooser = std::make_unique<juce::FileChooser> ("Where should the speech models go?",
                                                         autoedit::speechModelsFolder().getParentDirectory(), "*", false);
    juce::WeakReference<ModelDownloadPanel> weak (this);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [weak] (const juce::FileChooser& chooser)
                                {
                                    if (weak != nullptr)
                                        weak->folderChosen (chooser.getResult());
                                });
}

void ModelDownloadPanel::folderChosen (const juce::File& chosen)
{
    // A dismissed dialog gives an empty File, which ends here and leaves the saved folder as it
    // was.
    if (chosen == juce::File() || ! chosen.isDirectory())
        return;
    autoedit::saveSpeechModelsFolder (modelsFolderInside (chosen));
    updateSpaceInfo();
}

void ModelDownloadPanel::updateSpaceInfo()
{
    const auto folder = autoedit::speechModelsFolder();
    // Made before the room is asked for, so that freeSpaceOf normally gets a folder that exists.
    folder.createDirectory();
    folderLabel.setText ("Saves to: " + folder.getFullPathName(), juce::dontSendNotification);

    // A negative answer, or no function at all, counts as no room and so disables Download.
    const auto free = juce::jmax<juce::int64> (0, freeSpaceOf != nullptr ? freeSpaceOf (folder) : 0);
    // Example: with one missing model of 1000000000 bytes, needed becomes 1536870912, and exactly
    // that much free is still not enough.
    juce::int64 needed = spaceMargin;
    for (const auto& model : models)
    {
        const auto file = folder.getChildFile (model.fileName);
        // The same size test as in run(), so a model counted here is one that run() will fetch. A
        // partly downloaded model still counts in full, as only the finished file name is looked
        // at.
        if (! file.existsAsFile() || file.getSize() != model.bytes)
            needed += model.bytes;
    }

    const bool room = free > needed;
    spaceLabel.setText (sizeText (free) + " free there" + (room ? "" : "  -  not enough room: choose another folder"),
                        juce::dontSendNotification);
    spaceLabel.setColour (juce::Label::textColourId, room ? Palette::textDim : warningColour);
    // The check can be repeated during a download, and must not enable the button for a second
    // start then.
    downloadButton.setEnabled (room && ! isThreadRunning());
}

void ModelDownloadPanel::startDownload()
{
    // The last run has posted its end; wait for its thread to be gone.
    waitForThreadToExit (-1);
    errorLabel.setText ({}, juce::dontSendNotification);
    downloadButton.setEnabled (false);
    // run() asks for the models folder again for each model, so a change midway would spread the
    // files over two folders.
    changeButton.setEnabled (false);
    // Cleared while no download thread exists and before the new one starts; left set, it would
    // make run() return at once.
    stopping = false;
    startThread();
}

void ModelDownloadPanel::stopDownload()
{
    {
        // Break a connection first: curl may wait on a silent server for
        // longer than any stop should take.
        const std::lock_guard<std::mutex> lock (transferLock);
        // Set under the lock that downloadModel holds when it checks the flag and publishes its
        // transfer. So either downloadModel sees the flag and gives up, or the transfer is already
        // visible here and gets cancelled.
        stopping = true;
        if (transfer != nullptr)
            transfer->cancel();
    }
    // The lock is released by now, and has to be: downloadModel takes it to clear the pointer
    // before the thread can end, so waiting with it held would deadlock.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

bool ModelDownloadPanel::stopRequested() const
{
    return stopping || threadShouldExit();
}

void ModelDownloadPanel::postStatus (ModelRow& row, const juce::String& text)
{
    // The text is shared with timerCallback, which copies it under the same lock.
    const juce::ScopedLock lock (row.lock);
    row.status = text;
}

// Takes the models one after another and gives up at the first that fails, leaving the later ones
// alone. A new run starts from the first model again, but passes over finished ones by their size.
void ModelDownloadPanel::run()
{
    for (size_t i = 0; i < models.size(); ++i)
    {
        if (stopRequested())
            return;

        const auto& model = models[i];
        auto& row = *rows[i];
        const auto target = autoedit::speechModelsFolder().getChildFile (model.fileName);
        const auto have = target.existsAsFile() ? target.getSize() : 0;

        // A file of the right size counts as downloaded.
        juce::String error;
        if (have == model.bytes || downloadModel (model, row, target, error))
        {
            row.progress = 1.0;
            postStatus (row, "Done");
            continue;
        }

        // downloadModel answers false for a stop as well as for a failure; a stop is not reported
        // as an error.
        if (! stopRequested())
        {
            postStatus (row, "Failed");
            juce::WeakReference<ModelDownloadPanel> weak (this);
            // The error is copied into the message, and the weak reference is tested when the
            // message is handled, so a panel deleted in the meantime is left alone.
            juce::MessageManager::callAsync ([weak, error]
            {
                if (weak != nullptr)
                    weak->downloadFailed (error);
            });
        }
        return;
    }

    // A stop that arrives after the last model is done still keeps onFinished from being posted.
    if (stopRequested())
        return;
    juce::WeakReference<ModelDownloadPanel> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        if (weak != nullptr && weak->onFinished != nullptr)
            weak->onFinished();
    });
}

// Runs one transfer, which lives on this thread's stack, and lends its address to stopDownload
// through the transfer member. The status and progress callbacks run on the download thread, so
// they write only to the row's guarded values.
bool ModelDownloadPanel::downloadModel (const autoedit::SpeechModel& model, ModelRow& row, const juce::File& target,
                                        juce::String& error)
{
    autoedit::ModelTransfer modelTransfer;
    modelTransfer.onStatus = [this, &row] (const juce::String& text) { postStatus (row, text); };
    modelTransfer.onProgress = [&row] (double value) { row.progress = value; };
    {
        const std::lock_guard<std::mutex> lock (transferLock);
        if (stopping)
            return false;
        transfer = &modelTransfer;
    }

    // Runs without transferLock, so that stopDownload can take it and cancel the transfer
    // meanwhile.
    const bool ok = modelTransfer.download (model, target, error);

    // The pointer is cleared under the lock before modelTransfer goes out of scope, so
    // stopDownload can't reach a dead object.
    const std::lock_guard<std::mutex> lock (transferLock);
    transfer = nullptr;
    return ok;
}

void ModelDownloadPanel::downloadFailed (const juce::String& error)
{
    errorLabel.setText (error, juce::dontSendNotification);
    downloadButton.setButtonText ("Try Again");
    downloadButton.setEnabled (true);
    changeButton.setEnabled (true);
}

void ModelDownloadPanel::timerCallback()
{
    for (auto& row : rows)
    {
        row->shownProgress = row->progress;
        juce::String status;
        {
            // Held only for the copy, so the download thread doesn't wait while the label is
            // updated.
            const juce::ScopedLock lock (row->lock);
            status = row->status;
        }
        if (row->statusLabel.getText() != status)
            row->statusLabel.setText (status, juce::dontSendNotification);
    }
}

void ModelDownloadPanel::resized()
{
    auto area = getLocalBounds().reduced (18, 14);
    // Limits each strip to the height that is left: with 20 pixels remaining, take (28) gives 20,
    // and then 0.
    const auto take = [&area] (int wanted) { return juce::jmin (wanted, area.getHeight()); };

    titleLabel.setBounds (area.removeFromTop (take (26)));
    infoLabel.setBounds (area.removeFromTop (take (58)));
    area.removeFromTop (take (6));
    auto folderRow = area.removeFromTop (take (26));
    changeButton.setBounds (folderRow.removeFromRight (juce::jmin (90, folderRow.getWidth())));
    folderLabel.setBounds (folderRow);
    spaceLabel.setBounds (area.removeFromTop (take (20)));
    area.removeFromTop (take (8));

    // Taken before the rows, so a panel that is too low squeezes the rows rather than the buttons.
    auto bottom = area.removeFromBottom (take (30));
    cancelButton.setBounds (bottom.removeFromRight (juce::jmin (100, bottom.getWidth())));
    bottom.removeFromRight (juce::jmin (8, bottom.getWidth()));
    downloadButton.setBounds (bottom.removeFromRight (juce::jmin (120, bottom.getWidth())));
    errorLabel.setBounds (bottom);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (i > 0)
            area.removeFromTop (take (6));
        auto line = area.removeFromTop (take (28));
        auto& row = *rows[i];
        row.titleLabel.setBounds (line.removeFromLeft (juce::jmin (220, line.getWidth())));
        row.sizeLabel.setBounds (line.removeFromLeft (juce::jmin (70, line.getWidth())));
        line.removeFromLeft (juce::jmin (8, line.getWidth()));
        row.statusLabel.setBounds (line.removeFromRight (juce::jmin (110, line.getWidth())));
        // The bar gets the width left between size and status. In a full row of 28 it is 16 high
        // with 6 above and below; under 12 its height is 0, not negative.
        row.bar->setBounds (line.withTrimmedTop (6).withHeight (juce::jmax (0, line.getHeight() - 12)));
    }
}
