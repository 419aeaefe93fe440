#pragma once

#include "editor/CommandRegistry.h"
#include "app/CommandTable.h"
#include "editor/EditorServices.h"
#include "app/FileList.h"
#include "app/FilesHost.h"
#include "app/SaveFlow.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

class OpenFiles;
class SaveUi;
class WaveformView;

/** The open files and saving: the list of open files and the road from an
    audio file on disk to an open document, the choosers, and Save, Save As,
    Save Selection As and the "Save changes?" prompts (the save roads,
    SaveFlow, with their questions, made on first use). The main component
    owns one, keeps the list (OpenFiles) whose live document the views show,
    and lays out the file list this controller fills and answers. It adds
    the Open and Save commands' actions. Message thread only.
*/
class FilesController : public FilesHost,
                        private SaveFlow::Host
{
public:
    /** What the files need of the other features, which are made after them. */
    struct Links
    {
        /** Closes an open plug-in effect as Cancel (before a file changes). */
        std::function<void()> closePluginEffect;

        /** True while the effects' parameter dialog or the Graphic Equalizer is open. */
        std::function<bool()> isEffectDialogOpen;

        /** Brings the clips taken from a file just saved up to date. */
        std::function<void (const juce::File& savedFile)> syncClipsFromSave;

        /** The "Save session?" prompt before the files are given up. */
        std::function<void (SaveFlow::Continuation)> askToSaveSession;

        /** Opens a session file as Open Session does (a ".wavelot" given to openFile). */
        std::function<void (const juce::File&)> openSession;

        /** Shows the modified mark after a save: the title, the file list and the transport panel. */
        std::function<void()> showSavedState;
    };

    FilesController (EditorServices& services, OpenFiles& openFiles, FileList& fileList, WaveformView& waveformView,
                     juce::AudioFormatManager& formats);

    /** Registers this feature's commands: rows, state rules and the
        actions that run on the target (none for a null target). */
    static void registerCommands (CommandRegistry& registry, FilesController* target);

    void setLinks (Links links);

    //==========================================================================
    // Open files (FilesHost)

    AudioDocument& getDocument() noexcept override;
    const OpenFiles& getOpenFiles() const noexcept override        { return openFiles; }
    void switchToFile (int index) override;
    void newFile() override;
    void refreshFileList() override;

    /** Asks about saving the file of the entry, then closes that file (the
        one asked about, wherever the list moved it by then). */
    void closeFileAt (int index);
    void closeCurrentFile();

    /** Closes the open file with this id (AudioDocument::getId) without a
        question; nothing when no open file has it. */
    void closeDocument (const juce::String& documentId);

    /** True while a save road's question is up. */
    bool isAsking() const noexcept              { return saveFlow != nullptr && saveFlow->isAsking(); }

    /** True while one of the save roads' saves is being written. */
    bool isSaving() const noexcept              { return saveFlow != nullptr && saveFlow->isWriting(); }
    int openFileCount() const;
    int currentFileIndex() override;
    FileList::Row fileListRow (int index) const;

    //==========================================================================
    // Opening audio files

    void chooseFileToOpen();

    /** Asks for one or more audio files in the framework's own chooser,
        starting in openDialogFolder(). onChosen gets the chosen paths (none
        when the chooser was cancelled); it is not called once this
        controller has gone. */
    void chooseAudioFiles (const juce::String& title, std::function<void (juce::StringArray)> onChosen) override;

    /** Where the Open dialog starts: the folder of the file on screen, else
        the folder last opened from, else the home folder. */
    juce::File openDialogFolder() const;

    /** Opens one file, or switches to it when it is already open; the
        continuation runs once the open has finished, whatever its outcome.
        A session file (".wavelot") opens as the session instead (Links::
        openSession); the continuation then runs at once. */
    void openFile (const juce::File& file, std::function<void()> continuation) override;

    /** Opens the paths one after another, each from the continuation of the
        one before. */
    void openFilesInTurn (juce::StringArray paths);

    /** The file size above which opening shows a progress window. */
    static constexpr juce::int64 progressWindowBytes = 41943040;

    /** Whether opening this file shows a progress window: large files and
        the compressed formats, which take long to decode for their size. */
    static bool openNeedsProgressWindow (const juce::File& file);

    //==========================================================================
    // Saving and the "Save changes?" prompts

    void save (SaveFlow::SavedContinuation continuation);
    void saveAs (bool selectionOnly, SaveFlow::SavedContinuation continuation);
    void chooseExportTarget (const juce::String& title, const juce::String& message, const juce::File& defaultFile,
                             ExportTarget target, double sourceRate, int sourceChannels, juce::int64 length,
                             std::function<void (const juce::File&, const ExportFormat&)> onChosen,
                             std::function<void()> onCancel) override;
    void askToSaveFile (std::function<void()> continuation);
    void askToSaveEach (int startIndex, std::function<void()> continuation);
    void askToSaveAll (std::function<void()> continuation);

    /** The save roads with their questions and the export memory
        (lastExportFormat, lastSaveFolder); made on first use. */
    SaveFlow& saving();

    /** The save roads' question boxes (the session commands ask through them too). */
    SaveUi& getSaveUi();

private:
    struct OpenResults;

    void openFileDone (const juce::File& file, const std::shared_ptr<OpenResults>& results, bool ok, bool cancelled);

    // SaveFlow::Host
    AudioDocument& liveDocument() override;
    AudioDocument* findDocument (const juce::String& id) override;
    int numOpenFileEntries() override;
    AudioDocument& documentAt (int index) override;
    void showSavedState() override;
    bool isEffectDialogOpen() override;
    void syncClipsFromEdits (const juce::File& savedFile) override;
    void askToSaveSession (SaveFlow::Continuation continuation) override;

    EditorServices& services;
    OpenFiles& openFiles;
    FileList& fileList;
    WaveformView& waveformView;
    juce::AudioFormatManager& formatManager;
    Links links;

    std::unique_ptr<juce::FileChooser> fileChooser;

    /** The folder of the last file opened or chosen; where the Open dialog
        starts when the file on screen has no folder of its own. */
    juce::File lastOpenFolder;

    std::unique_ptr<SaveUi> saveUi;
    std::unique_ptr<SaveFlow> saveFlow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FilesController)
    JUCE_DECLARE_NON_COPYABLE (FilesController)
};
