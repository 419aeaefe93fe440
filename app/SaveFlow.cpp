/*
 * Carries a save from the request to the written file, and asks about unsaved changes before files
 * close. A save in place goes straight to saveDocumentTo; Save As first passes through
 * chooseExportTarget, showChooser and confirmTarget, and both end in saveFinished. The steps are
 * callbacks that may run much later, so they carry a document's id rather than a reference, and a
 * weak reference to this object. openQuestions, optionsDialogOpen and savesUnderway record what is
 * pending, so each raise needs its matching drop. The askToSave methods build on the same path and
 * go on only after a successful save, a "don't save" answer, or when there is nothing to save.
 */
#include "app/SaveFlow.h"

#include "app/OpenFiles.h"

namespace
{
// Lets callers pass an empty continuation: calling an empty std::function would throw.
void tell (const SaveFlow::SavedContinuation& saved, bool ok)
{
    if (saved)
        saved (ok);
}
} // namespace

SaveFlow::SaveFlow (Host& h, EditorShell& sh, StatusLine& st, TaskRunner& t, SaveUi& u)
    : host (h), shell (sh), status (st), tasks (t), ui (u)
{
}

SaveFlow::~SaveFlow() = default;

//==============================================================================
void SaveFlow::save (SavedContinuation saved)
{
    saveDocument (host.liveDocument(), std::move (saved));
}

void SaveFlow::saveAs (bool selectionOnly, SavedContinuation saved)
{
    saveDocumentAs (host.liveDocument(), selectionOnly, std::move (saved));
}

void SaveFlow::saveDocument (AudioDocument& document, SavedContinuation saved)
{
    if (! document.isLoaded())
    {
        tell (saved, false);
        return;
    }

    // inPlaceSaveFormat decides whether the document's own file can be written again and fills in
    // the format. When it can't, the save turns into a Save As of the whole document, with the
    // same continuation.
    ExportFormat format;
    if (! inPlaceSaveFormat (document.getFile(), document.getSourceBits(), format))
    {
        saveDocumentAs (document, false, std::move (saved));
        return;
    }

    // The tags are read before the job starts, because the save writes to the very file that holds
    // them.
    format.tags = readWavInfoTags (document.getFile());
    saveDocumentTo (document.getId(), document.getFile(), format, false, std::move (saved));
}

void SaveFlow::saveDocumentAs (AudioDocument& document, bool selectionOnly, SavedContinuation saved)
{
    // A selection whose end is not after its start has no audio to write, so it is answered as a
    // failed save before any dialog opens.
    if (! document.isLoaded() || (selectionOnly && document.getSelectionEnd() <= document.getSelectionStart()))
    {
        tell (saved, false);
        return;
    }

    const auto defaultFile = defaultSaveFolder (document)
                                 .getChildFile (defaultSaveName (document, selectionOnly, juce::Time::getCurrentTime()));
    const auto length = selectionOnly ? document.getSelectionEnd() - document.getSelectionStart() : document.getLength();
    // The id outlives the dialogs where a reference might not: by the time a target is chosen, the
    // live document can hold another file.
    const auto documentId = document.getId();

    juce::WeakReference<SaveFlow> self (this);

    auto onChosen = [self, selectionOnly, saved, documentId] (const juce::File& file, const ExportFormat& format)
    {
        if (self == nullptr)
            return;

        // Wraps the caller's continuation so that the document takes its new file and bit depth
        // before the caller hears of the save. A caller that closes the file next thus finds it
        // already renamed.
        self->saveDocumentTo (documentId, file, format, selectionOnly, [self, selectionOnly, saved, documentId, file, format] (bool ok)
        {
            if (self == nullptr)
                return;

            // The document now is the file it was saved as, unless only part
            // of it, or a converted copy, went there.
            auto* doc = self->host.findDocument (documentId);
            if (ok && ! selectionOnly && doc != nullptr && ! format.needsConversion (doc->getSampleRate(), doc->getNumChannels()))
            {
                doc->setFile (file);
                doc->setSourceBits (format.bits);
            }

            // saveFinished has shown the saved state once already, but before setFile above; this
            // second call lets the display pick up the new file.
            self->host.showSavedState();
            tell (saved, ok);
        });
    };

    chooseExportTarget (selectionOnly ? "Save Selection As" : "Save As",
                        selectionOnly ? "Save the selected audio as:" : "Save the file as:",
                        defaultFile, ExportTarget::file, document.getSampleRate(), document.getNumChannels(), length,
                        std::move (onChosen),
                        [saved] { tell (saved, false); });
}

