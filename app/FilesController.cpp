/*
 * Opens, switches, closes and lists the Edit View's files, and passes saving on to a SaveFlow that
 * sees the files through this object. One document is live at a time. Before another takes its
 * place, the plug-in effect is closed, the transport stopped and the player detached; afterwards
 * the document announces a change and the player is attached again or the view changes. Opening
 * decodes in a task and puts the result in place in openFileDone, so a failed open leaves the live
 * document as it was.
 */
#include "app/FilesController.h"

#include "app/BackgroundTask.h"
#include "app/JuceSaveUi.h"
#include "app/OpenFiles.h"
#include "document/AudioImport.h"
#include "document/WavCues.h"
#include "ui/TimeRuler.h"
#include "editview/WaveformView.h"
#include "platform/UserFolders.h"
#include "ui/CommandIds.h"
#include "ui/TypedPathBox.h"

namespace
{
/** A rate as a plain number: 44100, or 22050.5. */
juce::String rateText (double rate)
{
    // The format keeps six significant digits and drops trailing zeros, so 44100.123 becomes
    // 44100.1.
    return juce::String::formatted ("%g", rate);
}
} // namespace

void FilesController::registerCommands (CommandRegistry& registry, FilesController* target)
{
    using namespace CommandIds;
    using C = const CommandContext&;
    using F = FilesController&;
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    // Save and Save As share this rule, which looks only at the context's audio flag. Open has no
    // rule, and Save Selection As needs a document selection as well.
    const auto audio = [] (int, C c) { return c.audio; };

    registry.add ({ open, "Open...", "File", { commandKey ('o', ctrl) }, nullptr, nullptr,
                    actionOn (target, [] (F f) { f.chooseFileToOpen(); }) });
    registry.add ({ CommandIds::save, "Save", "File", { commandKey ('s', ctrl) }, audio, nullptr,
                    actionOn (target, [] (F f) { f.save (nullptr); }) });
    registry.add ({ CommandIds::saveAs, "Save As...", "File", { commandKey ('s', ctrl | shift) }, audio, nullptr,
                    actionOn (target, [] (F f) { f.saveAs (false, nullptr); }) });
    registry.add ({ saveSelectionAs, "Save Selection As...", "File", {},
                    [] (int, C c) { return c.audio && c.documentSelection; }, nullptr,
                    actionOn (target, [] (F f) { f.saveAs (true, nullptr); }) });
}

FilesController::FilesController (EditorServices& servicesToUse, OpenFiles& openFilesToUse, FileList& fileListToUse,
                                  WaveformView& waveformToUse, juce::AudioFormatManager& formatsToUse)
    : services (servicesToUse), openFiles (openFilesToUse), fileList (fileListToUse), waveformView (waveformToUse),
      formatManager (formatsToUse)
{
    // These callbacks hold a plain pointer to the controller, so it has to exist for as long as
    // the panel paints or takes clicks.
    fileList.rowCount = [this] { return openFileCount(); };
    fileList.rowAt = [this] (int row) { return fileListRow (row); };
    fileList.currentRow = [this] { return currentFileIndex(); };
    fileList.onSelect = [this] (int row) { switchToFile (row); };
    fileList.onClose = [this] (int row) { closeFileAt (row); };
}

void FilesController::setLinks (Links newLinks)
{
    // The links are called without a check for empty ones, so they must be filled in before the
    // first switch, open or close.
    links = std::move (newLinks);
}

AudioDocument& FilesController::getDocument() noexcept
{
    return openFiles.getLiveDocument();
}

void FilesController::refreshFileList()
{
    fileList.refresh();
}

