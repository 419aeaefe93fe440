/*
 * Moves audio between the Edit View and the multitrack: it mixes the session down to a new file,
 * inserts open documents and audio files as clips, opens a clip's source for editing and brings
 * clips up to date with edits. Long work follows one pattern: data is gathered on the message
 * thread, a job renders it, and a completion puts the result into the session or a document. Job
 * and completion share their data through shared pointers, and completions reach the controller
 * through a weak reference, since it may be gone by then. A mix down first runs the clip update,
 * then continues from its callback.
 */
#include "app/ExchangeController.h"

#include "app/BackgroundTask.h"
#include "app/OpenFiles.h"
#include "ui/TimeRuler.h"
#include "editview/WaveformView.h"
#include "multitrack/MultitrackView.h"
#include "ui/CommandIds.h"
#include "multitrack/ClipDocument.h"
#include "multitrack/ClipSync.h"
#include "multitrack/DocumentInsert.h"
#include "multitrack/MixDown.h"

#include "document/TempFolder.h"

namespace
{
// A loaded document of length zero counts as having no audio.
bool holdsAudio (const AudioDocument& document)
{
    return document.isLoaded() && document.getLength() > 0;
}
} // namespace

void ExchangeController::registerCommands (CommandRegistry& registry, ExchangeController* target)
{
    using namespace CommandIds;
    using C = const CommandContext&;
    using X = ExchangeController&;

    // The id needs its `CommandIds::` prefix here: inside this class a plain `mixDown` would find
    // the member function before the name brought in by the using directive.
    registry.add ({ CommandIds::mixDown, "Mix Down to New File", "File", {}, [] (int, C c) { return c.clips; }, nullptr,
                    actionOn (target, [] (X x) { x.mixDownCommand (false); }) });
    registry.add ({ mixDownSelection, "Mix Down Selection to New File", "File", {},
                    [] (int, C c) { return c.clips && c.sessionSelection; }, nullptr,
                    actionOn (target, [] (X x) { x.mixDownCommand (true); }) });
    // Has no state rule, unlike its neighbours, as it needs neither clips nor an open file.
    registry.add ({ insertAudioFile, "Insert Audio File...", "Multitrack", {}, nullptr, nullptr,
                    actionOn (target, [] (X x) { x.chooseAudioToInsert(); }) });
    registry.add ({ insertIntoMultitrack, "Insert into Multitrack", "Multitrack",
                    { commandKey ('m', juce::ModifierKeys::ctrlModifier) }, [] (int, C c) { return c.audio; }, nullptr,
                    actionOn (target, [] (X x)
                    {
                        // Track and cursor are read when the command runs, so the clip goes where
                        // the session's cursor is at that moment. A selection in the document may
                        // be used here, which a dropped open file doesn't allow.
                        x.insertEditViewAudio (x.files.getDocument(), true, x.session.getSelectedTrack(),
                                               x.session.getCursor());
                    }) });
}

ExchangeController::ExchangeController (EditorServices& servicesToUse, FilesHost& filesToUse, Session& sessionToUse,
                                        MultitrackView& multitrackToUse, WaveformView& waveformToUse,
                                        juce::AudioFormatManager& formatsToUse,
                                        Session::PluginFactory pluginFactoryToUse)
    : services (servicesToUse), files (filesToUse), session (sessionToUse), multitrackView (multitrackToUse),
      waveformView (waveformToUse), formatManager (formatsToUse),
      pluginFactory (std::move (pluginFactoryToUse))
{
    // These callbacks hold a plain `this`, so the destructor has to clear them: the view isn't
    // owned here and can go on after the controller.
    multitrackView.onOpenClip = [this] (int clipId) { openClipInEditView (clipId); };

    multitrackView.onFilesDropped = [this] (const juce::StringArray& paths, int track, juce::int64 position)
    {
        insertAudioFiles (paths, track, position);
    };

    multitrackView.onOpenFileDropped = [this] (int fileIndex, int track, juce::int64 position)
    {
        insertOpenFile (fileIndex, track, position);
    };
}