// Runs the options dialog and then the file chooser, ending in onChosen with the file and format
// or in onCancel. Both are lost if this object goes while the options dialog is up. The source
// rate and channels are passed in, while the starting format comes from the last export or the
// live document.
void SaveFlow::chooseExportTarget (const juce::String& title, const juce::String& message, const juce::File& defaultFile,
                                   ExportTarget target, double sourceRate, int sourceChannels, juce::int64 length,
                                   std::function<void (const juce::File&, const ExportFormat&)> onChosen,
                                   std::function<void()> onCancel)
{
    auto cancel = [onCancel]
    {
        if (onCancel)
            onCancel();
    };

    // One such dialog at a time: a save prompt that comes up while the user
    // is in one (a quit request, say) gives up quietly.
    if (optionsDialogOpen || host.isEffectDialogOpen())
    {
        cancel();
        return;
    }

    auto& document = host.liveDocument();

    SaveUi::OptionsRequest request;
    request.title = title;
    request.message = message;
    request.startFormat = startingExportFormat (hasLastExportFormat, lastExportFormat, document.getFile(), document.getSourceBits());
    request.sourceRate = sourceRate;
    request.sourceChannels = sourceChannels;
    request.length = length;
    request.chooseButtonText = chooseButtonText (target);

    juce::WeakReference<SaveFlow> self (this);
    // Set before the call, so a callback that runs inside it finds the flag up and its reset is
    // not overwritten afterwards.
    optionsDialogOpen = true;

    const bool shown = ui.chooseExportOptions (request, [self, title, defaultFile, target, onChosen, cancel, sourceRate,
                                                         sourceChannels] (bool chosen, const ExportFormat& format)
    {
        if (self == nullptr)
            return;

        // Dropped before anything else runs, so that what follows the cancel or the choice can
        // open an options dialog again.
        self->optionsDialogOpen = false;

        if (! chosen)
        {
            cancel();
            return;
        }

        // Remembered as soon as the options are accepted, so the next dialog can start from them
        // even if the chooser is then cancelled.
        self->lastExportFormat = formatToRemember (format, sourceRate, sourceChannels);
        self->hasLastExportFormat = true;

        // The chooser comes up once the dialog has gone.
        ++self->openQuestions;
        // The count raised above covers the gap between the dialog closing and this message
        // arriving, when no window is up but the save is still being asked about. The message
        // drops it just before showChooser raises its own.
        juce::MessageManager::callAsync ([self, title, defaultFile, target, format, onChosen, cancel]
        {
            if (self == nullptr)
                return;
            --self->openQuestions;
            self->showChooser (title, defaultFile, target, format, onChosen, cancel);
        });
    });

    // A dialog that never came up is treated as cancelled here, since its callback is not expected
    // to answer.
    if (! shown)
    {
        optionsDialogOpen = false;
        cancel();
    }
}

