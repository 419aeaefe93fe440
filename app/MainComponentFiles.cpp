// The list of open files and the road from an audio file on disk to an open
// document.
#include "app/MainComponent.h"

#include "app/MainCommands.h"
#include "app/SessionController.h"
#include "document/AudioImport.h"
#include "document/WavCues.h"
#include "editview/EditCommands.h"
#include "editview/TimeRuler.h"
#include "platform/UserFolders.h"
#include "ui/TypedPathBox.h"

namespace
{
/** A rate as a plain number: 44100, or 22050.5. */
juce::String rateText (double rate)
{
    // With %g at most six significant digits are printed and trailing zeros are dropped, so
    // 48000.0 reads 48000 and 192000 still reads in full.
    return juce::String::formatted ("%g", rate);
}
} // namespace

//==============================================================================
void MainComponent::switchToFile (int index)
{
    // An index outside the list is ignored, so callers may pass one on unchecked.
    if (index < 0 || index >= openFiles.getNumEntries())
        return;

    // Choosing the file that is already current skips the switch but still runs the lines after
    // this block, so it brings the Edit View back from the Multitrack View.
    if (index != openFiles.getCurrentIndex())
    {
        if (isRecording())
        {
            setStatus ("Stop recording before switching files");
            return;
        }

        // These three act on the file being left, so they come before switchTo; after it,
        // getDocument() returns the other file's document.
        closePluginEffect();
        stopTransport();
        playback.detachPlayer();

        openFiles.switchTo (index);
        auto& document = getDocument();
        document.sendChangeMessage();

        setStatus (document.isLoaded() ? "Editing " + OpenFiles::nameOf (document, "Untitled")
                                       : juce::String ("New - press Record (Ctrl+Space), or paste"));
    }

    // Leaving the Multitrack View goes through setView; when the Edit View is already showing,
    // only the player detached above has to be attached again.
    if (shownView == EditorView::multitrack)
        setView (EditorView::edit);
    else
        attachPlayer();

    updateTitle();
    fileList.refresh();
}

// Makes an empty document current, so that a caller such as openFileDone or mixDownDone can load
// into getDocument() straight afterwards. It doesn't attach the player again: that is left to the
// caller, once the document has its audio.
void MainComponent::newFile()
{
    // An empty live document already serves as the new file.
    if (! getDocument().isLoaded())
        return;

    closePluginEffect();
    stopTransport();
    playback.detachPlayer();

    openFiles.addEmpty();

    getDocument().sendChangeMessage();
    fileList.refresh();
}

// Closes without asking about unsaved changes; closeFileAt asks first and passes this as the
// continuation.
void MainComponent::closeCurrentFile()
{
    closePluginEffect();
    stopTransport();
    playback.detachPlayer();

    // Counted before closeCurrent, which changes the list. With two entries the one that becomes
    // current announces itself; with a single entry no message is sent from here.
    const bool others = openFiles.getNumEntries() > 1;
    openFiles.closeCurrent();
    if (others)
        getDocument().sendChangeMessage();

    attachPlayer();
    updateTitle();
    fileList.refresh();
    setStatus ("Closed");
}

void MainComponent::closeFileAt (int index)
{
    // The prompt and closeCurrentFile both work on the current file, so the wanted file is made
    // current first. When switchToFile refuses, as it does during a recording, the index
    // comparison below keeps the wrong file from being closed.
    switchToFile (index);

    // The prompt's continuation runs only while the save roads, and so this
    // component, still exist.
    if (openFiles.getCurrentIndex() == index)
        askToSaveFile ([this] { closeCurrentFile(); });
}

int MainComponent::openFileCount() const
{
    return openFiles.getCount();
}

int MainComponent::currentFileIndex() const
{
    return openFiles.getCurrentIndex();
}

PanelInfo MainComponent::panelInfo() const
{
    PanelInfo info;

    // In the Multitrack View the values come from the session, and hasAudio is true even when it
    // has no clips.
    if (shownView == EditorView::multitrack)
    {
        // Clips are summed over the tracks: three tracks holding 2, 0 and 1 clips read "3 tracks
        // 3 clips".
        size_t clips = 0;
        for (const auto& track : session.tracks)
            clips += track.clips.size();

        info.hasAudio = true;
        info.sampleRate = session.sampleRate;
        info.selectionStart = session.selStart;
        info.selectionEnd = session.selEnd;
        info.viewStart = session.viewStart;
        info.viewEnd = session.viewEnd;
        info.details = juce::String (session.tracks.size()) + " tracks  " + juce::String (clips) + " clips  "
                     + rateText (session.sampleRate) + " Hz  length " + formatTime (session.length(), session.sampleRate);
        return info;
    }

    const auto& document = getDocument();
    info.hasAudio = document.isLoaded();
    info.sampleRate = document.getSampleRate();
    info.selectionStart = document.getSelectionStart();
    info.selectionEnd = document.getSelectionEnd();
    info.viewStart = document.getViewStart();
    info.viewEnd = document.getViewEnd();

    if (document.isLoaded())
    {
        // This is the size of the file on disk, not of the audio in memory, so unsaved edits don't
        // show in it. Without a file, or when the file has gone, it is 0.
        const auto bytes = OpenFiles::hasFile (document) && document.getFile().existsAsFile() ? document.getFile().getSize() : (juce::int64) 0;
        info.details = rateText (document.getSampleRate()) + " Hz  " + juce::String (document.getSourceBits()) + "-bit  "
                     + (document.getNumChannels() > 1 ? "Stereo" : "Mono") + "  "
                     + juce::File::descriptionOfSizeInBytes (bytes);
    }

    return info;
}