//==============================================================================
void FilesController::switchToFile (int index)
{
    // An index out of range is ignored, with no status message and no change of view.
    if (index < 0 || index >= openFiles.getNumEntries())
        return;

    // Choosing the file that is already current skips the switch but still goes on below, which is
    // how a click on its row leads from the Multitrack View back to the Edit View.
    if (index != openFiles.getCurrentIndex())
    {
        // This returns before anything is torn down, so a refused switch leaves the recording, the
        // player and the view alone. Callers can tell only by comparing the current index
        // afterwards, as closeFileAt does.
        if (services.shell.isRecording())
        {
            services.status.setStatus ("Stop recording before switching files");
            return;
        }

        // These three steps come before switchTo because getDocument() names a different document
        // once it has run.
        links.closePluginEffect();
        services.shell.stopTransport();
        services.edits.detachPlayer();

        openFiles.switchTo (index);
        auto& document = getDocument();
        // Sent after the switch, so that listeners who ask for the live document get the incoming
        // one.
        document.sendChangeMessage();

        services.status.setStatus (document.isLoaded() ? "Editing " + OpenFiles::nameOf (document, "Untitled")
                                            : juce::String ("New - press Record (Ctrl+Space), or paste"));
    }

    if (services.views.currentView() == EditorView::multitrack)
        services.shell.setView (EditorView::edit);
    else
        services.edits.attachPlayer();

    services.shell.updateTitle();
    fileList.refresh();
}

void FilesController::newFile()
{
    // An empty live document already serves as the new file.
    if (! getDocument().isLoaded())
        return;

    // The player stays detached when this returns with a new file. openFileDone relies on that
    // while it loads audio, and attaches the player itself at the end.
    links.closePluginEffect();
    services.shell.stopTransport();
    services.edits.detachPlayer();

    openFiles.addEmpty();

    getDocument().sendChangeMessage();
    fileList.refresh();
}

void FilesController::closeCurrentFile()
{
    links.closePluginEffect();
    services.shell.stopTransport();
    services.edits.detachPlayer();

    // Read before closing, since closing changes the count. When the last entry goes, no change
    // message is sent from here.
    const bool others = openFiles.getNumEntries() > 1;
    openFiles.closeCurrent();
    if (others)
        getDocument().sendChangeMessage();

    services.edits.attachPlayer();
    services.shell.updateTitle();
    fileList.refresh();
    services.status.setStatus ("Closed");
}

void FilesController::closeFileAt (int index)
{
    // The file is brought to the front first, so that the question is about what the user sees. If
    // the switch is refused during a recording, another file is still current and the test below
    // drops the request.
    switchToFile (index);

    // The prompt's continuation runs only while the save roads, and so this
    // controller, still exist. It closes the file asked about, which need
    // not be the current one when the answer comes.
    if (openFiles.getCurrentIndex() == index)
        askToSaveFile ([this, documentId = getDocument().getId()] { closeDocument (documentId); });
}

void FilesController::closeDocument (const juce::String& documentId)
{
    // The index is looked up again from the id, because files may have been opened or closed while
    // the prompt was up. A negative result means the file has already gone.
    const auto index = openFiles.indexOfDocument (documentId);
    if (index < 0)
        return;

    if (index == openFiles.getCurrentIndex())
    {
        closeCurrentFile();
        return;
    }

    // A file that is not on screen goes without touching the one that is.
    const auto name = OpenFiles::nameOf (*openFiles.documentAt (index), "Untitled");
    // The name is taken before this call because the document leaves the list here, while the
    // status line still needs to name it.
    openFiles.closeAt (index);
    services.shell.updateTitle();
    fileList.refresh();
    services.status.setStatus ("Closed " + name);
}

int FilesController::openFileCount() const
{
    return openFiles.getCount();
}

int FilesController::currentFileIndex()
{
    return openFiles.getCurrentIndex();
}