ExchangeController::~ExchangeController()
{
    multitrackView.onOpenClip = nullptr;
    multitrackView.onFilesDropped = nullptr;
    multitrackView.onOpenFileDropped = nullptr;
}

//==============================================================================
// Mix down

void ExchangeController::mixDownCommand (bool selectionOnly)
{
    // The checks are made again here, apart from the menu's state rules, and before the clip
    // update, so a refused mix starts no job and leaves the transport alone.
    if (session.isEmpty())
        return;

    if (selectionOnly && session.getSelectionEnd() <= session.getSelectionStart())
        return;

    if (services.shell.refuseWhileRecording())
        return;

    juce::WeakReference<ExchangeController> safe (this);
    // The mix waits for the clips to catch up with the Edit View, otherwise it would render audio
    // from before the latest edits. With nothing to update, the callback runs at once, within this
    // call.
    syncClipsFromEdits ([safe, selectionOnly] {
        if (safe != nullptr)
            safe->mixDown (selectionOnly);
    });
}

void ExchangeController::mixDown (bool selectionOnly)
{
    services.shell.stopTransport();

    // Shared by the job, which fills in the result, and the completion, which takes it out; the
    // job data lives until both are done with it.
    auto job = std::make_shared<MixJob>();
    // The selection's own bounds, or the whole session from 0. A selection from 44100 to 132300 at
    // 44100 Hz gives a mix of 88200 samples, or two seconds.
    job->start = selectionOnly ? session.getSelectionStart() : 0;
    job->end = selectionOnly ? session.getSelectionEnd() : session.length();
    job->rate = session.getSampleRate();
    job->name = MixDown::mixName (session.getFile());
    // The session as it is now (later edits do not reach the mix), with
    // plug-in instances of the mix's own: playback and the plug-in windows
    // keep the track's, so nothing reaches an instance from two threads.
    juce::String problem;
    // A null plan means the mix can't have its own plug-in instances; `problem` then holds the
    // text for the warning, and no job is started.
    job->plan = MixDown::withOwnInserts (session, *session.getPlan(), pluginFactory, problem);
    if (job->plan == nullptr)
    {
        services.status.setStatus ("Mix down failed");
        services.status.showWarning ("Plugin", problem);
        return;
    }

    services.status.setStatus ("Mixing down...");

    juce::WeakReference<ExchangeController> safe (this);
    auto* sessionToMix = &session;

    // The render gets the session by plain pointer and doesn't touch the controller, so the
    // session has to stay alive until the render returns. Only the completion goes through the
    // weak reference.
    services.tasks.run ("Mixing down", true,
             [job, sessionToMix] (const ProgressFunction& progress) {
                 return MixDown::render (*sessionToMix, *job, progress);
             },
             [safe, job] (bool ok, bool cancelled) {
                 if (safe != nullptr)
                     safe->mixDownDone (*job, ok, cancelled);
             });
}