FileList::Row MainComponent::fileListRow (int index) const
{
    FileList::Row row;
    // An index with no document gives a default row instead of a failure.
    const auto* doc = openFiles.documentAt (index);
    if (doc == nullptr)
        return row;

    const bool loaded = doc->isLoaded();
    row.name = loaded ? OpenFiles::nameOf (*doc, "Untitled")
                      : (doc->getUntitledName().isNotEmpty() ? doc->getUntitledName() : juce::String ("Untitled"));
    row.modified = loaded && doc->isModified();
    // The rate is shown in kHz with one decimal: 44100 gives 44.1 and 48000 gives 48.0.
    row.detail = loaded ? formatTime (doc->getLength(), doc->getSampleRate()) + "   " + juce::String (doc->getSampleRate() / 1000.0, 1)
                              + " kHz " + (doc->getNumChannels() > 1 ? "stereo" : "mono")
                        : juce::String ("empty - record or paste");
    return row;
}

//==============================================================================
juce::File MainComponent::openDialogFolder() const
{
    // The folder of the current file comes first, then the last folder opened from, and each
    // counts only while it still exists on disk; the home folder is the last resort.
    const auto& document = getDocument();
    return document.getFile().existsAsFile() ? document.getFile().getParentDirectory()
         : lastOpenFolder.isDirectory() ? lastOpenFolder
                                        : platform::homeFolder();
}