FileList::Row FilesController::fileListRow (int index) const
{
    FileList::Row row;
    const auto* doc = openFiles.documentAt (index);
    // A row without a document stays blank, so the list can ask for a row that has just gone.
    if (doc == nullptr)
        return row;

    const bool loaded = doc->isLoaded();
    row.name = loaded ? OpenFiles::nameOf (*doc, "Untitled")
                      : (doc->getUntitledName().isNotEmpty() ? doc->getUntitledName() : juce::String ("Untitled"));
    // A document with nothing loaded is not starred, whatever its modified flag says.
    row.modified = loaded && doc->isModified();
    // The rate is shown in kilohertz with one decimal: two channels at 44100 end in "44.1 kHz
    // stereo". More than two channels are also labelled stereo.
    row.detail = loaded ? formatTime (doc->getLength(), doc->getSampleRate()) + "   " + juce::String (doc->getSampleRate() / 1000.0, 1)
                              + " kHz " + (doc->getNumChannels() > 1 ? "stereo" : "mono")
                        : juce::String ("empty - record or paste");
    return row;
}

//==============================================================================
juce::File FilesController::openDialogFolder() const
{
    // The live file's folder wins while that file is still on disk. An untitled or deleted file
    // falls back to the folder last opened from, and then to the home folder.
    const auto& document = openFiles.getLiveDocument();
    return document.getFile().existsAsFile() ? document.getFile().getParentDirectory()
         : lastOpenFolder.isDirectory() ? lastOpenFolder
                                        : platform::homeFolder();
}