void SaveFlow::showChooser (const juce::String& title, const juce::File& defaultFile, ExportTarget target,
                            const ExportFormat& format,
                            std::function<void (const juce::File&, const ExportFormat&)> onChosen,
                            std::function<void()> onCancel)
{
    juce::WeakReference<SaveFlow> self (this);
    ++openQuestions;

    ui.chooseSaveFile (title, initialChooserFile (defaultFile, lastSaveFolder, format), "*." + format.extension,
                       [self, title, target, format, onChosen, onCancel] (const juce::File& chosen)
    {
        if (self != nullptr)
            --self->openQuestions;

        // An empty File is how the chooser reports a cancel.
        if (chosen == juce::File())
        {
            if (onCancel)
                onCancel();
            return;
        }

        // The path to write can differ from the one picked, since it is made to fit the format.
        // The later questions compare the two.
        const auto written = exportTargetFor (chosen, format);
        auto accept = [written, format, onChosen]
        {
            if (onChosen)
                onChosen (written, format);
        };

        if (self == nullptr)
        {
            accept();
            return;
        }

        // Kept for every kind of target and before the confirmations, so the next chooser can open
        // in this folder even if the user then declines.
        self->lastSaveFolder = written.getParentDirectory();

        // A name that only picks a folder, or starts the names of files of
        // their own, is never written under: nothing to tell or ask about it.
        if (target != ExportTarget::file)
        {
            accept();
            return;
        }

        self->confirmTarget (title, chosen, written, std::move (accept), onCancel);
    });
}

// Asks up to three questions about the target. The steps are built last to first, as each captures
// the one after it, but they run as changed name, replace, then open elsewhere. A refusal at one
// of them calls onCancel and skips the rest.
void SaveFlow::confirmTarget (const juce::String& title, const juce::File& chosen, const juce::File& target,
                              std::function<void()> accept, std::function<void()> onCancel)
{
    juce::WeakReference<SaveFlow> self (this);

    // A file that is open as another document is not written over without a
    // word: that document would go on claiming a file that no longer holds
    // its audio.
    auto askIfOpen = [self, target, accept, onCancel]
    {
        if (self == nullptr || ! self->isOpenAsAnotherDocument (target))
            accept();
        else
            self->ui.confirmReplaceOpenFile (target, self->goOnOrCancel (accept, onCancel));
    };

    // The chooser asked about the name as typed; a corrected name that is
    // taken by another file needs its own answer.
    auto askToReplace = [self, chosen, target, askIfOpen, onCancel]
    {
        // If "mix" was typed and the target became "mix.wav", the chooser asked only about "mix",
        // so an existing "mix.wav" is asked about here. With an unchanged path the question would
        // come twice.
        if (target == chosen || ! target.exists() || self == nullptr)
            askIfOpen();
        else
            self->ui.confirmReplace (target, self->goOnOrCancel (askIfOpen, onCancel));
    };

    // A name typed for another kind of file than the one written is not
    // changed in silence, and the user may go back before anything is written.
    const auto note = changedTypeNote (chosen, target);
    if (note.isEmpty())
        askToReplace();
    else
        ui.confirmChangedName (title, note, goOnOrCancel (askToReplace, onCancel));
}

// Makes the answer handler for a yes or no question. The count goes up when the handler is made,
// not when the question shows, so make it only as the question is asked, and have it called
// exactly once. The chosen step runs even if this object has gone meanwhile.
std::function<void (bool)> SaveFlow::goOnOrCancel (std::function<void()> goOn, std::function<void()> onCancel)
{
    juce::WeakReference<SaveFlow> self (this);
    ++openQuestions;

    return [self, goOn, onCancel] (bool answer)
    {
        if (self != nullptr)
            --self->openQuestions;

        if (answer)
            goOn();
        else if (onCancel)
            onCancel();
    };
}

