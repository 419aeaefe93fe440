#pragma once

#include "app/SaveRules.h"
#include "app/SaveUi.h"
#include "editor/EditorShell.h"
#include "editor/StatusLine.h"
#include "editor/TaskRunner.h"

#include <juce_events/juce_events.h>

#include <functional>

/** Save, Save As, Save Selection As, the export target dialog shared with
    the batch commands, and the "Save changes?" prompts that closing a file
    or quitting walks through.

    Nothing here ever waits for the user: an operation that may ask takes a
    continuation, puts its question up through the SaveUi and returns. The
    continuation runs later on the message thread when the operation may go
    on (the file was saved, or the user chose Don't Save) and is dropped on
    Cancel, a dismissed box or a failed save, which ends the whole chain: a
    quit or a close then simply does not happen.

    A question belongs to the document it was asked about, held by its id:
    whatever file is current when the answer comes, the answer saves that
    document, and a save marks only the document it wrote. A document that
    was closed meanwhile is said to be gone and nothing is written.

    The owner (the files feature) gives access to its open files through
    Host, which also shows a file's saved state; the transport, the status
    line and the runner of the save jobs are the editor's own. Answers that
    arrive after the SaveFlow is gone are ignored. Message thread only.
*/
class SaveFlow
{
public:
    using SavedContinuation = std::function<void (bool saved)>;
    using Continuation = std::function<void()>;

    /** What the save roads need of the open files and the features around them. */
    class Host
    {
    public:
        virtual ~Host() = default;

        /** The live document (the current open file). */
        virtual AudioDocument& liveDocument() = 0;

        /** The open document with this id (AudioDocument::getId), live or
            parked in the list; nullptr once it was closed or loaded again. */
        virtual AudioDocument* findDocument (const juce::String& id) = 0;

        /** The entries of the open-files list; the one at currentFileIndex is
            the live document. */
        virtual int numOpenFileEntries() = 0;
        virtual int currentFileIndex() = 0;
        virtual AudioDocument& documentAt (int index) = 0;

        /** Makes an entry the live file; may refuse (while recording). */
        virtual void switchToFile (int index) = 0;

        /** Shows a file's modified mark after a save: in the title and
            wherever else the open files show it. */
        virtual void showSavedState() = 0;

        /** True while an effect's parameter dialog is open. */
        virtual bool isEffectDialogOpen() = 0;

        /** Brings multitrack clips made from a file that was just saved up to date. */
        virtual void syncClipsFromEdits (const juce::File& savedFile) = 0;

        /** Runs the continuation when the multitrack session may be given up. */
        virtual void askToSaveSession (Continuation continuation) = 0;
    };

    SaveFlow (Host& host, EditorShell& shell, StatusLine& status, TaskRunner& tasks, SaveUi& ui);
    ~SaveFlow();

    //==========================================================================
    /** Save: a WAV or FLAC file in place in its own kind, anything else
        through Save As. saved gets false at once when there is no audio. */
    void save (SavedContinuation saved);

    /** Save As (the whole document) or Save Selection As: the options
        dialog, the chooser, then the save. */
    void saveAs (bool selectionOnly, SavedContinuation saved);

    /** The options dialog followed by the save chooser, shared with Batch
        Process and Export Between Cues; target tells what the name picked
        in the chooser stands for, which the options' button names. Exactly
        one of onChosen and onCancel is called (either may be empty), or
        neither when the program closes meanwhile.
        When the name picked is the file written, a name for another kind of
        file than the format's is told about (and may be given up) before
        onChosen, so before anything is written; a name whose extension was
        corrected to the format's and that then names an existing file goes
        on only once the user agreed to replace that file. */
    void chooseExportTarget (const juce::String& title, const juce::String& message, const juce::File& defaultFile,
                             ExportTarget target, double sourceRate, int sourceChannels, juce::int64 length,
                             std::function<void (const juce::File&, const ExportFormat&)> onChosen,
                             std::function<void()> onCancel);