void FilesController::chooseAudioFiles (const juce::String& title, std::function<void (juce::StringArray)> onChosen)
{
    // The framework's own chooser: the desktop's choosers are not modal here.
    fileChooser = std::make_unique<juce::FileChooser> (title, openDialogFolder(), formatManager.getWildcardForAllFormats(),
                                                       false);

    // The dialog answers later, so the controller may be gone by then. The chooser itself is kept
    // in a member because it has to stay alive until it answers.
    juce::WeakReference<FilesController> weakThis (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [weakThis, onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                              {
                                  if (weakThis == nullptr)
                                      return;

                                  // A cancelled dialog yields no results, and onChosen still runs
                                  // with an empty list, so callers have to accept one.
                                  juce::StringArray paths;
                                  for (const auto& file : chooser.getResults())
                                      paths.add (file.getFullPathName());

                                  onChosen (paths);
                              });

    // The dialog's name box takes a typed or pasted path.
    TypedPathBox::attachToOpenDialogs();
}

void FilesController::chooseFileToOpen()
{
    // Capturing this directly works here because chooseAudioFiles checks its weak reference before
    // it calls back.
    chooseAudioFiles ("Open audio file", [this] (const juce::StringArray& chosen)
    {
        juce::StringArray paths;
        for (const auto& path : chosen)
            if (juce::File (path).existsAsFile())
                paths.add (path);

        // Paths that do not exist were dropped above, since the name box accepts typed text. If
        // none remain, the remembered folder stays as it was.
        if (! paths.isEmpty())
            lastOpenFolder = juce::File (paths[0]).getParentDirectory();

        openFilesInTurn (paths);
    });
}

void FilesController::openFilesInTurn (juce::StringArray paths)
{
    if (paths.isEmpty())
        return;

    // Opens the first path and leaves the rest to the continuation: for a, b and c, a is opened
    // and the next call gets b and c. Opens therefore never overlap, and a file that fails or is
    // cancelled does not stop the ones after it.
    const juce::File first (paths[0]);
    paths.remove (0);

    juce::WeakReference<FilesController> weakThis (this);
    openFile (first, [weakThis, paths]
    {
        if (weakThis != nullptr)
            weakThis->openFilesInTurn (paths);
    });
}

// Either condition is enough: a tiny FLAC file gets the window because of its extension, while a
// WAV file gets it only above progressWindowBytes.
bool FilesController::openNeedsProgressWindow (const juce::File& file)
{
    // Decoding these takes long for their size.
    return file.getSize() > progressWindowBytes
        || file.hasFileExtension ("mp3;mp2;mpa;flac;ogg;oga;opus;m4a;aac;mp4;m4b;3gp;3g2;wma");
}

/** What the open job hands to its completion. */
struct FilesController::OpenResults
{
    // Null unless the import succeeded; the job's own result is taken from this pointer.
    SampleStorePtr store;
    double rate = 0.0;
    int bits = 16;
    juce::String error;
    juce::String warning;
    std::vector<ExportCue> cues;
};

void FilesController::openFile (const juce::File& file, std::function<void()> continuation)
{
    // A session file is no audio: it opens as the session, as Open Session
    // opens it (a command line or a second start hands it on through here).
    if (file.hasFileExtension ("wavelot"))
    {
        links.openSession (file);
        if (continuation)
            continuation();
        return;
    }

    // A file that is already open is brought to the front and not read from disk again, so unsaved
    // changes in it are kept and there is no second entry for it.
    const auto alreadyOpen = openFiles.indexOfFile (file);
    if (alreadyOpen >= 0)
    {
        switchToFile (alreadyOpen);
        if (continuation)
            continuation();
        return;
    }

    services.shell.stopTransport();

    auto results = std::make_shared<OpenResults>();
    // The job receives only the file, the shared results and this pointer, not the controller,
    // which may be destroyed while it runs. The format manager has to last until the job ends.
    auto* formats = &formatManager;

    juce::WeakReference<FilesController> weakThis (this);
    services.tasks.run ("Opening " + file.getFileName(), openNeedsProgressWindow (file),
                  [file, results, formats] (const ProgressFunction& progress)
                  {
                      results->store = importAudioFile (file, *formats, 0.0, results->rate, results->bits,
                                                        results->error, progress, &results->warning);
                      // Cues are read only once the audio has been decoded, as they are of no use
                      // without it.
                      if (results->store != nullptr)
                          results->cues = readWavCues (file, *formats);

                      return results->store != nullptr;
                  },
                  [weakThis, file, results, continuation = std::move (continuation)] (bool ok, bool cancelled)
                  {
                      // When the controller has gone, the continuation is dropped too, so a caller
                      // cannot count on it for its own cleanup.
                      if (weakThis == nullptr)
                          return;

                      // The document is put in place before the continuation runs, so the next
                      // file in a chain finds this one already live.
                      weakThis->openFileDone (file, results, ok, cancelled);

                      if (continuation)
                          continuation();
                  });
}

void FilesController::openFileDone (const juce::File& file, const std::shared_ptr<OpenResults>& results,
                                    bool ok, bool cancelled)
{
    // Both outcomes are logged, but a cancelled open shows no warning because the user asked for
    // it.
    if (! ok)
    {
        juce::Logger::writeToLog ("Open " + juce::String (cancelled ? "cancelled: " : "failed: ") + file.getFullPathName()
                                  + (cancelled ? juce::String() : ": " + results->error));
        if (! cancelled)
            services.status.showWarning ("Open failed", file.getFileName() + ": " + results->error);

        // The completion callback still holds the shared results, so the pointer is cleared here
        // to avoid keeping a partly read store any longer than needed.
        results->store = nullptr;
        return;
    }

    newFile();
    // newFile returns early when the live document is empty and then leaves the player attached,
    // so it is detached here before the audio is loaded.
    services.edits.detachPlayer();
    auto& document = getDocument();
    document.loadStore (std::move (results->store), results->rate, results->bits, file, false);

    // A cue exactly at the end stays; one beyond it is dropped.
    std::vector<ExportCue> kept;

    for (const auto& cue : results->cues)
        if (cue.position <= document.getLength())
            kept.push_back (cue);

    document.setCues (std::move (kept));
    // Comes after the load and the cues, so that neither makes a freshly opened file look changed.
    document.markSaved();
    // Set here as well as in chooseFileToOpen, so files that are opened without the dialog also
    // move its starting folder.
    lastOpenFolder = file.getParentDirectory();

    const auto lengthText = formatTime (document.getLength(), document.getSampleRate());
    juce::Logger::writeToLog ("Opened " + file.getFullPathName() + ": " + rateText (document.getSampleRate()) + " Hz, "
                              + juce::String (document.getSourceBits()) + "-bit, " + juce::String (document.getNumChannels())
                              + " ch, " + lengthText);
    waveformView.logOnNextAudioPaint ("Waveform shown: " + file.getFileName());

    // Only now, with the document complete, is the player attached or the Edit View brought up.
    if (services.views.currentView() == EditorView::multitrack)
        services.shell.setView (EditorView::edit);
    else
        services.edits.attachPlayer();

    services.status.setStatus ("Opened " + file.getFileName() + "  (" + lengthText + ")");
    services.shell.updateTitle();
    fileList.refresh();

    // A file damaged part-way opens up to the damage; say so.
    if (results->warning.isNotEmpty())
    {
        // The open still counts as a success, so the warning comes last, after the title and the
        // list show the file.
        juce::Logger::writeToLog ("Open warning: " + file.getFullPathName() + ": " + results->warning);
        services.status.showWarning ("Open", file.getFileName() + ": " + results->warning);
    }
}

//==============================================================================
// What the save roads see of the files.

AudioDocument& FilesController::liveDocument()                              { return getDocument(); }
AudioDocument* FilesController::findDocument (const juce::String& id)       { return openFiles.findDocument (id); }
int FilesController::numOpenFileEntries()                                   { return openFiles.getNumEntries(); }

AudioDocument& FilesController::documentAt (int index)
{
    // The index must belong to an existing entry, as the result is a reference and cannot express
    // a missing document. The assertion reports a bad index in debug builds only.
    auto* document = openFiles.documentAt (index);
    jassert (document != nullptr);
    return *document;
}

void FilesController::showSavedState()                                      { links.showSavedState(); }
bool FilesController::isEffectDialogOpen()                                  { return links.isEffectDialogOpen(); }
void FilesController::syncClipsFromEdits (const juce::File& savedFile)      { links.syncClipsFromSave (savedFile); }

void FilesController::askToSaveSession (SaveFlow::Continuation continuation)
{
    links.askToSaveSession (std::move (continuation));
}

SaveFlow& FilesController::saving()
{
    // Built on first use and then kept, so every save, export and prompt goes through the same
    // flow.
    if (saveFlow == nullptr)
    {
        SaveFlow::Host& asHost = *this;
        // Created before the flow, which is handed a reference to it. It is given the same chooser
        // member that chooseAudioFiles fills, so the open and save dialogs share one slot.
        saveUi = std::make_unique<JuceSaveUi> (services.window, services.alerts, fileChooser, ! services.headless);
        saveFlow = std::make_unique<SaveFlow> (asHost, services.shell, services.status, services.tasks, *saveUi);
    }
    return *saveFlow;
}

SaveUi& FilesController::getSaveUi()
{
    // Called for its side effect: the interface object does not exist until the flow has been
    // built.
    saving();
    return *saveUi;
}

void FilesController::save (SaveFlow::SavedContinuation continuation)
{
    // The menu commands pass an empty continuation, because nothing waits for their result.
    saving().save (std::move (continuation));
}

void FilesController::saveAs (bool selectionOnly, SaveFlow::SavedContinuation continuation)
{
    saving().saveAs (selectionOnly, std::move (continuation));
}

void FilesController::chooseExportTarget (const juce::String& title, const juce::String& message,
                                          const juce::File& defaultFile, ExportTarget target, double sourceRate,
                                          int sourceChannels, juce::int64 length,
                                          std::function<void (const juce::File&, const ExportFormat&)> onChosen,
                                          std::function<void()> onCancel)
{
    saving().chooseExportTarget (title, message, defaultFile, target, sourceRate, sourceChannels, length,
                                 std::move (onChosen), std::move (onCancel));
}

void FilesController::askToSaveFile (std::function<void()> continuation)
{
    // The answer may come after another file has become current, so a continuation should hold on
    // to a document id and not an index, as the one in closeFileAt does.
    saving().askToSaveFile (std::move (continuation));
}

void FilesController::askToSaveEach (int startIndex, std::function<void()> continuation)
{
    saving().askToSaveEach (startIndex, std::move (continuation));
}

void FilesController::askToSaveAll (std::function<void()> continuation)
{
    saving().askToSaveAll (std::move (continuation));
}