// The common end of both save paths: finds the document, packs what is to be written into a job
// and hands it to the task runner. The continuation travels in the job and is called by
// saveFinished, or here with false when the document is no longer open.
void SaveFlow::saveDocumentTo (const juce::String& documentId, const juce::File& file, const ExportFormat& format,
                               bool selectionOnly, SavedContinuation saved)
{
    // The answers that lead here came after a wait: the document asked
    // about is found again, never taken as whichever is current now.
    auto* document = host.findDocument (documentId);
    if (document == nullptr)
    {
        tellNotSaved ("The file was closed before " + file.getFileName() + " was written: nothing was saved.");
        tell (saved, false);
        return;
    }

    shell.stopTransport();

    // Shared by the writing and the finishing callback, so the job lives until both are done. The
    // writing callback captures the job alone, not this object or the document.
    auto job = std::make_shared<SaveJob> (makeSaveJob (*document, file, format, selectionOnly));
    job->continuation = std::move (saved);

    status.setStatus ("Saving " + file.getFileName() + "...");

    juce::WeakReference<SaveFlow> self (this);
    // Raised before the task starts, so a task that finished at once would still find the count to
    // drop.
    ++savesUnderway;
    tasks.run ("Saving " + file.getFileName(), job->wantsProgressWindow(),
               [job] (const ProgressFunction& progress) { return job->write (progress); },
               [self, job] (bool ok, bool cancelled)
               {
                   // Without this object there is no host or status line to report to, and the
                   // continuation is not called.
                   if (self == nullptr)
                       return;
                   --self->savesUnderway;
                   self->saveFinished (*job, ok, cancelled);
               });
}

void SaveFlow::tellNotSaved (const juce::String& text)
{
    status.setStatus (text);
    juce::Logger::writeToLog ("Save dropped: " + text);
}

// Settles the documents first, then the status and log, and calls the continuation last, since
// that may rename or close the document or move on to the next question.
void SaveFlow::saveFinished (const SaveJob& job, bool ok, bool cancelled)
{
    if (ok)
    {
        // A 48000 Hz document written at 44100 Hz is a converted copy: the file does not hold the
        // document's own audio, so the document is not marked as saved.
        const bool converted = job.format.needsConversion (job.rate, job.channels);
        auto* document = host.findDocument (job.documentId);

        // Only the audio that was written counts as saved: the document it
        // came from, live or not, still holding the layout the job wrote.
        if (! job.selectionOnly && ! converted && document != nullptr && document->getLayout() == job.layout)
        {
            // If the layout changed while the job was being written, this is skipped and the
            // document keeps its unsaved changes.
            document->markSaved();
            host.syncClipsFromEdits (job.target);
        }

        // The file now holds the job's audio: only the document saved as a
        // whole, at its own rate and channels, may go on claiming it.
        const auto released = releaseFile (job.target, job.selectionOnly || converted ? juce::String() : job.documentId);
        const auto note = releasedFileNote (job.target, released);

        // Read after the write, so the status and the log give the size of the finished file.
        const auto size = job.target.getSize();
        status.setStatus (savedStatusText (job, size) + note);
        juce::Logger::writeToLog (savedLogText (job, size) + note);
        host.showSavedState();
        tell (job.continuation, true);
        return;
    }

    status.setStatus (cancelled ? "Save cancelled" : "Save failed");
    juce::Logger::writeToLog (failedLogText (job, cancelled));

    // A cancel was the user's own choice and gets no warning box. The job's error text is read
    // only for a real failure.
    if (! cancelled)
        ui.showWarning ("Save failed", job.target.getFileName() + ": " + *job.error);

    tell (job.continuation, false);
}

// The current entry's state is in the live document, so its index must lead there. The result is a
// reference, so the index has to be within the list.
AudioDocument& SaveFlow::documentOfEntry (int index)
{
    return index == host.currentFileIndex() ? host.liveDocument() : host.documentAt (index);
}

// The current entry is passed over, so saving the current document onto its own file raises no
// question.
bool SaveFlow::isOpenAsAnotherDocument (const juce::File& file)
{
    for (int index = 0; index < host.numOpenFileEntries(); ++index)
        if (index != host.currentFileIndex() && OpenFiles::claims (documentOfEntry (index), file))
            return true;

    return false;
}

// Makes documents other than the kept one give up their claim to the file, under a name marking
// the earlier version. Returns how many did: with two claiming it and one of them kept, the result
// is 1.
int SaveFlow::releaseFile (const juce::File& file, const juce::String& keptId)
{
    int released = 0;
    for (int index = 0; index < host.numOpenFileEntries(); ++index)
    {
        auto& document = documentOfEntry (index);
        if (document.getId() != keptId && OpenFiles::claims (document, file))
        {
            document.releaseFile (earlierVersionName (file));
            ++released;
        }
    }
    return released;
}