void ExchangeController::mixDownDone (MixJob& job, bool ok, bool cancelled)
{
    job.plan = nullptr; // let go of here, with the mix's plug-in instances, on the message thread

    // A job that reports success but has no result is treated as failed, so the code below can
    // rely on having a store.
    if (! ok || job.result == nullptr)
    {
        job.result = nullptr; // no store file stays behind

        // Asked before the failure is reported: a cancel is the user's own choice and gets a
        // status text, with no warning box.
        if (cancelled)
        {
            services.status.setStatus ("Mix down cancelled");
            return;
        }

        services.status.setStatus ("Mix down failed");
        juce::Logger::writeToLog ("Mix down failed: could not write to " + tempAudioFolder().getFullPathName());
        services.status.showWarning ("Mix down failed", "Couldn't write the mix to the temp folder. Is the disk full?");
        return;
    }

    // The new file is made first and the document fetched after it, so the mix goes into the new
    // entry and not over the file that was current.
    files.newFile();
    auto& document = files.getDocument();
    // The store is moved, not copied, leaving the job without one. The empty file means the mix
    // has no place on disk yet, hence the name set below and the hint to use Save As.
    document.loadStore (std::move (job.result), job.rate, 24, juce::File(), true);
    document.setUntitledName (job.name);
    // Sent after both the audio and the name are in place, so listeners don't see one without the
    // other.
    document.sendChangeMessage();

    services.shell.setView (EditorView::edit);
    services.edits.attachPlayer();
    services.shell.updateTitle();
    files.refreshFileList();

    // The length comes from the job's range, not from the document: 441000 samples at 44100 Hz
    // read as ten seconds.
    services.status.setStatus ("Mixed down: " + job.name + "  (" + formatTime (job.end - job.start, job.rate)
               + ") - File > Save As to keep it");
}

//==============================================================================
// Inserting Edit View files and audio files

void ExchangeController::insertEditViewAudio (const AudioDocument& document, bool selectionAllowed, int track,
                                              juce::int64 position)
{
    // Planned before the transport is stopped, so an empty plan leaves playback running. The
    // lambdas below capture the plan and not the document.
    const auto plan = std::make_shared<DocumentInsert> (DocumentInsert::plan (session, document, selectionAllowed));
    if (plan->isEmpty())
        return;

    services.shell.stopTransport();

    // Written by the job and read by the completion; shared pointers keep both alive after this
    // method has returned.
    auto store = std::make_shared<SampleStorePtr>();
    auto error = std::make_shared<juce::String>();
    juce::WeakReference<ExchangeController> safe (this);

    services.tasks.run ("Inserting into the multitrack", plan->needsProgressWindow(),
             [plan, store, error] (const ProgressFunction& progress) {
                 return plan->makeStore (*store, *error, progress);
             },
             [safe, plan, store, error, track, position] (bool ok, bool cancelled) {
                 if (safe == nullptr)
                     return;

                 if (cancelled)
                 {
                     safe->services.status.setStatus ("Insert cancelled");
                     return;
                 }

                 // The session is changed only here, in the completion, and only after the store
                 // was made. A failed job gives -1 just as a failed add can give a negative id, so
                 // one branch reports both.
                 const int id = ok ? plan->addTo (safe->session, *store, track, position) : -1;
                 if (id < 0)
                 {
                     // A reason given by the job goes first; the disk text is for a failure that
                     // left none.
                     safe->services.status.setStatus (error->isNotEmpty() ? *error
                                                              : juce::String ("Could not write to the temp folder (disk full?)"));
                     return;
                 }

                 if (safe->services.views.currentView() != EditorView::multitrack)
                     safe->services.shell.setView (EditorView::multitrack);

                 // The length is in the document's samples, so it is formatted with the document's
                 // rate and not the session's.
                 safe->services.status.setStatus ("Inserted " + formatTime (plan->range->totalLength, plan->documentRate) + " of "
                                       + plan->name);
             });
}

void ExchangeController::insertOpenFile (int fileIndex, int track, juce::int64 position)
{
    // Tested first, because the insert below stops the transport.
    if (services.shell.isRecording())
    {
        services.status.setStatus ("Stop recording before adding a file");
        return;
    }

    // Can be null for an entry without a document; it gets the same message as a document with no
    // audio.
    const auto* document = files.getOpenFiles().documentAt (fileIndex);

    if (document == nullptr || ! holdsAudio (*document))
    {
        services.status.setStatus ("That file has nothing in it to add");
        return;
    }

    // The selection is not allowed to count here, so dropping an open file doesn't depend on what
    // happens to be selected in it.
    insertEditViewAudio (*document, false, track, position);
}