// Shows the dialog and returns at once; onChosen runs later with the full paths. The chooser is
// kept in a member because it has to live until its callback has run.
void MainComponent::chooseAudioFiles (const juce::String& title, std::function<void (juce::StringArray)> onChosen)
{
    // The framework's own chooser: the desktop's choosers are not modal here.
    fileChooser = std::make_unique<juce::FileChooser> (title, openDialogFolder(), formatManager.getWildcardForAllFormats(),
                                                       false);

    juce::WeakReference<MainComponent> weakThis (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [weakThis, onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                              {
                                  // The callers' onChosen functions capture a plain this, so this
                                  // check is what keeps them from running after the component is
                                  // gone.
                                  if (weakThis == nullptr)
                                      return;

                                  // A cancelled dialog has no results, so onChosen then gets an
                                  // empty array and must cope with it.
                                  juce::StringArray paths;
                                  for (const auto& file : chooser.getResults())
                                      paths.add (file.getFullPathName());

                                  onChosen (paths);
                              });

    // The dialog's name box takes a typed or pasted path.
    TypedPathBox::attachToOpenDialogs();
}

void MainComponent::chooseFileToOpen()
{
    chooseAudioFiles ("Open audio file", [this] (const juce::StringArray& chosen)
    {
        // Paths that don't lead to an existing file are dropped here, which also covers one typed
        // into the name box.
        juce::StringArray paths;
        for (const auto& path : chosen)
            if (juce::File (path).existsAsFile())
                paths.add (path);

        if (! paths.isEmpty())
            lastOpenFolder = juce::File (paths[0]).getParentDirectory();

        openFilesInTurn (paths);
    });
}

// Opens the first path and hands the rest to itself as the continuation, so the files open one
// after another: a, b, c opens a with b and c left over. The continuation also follows a failed or
// cancelled open, so one bad file doesn't stop the others.
void MainComponent::openFilesInTurn (juce::StringArray paths)
{
    if (paths.isEmpty())
        return;

    const juce::File first (paths[0]);
    paths.remove (0);

    juce::WeakReference<MainComponent> weakThis (this);
    openFile (first, [weakThis, paths]
    {
        if (weakThis != nullptr)
            weakThis->openFilesInTurn (paths);
    });
}

// Either condition is enough: a short mp3 gets the window whatever its size, a wav only above
// progressWindowBytes.
bool MainComponent::openNeedsProgressWindow (const juce::File& file)
{
    // Decoding these takes long for their size.
    return file.getSize() > progressWindowBytes
        || file.hasFileExtension ("mp3;flac;ogg;m4a;aac;mp4;m4b;3gp;3g2;wma");
}

/** What the open job hands to its completion. */
struct MainComponent::OpenResults
{
    SampleStorePtr store;
    double rate = 0.0;
    int bits = 16;
    // The error explains why there is no store, while the warning comes with a store that can be
    // used.
    juce::String error;
    juce::String warning;
    std::vector<ExportCue> cues;
};

// Takes one of three roads: a session file, a file that is already open, or an import run as a
// task. The continuation is called on each of them, at once on the first two and after the
// completion on the third.
void MainComponent::openFile (const juce::File& file, std::function<void()> continuation)
{
    // A session file is no audio: it opens as the session, as Open Session
    // opens it (a command line or a second start hands it on through here).
    if (file.hasFileExtension ("wavelot"))
    {
        sessions->commands().openSessionFromElsewhere (file);
        if (continuation)
            continuation();
        return;
    }

    // A file that is already open is shown, not read a second time, so unsaved edits in it stay as
    // they are.
    const auto alreadyOpen = openFiles.indexOfFile (file);
    if (alreadyOpen >= 0)
    {
        switchToFile (alreadyOpen);
        if (continuation)
            continuation();
        return;
    }

    stopTransport();

    // The job fills this and the completion reads it. Both hold the shared pointer, so it lasts
    // until the later of them is done.
    auto results = std::make_shared<OpenResults>();
    auto* formats = &formatManager;

    juce::WeakReference<MainComponent> weakThis (this);
    runTask ("Opening " + file.getFileName(), openNeedsProgressWindow (file),
             [file, results, formats] (const ProgressFunction& progress)
             {
                 results->store = importAudioFile (file, *formats, 0.0, results->rate, results->bits,
                                                   results->error, progress, &results->warning);
                 // Cues are read only once the audio has been imported.
                 if (results->store != nullptr)
                     results->cues = readWavCues (file, *formats);

                 return results->store != nullptr;
             },
             [weakThis, file, results, continuation = std::move (continuation)] (bool ok, bool cancelled)
             {
                 if (weakThis == nullptr)
                     return;

                 weakThis->openFileDone (file, results, ok, cancelled);

                 if (continuation)
                     continuation();
             });
}

void MainComponent::openFileDone (const juce::File& file, const std::shared_ptr<OpenResults>& results,
                                  bool ok, bool cancelled)
{
    // Nothing has touched the current document yet, so a failed or cancelled open leaves it as it
    // was. A cancel is logged but shows no warning.
    if (! ok)
    {
        juce::Logger::writeToLog ("Open " + juce::String (cancelled ? "cancelled: " : "failed: ") + file.getFullPathName()
                                  + (cancelled ? juce::String() : ": " + results->error));
        if (! cancelled)
            showWarning ("Open failed", file.getFileName() + ": " + results->error);

        results->store = nullptr;
        return;
    }

    newFile();
    // newFile returns early when the live document is already empty and then leaves the player
    // attached, so it is detached here for that case.
    playback.detachPlayer();
    auto& document = getDocument();
    document.loadStore (std::move (results->store), results->rate, results->bits, file, false);

    // A cue exactly at the end stays; one beyond it is dropped.
    std::vector<ExportCue> kept;

    // With a length of 1000 samples, a cue at 1000 is kept and one at 1001 is dropped.
    for (const auto& cue : results->cues)
        if (cue.position <= document.getLength())
            kept.push_back (cue);

    document.setCues (std::move (kept));
    // Called after the audio and the cues are in place, so that the file starts out as saved with
    // both.
    document.markSaved();
    lastOpenFolder = file.getParentDirectory();

    const auto lengthText = formatTime (document.getLength(), document.getSampleRate());
    juce::Logger::writeToLog ("Opened " + file.getFullPathName() + ": " + rateText (document.getSampleRate()) + " Hz, "
                              + juce::String (document.getSourceBits()) + "-bit, " + juce::String (document.getNumChannels())
                              + " ch, " + lengthText);
    waveformView.logOnNextAudioPaint ("Waveform shown: " + file.getFileName());

    if (shownView == EditorView::multitrack)
        setView (EditorView::edit);
    else
        attachPlayer();

    setStatus ("Opened " + file.getFileName() + "  (" + lengthText + ")");
    updateTitle();
    fileList.refresh();

    // A file damaged part-way opens up to the damage; say so.
    if (results->warning.isNotEmpty())
    {
        juce::Logger::writeToLog ("Open warning: " + file.getFullPathName() + ": " + results->warning);
        showWarning ("Open", file.getFileName() + ": " + results->warning);
    }
}