//==============================================================================
void SaveFlow::askToSaveFile (Continuation continuation)
{
    // A running recording is stopped first, so the check for unsaved changes below sees the
    // document after the stop.
    if (shell.isRecording())
        shell.stopTransport();

    auto& document = host.liveDocument();
    if (! document.isLoaded() || ! document.isModified())
    {
        if (continuation)
            continuation();
        return;
    }

    juce::WeakReference<SaveFlow> self (this);
    ++openQuestions;
    const auto name = documentDisplayName (document);
    ui.askSaveChanges ("Save changes to " + name + " before closing it?",
                       [self, continuation, name, documentId = document.getId()] (SaveUi::Answer answer)
    {
        if (self == nullptr)
            return;

        --self->openQuestions;

        switch (answer)
        {
            case SaveUi::Answer::save:
            {
                // Save writes the file the question named, whichever is current now.
                auto* asked = self->host.findDocument (documentId);
                if (asked == nullptr)
                {
                    // Leaving without calling the continuation ends the whole chain, so a close
                    // that waited on this answer does not go ahead.
                    self->tellNotSaved (name + " was closed before the question was answered: nothing was saved.");
                    break;
                }

                // Going on depends on the write itself: a failed or cancelled save, including a
                // cancelled Save As, stops the chain just as Cancel does.
                self->saveDocument (*asked, [continuation] (bool saved)
                {
                    if (saved && continuation)
                        continuation();
                });
                break;
            }

            case SaveUi::Answer::dontSave:
                // The document is left marked as modified, so a caller walking the list has to
                // move past it itself.
                if (continuation)
                    continuation();
                break;

            case SaveUi::Answer::cancel:
                break;
        }
    });
}

// Finds the next modified file from startIndex, asks about it and returns. The answer's
// continuation calls this method again for the rest, so one question is up at a time; the final
// continuation runs once no modified file is left.
void SaveFlow::askToSaveEach (int startIndex, Continuation continuation)
{
    for (int index = std::max (0, startIndex); index < host.numOpenFileEntries(); ++index)
    {
        auto& document = documentOfEntry (index);
        if (! document.isLoaded() || ! document.isModified())
            continue;

        const auto documentId = document.getId();
        // askToSaveFile asks about the live document, so the file must be made current first,
        // which also puts it before the user.
        host.switchToFile (index);
        if (host.currentFileIndex() != index)
            return; // refused (a recording runs): the chain ends here

        // The chain goes on after the file asked about, wherever the list
        // moved it meanwhile.
        juce::WeakReference<SaveFlow> self (this);
        askToSaveFile ([self, index, continuation, documentId]
        {
            if (self == nullptr)
                return;

            // If entry 2 was asked about and entry 0 closed meanwhile, the document is now at 1
            // and the search goes on at 2, not 3. Starting after it also keeps a file answered
            // with "don't save" from being asked about again.
            int next = index + 1;
            for (int i = 0; i < self->host.numOpenFileEntries(); ++i)
                if (self->documentOfEntry (i).getId() == documentId)
                    next = i + 1;

            self->askToSaveEach (next, continuation);
        });
        return;
    }

    if (continuation)
        continuation();
}

void SaveFlow::askToSaveAll (Continuation continuation)
{
    // A second request while a question is open is dropped along with its continuation, so two
    // chains never run side by side.
    if (isAsking())
        return;

    if (shell.isRecording())
        shell.stopTransport();

    juce::WeakReference<SaveFlow> self (this);
    // The session's question comes after those of the files, and is not reached if one of them is
    // cancelled or its save fails.
    askToSaveEach (0, [self, continuation]
    {
        if (self != nullptr)
            self->host.askToSaveSession (continuation);
    });
}