void ExchangeController::chooseAudioToInsert()
{
    files.chooseAudioFiles ("Insert Audio into Multitrack", [this] (const juce::StringArray& paths)
    {
        // An empty list changes nothing and doesn't stop the transport. Track and cursor are read
        // when the chooser answers, so a move made while it was open counts.
        if (! paths.isEmpty())
            insertAudioFiles (paths, session.getSelectedTrack(), session.getCursor());
    });
}

void ExchangeController::insertAudioFiles (const juce::StringArray& paths, int firstTrack, juce::int64 position)
{
    services.shell.stopTransport();

    int inserted = 0;
    juce::StringArray problems;

    for (const auto& path : paths)
    {
        juce::String error, warning;

        // The files start at the same position on successive tracks, and only a file that went in
        // uses up a track. With three files from track 2 and the second one unreadable, the first
        // lands on track 2 and the third on track 3.
        if (session.addFile (path, firstTrack + inserted, position, formatManager, error, nullptr, &warning))
        {
            // Inserted as read: what Open would say of the file is said here too.
            if (warning.isNotEmpty())
            {
                // A warning comes with a file that was inserted, so it joins the list of problems
                // but the file still counts.
                problems.add (juce::File (path).getFileName() + ": " + warning);
                juce::Logger::writeToLog ("Insert warning: " + path + ": " + warning);
            }
            ++inserted;
            continue;
        }

        problems.add (juce::File (path).getFileName() + ": " + error);
        juce::Logger::writeToLog ("Insert failed: " + path + ": " + error);
    }

    if (services.views.currentView() != EditorView::multitrack)
        services.shell.setView (EditorView::multitrack);
    else
        services.edits.attachPlayer(); // at the session's rate, which an insert into an empty session may have changed

    // Counts successes only, so it can read "Inserted 0 files" when all of them failed.
    services.status.setStatus ("Inserted " + juce::String (inserted) + " file" + (inserted == 1 ? "" : "s"));

    // One box for the whole batch, with a line for each problem, instead of a box per file.
    if (! problems.isEmpty())
        services.status.showWarning ("Insert", problems.joinIntoString ("\n"));
}

//==============================================================================
// Opening a clip's source in the Edit View

void ExchangeController::openClipInEditView (int clipId)
{
    if (services.shell.refuseWhileRecording())
        return;

    // Finds the audio in three steps: a document already open on this source, then the source's
    // file on disk, then the store held in memory. A clip that is unknown or has no source opens
    // nothing.
    const auto* clip = session.findClip (clipId);
    if (clip == nullptr || clip->source == nullptr)
        return;

    const auto source = clip->source;
    // A copy, because the file may finish opening after this method has returned, when the
    // session's own clip could have changed or gone.
    auto part = std::make_shared<Session::Clip> (*clip);

    const auto& openFiles = files.getOpenFiles();

    for (int i = 0; i < openFiles.getNumEntries(); ++i)
    {
        const auto* document = openFiles.documentAt (i);

        // An open document is used again, so the same source doesn't end up in two documents with
        // separate edits.
        if (document != nullptr && ClipDocument::isSourceOf (*document, *source))
        {
            if (i != openFiles.getCurrentIndex())
                files.switchToFile (i);

            if (services.views.currentView() != EditorView::edit)
                services.shell.setView (EditorView::edit);

            selectClipPart (*part);
            return;
        }
    }

    const juce::File file (source->file);

    // An edited source no longer matches its file, so it skips this step and opens from the store,
    // which has the edits.
    if (! source->edited && source->file.isNotEmpty() && file.existsAsFile())
    {
        services.shell.setView (EditorView::edit);
        juce::WeakReference<ExchangeController> safe (this);
        // The part can only be selected once the file is loaded, so that step is handed over as a
        // callback.
        files.openFile (file, [safe, part] {
            if (safe != nullptr)
                safe->selectClipPart (*part);
        });
        return;
    }

    if (source->store == nullptr)
        return;

    files.newFile();
    auto& document = files.getDocument();
    // The store is passed without a move, as the clip's source goes on using it. It is loaded at
    // the session's rate, not at a rate read from the file.
    document.loadStore (source->store, session.getSampleRate(), 24, source->file.isNotEmpty() ? file : juce::File(), true);
    document.setUntitledName (source->name);
    // Ties the source to the new document and notes the layout it starts with. Both are read after
    // `loadStore`, so they describe the document as loaded.
    source->docId = document.getId();
    source->layoutSeen = document.getLayout();
    document.sendChangeMessage();

    services.shell.setView (EditorView::edit);
    services.edits.attachPlayer();
    services.shell.updateTitle();
    files.refreshFileList();
    selectClipPart (*part);
}