    /** Writes the open document with this id (or its selection) as a job;
        saved gets the outcome, false at once when the document went. */
    void saveDocumentTo (const juce::String& documentId, const juce::File& file, const ExportFormat& format,
                         bool selectionOnly, SavedContinuation saved);

    /** The completion of a save job: status line, log, the document's
        modified mark, the alert on failure, then the job's continuation.
        Every open document that claimed the file written, but the one the
        file now is, stops claiming it (it keeps its audio untitled), so that
        opening the file again reaches only a document that holds what the
        file holds. */
    void saveFinished (const SaveJob& job, bool ok, bool cancelled);

    //==========================================================================
    /** Runs the continuation when the live file may be given up: at once
        when it has no unsaved changes, else after "Save changes?" answered
        Don't Save, or Save and the save succeeded. The answer acts on the
        file that was live when it was asked, wherever it is by then. */
    void askToSaveFile (Continuation continuation);

    /** Asks about every changed file from startIndex on, each made the live
        file before its prompt, then runs the continuation. */
    void askToSaveEach (int startIndex, Continuation continuation);

    /** The quit chain: stops a recording, asks about every changed file, then
        about the session, then runs the continuation. A second request while
        a question of this flow is still up is ignored: the chain already
        under way goes on, and a second prompt never joins the first. */
    void askToSaveAll (Continuation continuation);

    /** True while one of this flow's questions waits for the user. */
    bool isAsking() const noexcept { return optionsDialogOpen || openQuestions > 0; }

    /** True while a save this flow started is being written. */
    bool isWriting() const noexcept { return savesUnderway > 0; }

    //==========================================================================
    /** The format and folder last confirmed, for the rest of the run. */
    ExportFormat lastExportFormat;
    bool hasLastExportFormat = false;
    juce::File lastSaveFolder;

    /** True while the export options dialog is up. */
    bool isOptionsDialogOpen() const noexcept { return optionsDialogOpen; }

private:
    /** Save and Save As of one document, the live one when asked. */
    void saveDocument (AudioDocument& document, SavedContinuation saved);
    void saveDocumentAs (AudioDocument& document, bool selectionOnly, SavedContinuation saved);

    /** Says on the status line and in the log why nothing was written. */
    void tellNotSaved (const juce::String& text);

    void showChooser (const juce::String& title, const juce::File& defaultFile, ExportTarget target,
                      const ExportFormat& format, std::function<void (const juce::File&, const ExportFormat&)> onChosen,
                      std::function<void()> onCancel);

    /** The questions between the chooser and the writing, for a name picked
        as the file written: the note on a changed kind, the replace
        question for a corrected name that is taken, then the question for a
        file that is open as another document. accept goes on; onCancel (may
        be empty) gives up. */
    void confirmTarget (const juce::String& title, const juce::File& chosen, const juce::File& target,
                        std::function<void()> accept, std::function<void()> onCancel);

    /** The answer to a question that goes on or gives up (onCancel may be
        empty); the question counts as open until it is answered. */
    std::function<void (bool)> goOnOrCancel (std::function<void()> goOn, std::function<void()> onCancel);

    /** The document of an entry of the open-files list. */
    AudioDocument& documentOfEntry (int index);

    /** True when an open file other than the live one claims the file. */
    bool isOpenAsAnotherDocument (const juce::File& file);

    /** Makes every open document that claims the file, but the one whose id
        is keptId, stop claiming it; returns how many did. */
    int releaseFile (const juce::File& file, const juce::String& keptId);

    Host& host;
    EditorShell& shell;
    StatusLine& status;
    TaskRunner& tasks;
    SaveUi& ui;
    bool optionsDialogOpen = false;
    int openQuestions = 0; // prompts, choosers and replace questions up, and a chooser about to come up
    int savesUnderway = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SaveFlow)
    JUCE_DECLARE_NON_COPYABLE (SaveFlow)
};