void ExchangeController::selectClipPart (const Session::Clip& clip)
{
    auto& document = files.getDocument();

    // A clip that uses its whole source leaves the document's selection as it was. The rate test
    // keeps a session without a rate out of the conversion below.
    if (! ClipDocument::isPartial (clip) || ! holdsAudio (document) || session.getSampleRate() <= 0.0)
        return;

    // Both rates are needed because a document opened from its file can have another rate than the
    // session the clip is measured in.
    const auto part = ClipDocument::partInDocument (clip, document.getSampleRate(), session.getSampleRate(),
                                                    document.getLength());
    document.setSelection (part.first, part.second);
    document.setCursor (part.first);
    document.setEditChannels (3);

    // The end of the view counts as outside: with a view from 0 to 1000, a part starting at 1000
    // scrolls and one starting at 999 doesn't.
    if (part.first < document.getViewStart() || part.first >= document.getViewEnd())
        waveformView.setViewStart (part.first);

    document.sendChangeMessage();
}

//==============================================================================
// Bringing clips up to date with the Edit View

void ExchangeController::syncClipsFromEdits (std::function<void()> continuation, const juce::File* savedFile)
{
    const auto& openFiles = files.getOpenFiles();
    // Each open entry is added, null ones too, so a place in this list matches the entry's index
    // and the current index passed below points at the right document.
    std::vector<const AudioDocument*> documents;
    for (int i = 0; i < openFiles.getNumEntries(); ++i)
        documents.push_back (openFiles.documentAt (i));

    auto jobs = std::make_shared<ClipSync::JobList> (
        ClipSync::collect (session, documents, openFiles.getCurrentIndex(), savedFile));

    // With nothing out of date the callback runs at once and playback isn't stopped.
    if (jobs->empty())
    {
        if (continuation)
            continuation();
        return;
    }

    services.shell.stopTransport();

    // Read here so that the job needs only its list and this number, and not the session or the
    // controller.
    const auto sessionRate = session.getSampleRate();
    juce::WeakReference<ExchangeController> safe (this);

    services.tasks.run ("Updating the multitrack clips", ClipSync::needsProgressWindow (*jobs),
             [jobs, sessionRate] (const ProgressFunction& progress) {
                 return ClipSync::render (*jobs, sessionRate, progress);
             },
             [safe, jobs, continuation = std::move (continuation)] (bool ok, bool) {
                 if (safe != nullptr)
                 {
                     // The session's clips are changed only now, on success. A cancelled or failed
                     // job leaves them as they were, and the two are reported alike.
                     if (ok)
                     {
                         const auto names = ClipSync::apply (safe->session, *jobs);
                         safe->services.status.setStatus ("Multitrack clips updated from " + names.joinIntoString (", "));
                     }
                     else
                     {
                         safe->services.status.setStatus ("The multitrack clips weren't updated");
                         juce::Logger::writeToLog ("Updating multitrack clips from the Edit View failed or was cancelled");
                     }
                 }

                 // Runs whether the update succeeded, failed or was cancelled, and even when the
                 // controller has gone. A continuation must therefore guard what it captures, as
                 // the one in `mixDownCommand` does with its weak reference.
                 if (continuation)
                     continuation();
             });
}
