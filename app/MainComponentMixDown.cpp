// Audio between the Edit View and the Multitrack View: mixing the session
// down into a new Edit View file, putting Edit View files and audio files on
// tracks, opening a clip's source in the Edit View, and bringing clips up to
// date with the documents they were taken from.
#include "app/MainComponent.h"

#include "app/MainCommands.h"
#include "editview/TimeRuler.h"
#include "multitrack/ClipDocument.h"
#include "multitrack/ClipSync.h"
#include "multitrack/DocumentInsert.h"
#include "multitrack/MixDown.h"

#include "document/TempFolder.h"

namespace
{
// A document can be loaded and still have a length of 0; that counts as holding no audio.
bool holdsAudio (const AudioDocument& document)
{
    return document.isLoaded() && document.getLength() > 0;
}
} // namespace

//==============================================================================
// Mix down

void MainComponent::mixDownCommand (bool selectionOnly)
{
    if (session.isEmpty())
        return;

    // An empty selection has equal ends and is turned away only for the selection command; mixing
    // the whole session ignores the selection.
    if (selectionOnly && session.selEnd <= session.selStart)
        return;

    if (refuseWhileRecording())
        return;

    // Clips are brought up to date first, so that the mix contains the latest edits from the Edit
    // View. The mix itself starts in the continuation, which may run at once or after a task.
    juce::Component::SafePointer<MainComponent> safe (this);
    syncClipsFromEdits ([safe, selectionOnly] {
        if (safe != nullptr)
            safe->mixDown (selectionOnly);
    });
}

void MainComponent::mixDown (bool selectionOnly)
{
    stopTransport();

    auto job = std::make_shared<MixJob>();
    // Start and end are sample positions at the session's rate, either the selection or the whole
    // length from 0.
    job->start = selectionOnly ? session.selStart : 0;
    job->end = selectionOnly ? session.selEnd : session.length();
    job->rate = session.sampleRate;
    job->name = MixDown::mixName (session.file);

    setStatus ("Mixing down...");

    // Plug-ins switch to offline processing here, on the message thread, and
    // back in the completion, whatever its outcome.
    session.setNonRealtime (true);

    juce::Component::SafePointer<MainComponent> safe (this);
    auto* sessionToMix = &session;

    runTask ("Mixing down", true,
             [job, sessionToMix] (const ProgressFunction& progress) {
                 return MixDown::render (*sessionToMix, *job, progress);
             },
             [safe, job] (bool ok, bool cancelled) {
                 if (safe != nullptr)
                     safe->mixDownDone (*job, ok, cancelled);
             });
}

// Runs after the render, whatever its outcome. Only a finished mix gets as far as newFile, so a
// failed or cancelled one leaves the open files alone.
void MainComponent::mixDownDone (MixJob& job, bool ok, bool cancelled)
{
    session.setNonRealtime (false);

    // A render that reports success but left no result is treated as a failure too.
    if (! ok || job.result == nullptr)
    {
        job.result = nullptr; // no store file stays behind

        if (cancelled)
        {
            setStatus ("Mix down cancelled");
            return;
        }

        setStatus ("Mix down failed");
        juce::Logger::writeToLog ("Mix down failed: could not write to " + tempAudioFolder().getFullPathName());
        showWarning ("Mix down failed", "Couldn't write the mix to the temp folder. Is the disk full?");
        return;
    }

    newFile();
    auto& document = getDocument();
    // The store is moved out of the job into the document. There is no file behind it yet, which
    // is why the document gets an untitled name on the next line.
    document.loadStore (std::move (job.result), job.rate, 24, juce::File(), true);
    document.setUntitledName (job.name);
    document.sendChangeMessage();

    setView (EditorView::edit);
    attachPlayer();
    updateTitle();
    fileList.refresh();

    // The length is the mixed range divided by the rate: 96000 to 240000 at 48000 Hz is three
    // seconds. Only the job's result was moved away above, so its name and range can still be
    // read.
    setStatus ("Mixed down: " + job.name + "  (" + formatTime (job.end - job.start, job.rate)
               + ") - File > Save As to keep it");
}

//==============================================================================
// Inserting Edit View files and audio files

void MainComponent::insertEditViewAudio (AudioDocument& document, bool selectionAllowed, int track,
                                         juce::int64 position)
{
    // The plan is made before the task starts and shared by the job and the completion. Neither of
    // them captures the document itself.
    const auto plan = std::make_shared<DocumentInsert> (DocumentInsert::plan (session, document, selectionAllowed));
    if (plan->isEmpty())
        return;

    stopTransport();

    // The job writes the new store and any error text here, and the completion reads them.
    auto store = std::make_shared<SampleStorePtr>();
    auto error = std::make_shared<juce::String>();
    juce::Component::SafePointer<MainComponent> safe (this);

    runTask ("Inserting into the multitrack", plan->needsProgressWindow(),
             [plan, store, error] (const ProgressFunction& progress) {
                 return plan->makeStore (*store, *error, progress);
             },
             [safe, plan, store, error, track, position] (bool ok, bool cancelled) {
                 if (safe == nullptr)
                     return;

                 if (cancelled)
                 {
                     safe->setStatus ("Insert cancelled");
                     return;
                 }

                 // A failed job and a failed addTo both end up as a negative id, so one branch
                 // reports either. The text from the job is preferred, with the disk message as
                 // the fallback.
                 const int id = ok ? plan->addTo (safe->session, *store, track, position) : -1;
                 if (id < 0)
                 {
                     safe->setStatus (error->isNotEmpty() ? *error
                                                         : juce::String ("Could not write to the temp folder (disk full?)"));
                     return;
                 }

                 if (safe->shownView != EditorView::multitrack)
                     safe->setView (EditorView::multitrack);

                 // The length is counted at the document's own rate, so 88200 samples of a 44100
                 // Hz file read as two seconds whatever the session's rate.
                 safe->setStatus ("Inserted " + formatTime (plan->range->totalLength, plan->documentRate) + " of "
                                  + plan->name);
             });
}

void MainComponent::insertOpenFile (int fileIndex, int track, juce::int64 position)
{
    if (isRecording())
    {
        setStatus ("Stop recording before adding a file");
        return;
    }

    // The index comes from a drop and is checked here: no document, or one without audio, only
    // sets the status.
    auto* document = openFiles.documentAt (fileIndex);

    if (document == nullptr || ! holdsAudio (*document))
    {
        setStatus ("That file has nothing in it to add");
        return;
    }

    insertEditViewAudio (*document, false, track, position);
}

void MainComponent::chooseAudioToInsert()
{
    chooseAudioFiles ("Insert Audio into Multitrack", [this] (const juce::StringArray& paths)
    {
        // The track and the cursor are read when the dialog is answered, not when it opens. A
        // cancelled dialog gives no paths and changes nothing.
        if (! paths.isEmpty())
            insertAudioFiles (paths, session.selectedTrack, session.cursor);
    });
}

// Puts each file on a track of its own, all at the same position. Unlike insertEditViewAudio it
// adds them directly, without a task, and a file that fails doesn't stop the rest.
void MainComponent::insertAudioFiles (const juce::StringArray& paths, int firstTrack, juce::int64 position)
{
    stopTransport();

    int inserted = 0;
    juce::StringArray failures;

    for (const auto& path : paths)
    {
        juce::String error;

        // The track moves on only after a success, so failures leave no gap: from track 2, with
        // the second of three files failing, the others land on tracks 2 and 3.
        if (session.addFile (path, firstTrack + inserted, position, formatManager, error))
        {
            ++inserted;
            continue;
        }

        failures.add (juce::File (path).getFileName() + ": " + error);
        juce::Logger::writeToLog ("Insert failed: " + path + ": " + error);
    }

    if (shownView != EditorView::multitrack)
        setView (EditorView::multitrack);
    else
        attachPlayer(); // at the session's rate, which an insert into an empty session may have changed

    setStatus ("Inserted " + juce::String (inserted) + " file" + (inserted == 1 ? "" : "s"));

    // Failures are gathered into a single warning with one line for each file, instead of one box
    // after another.
    if (! failures.isEmpty())
        showWarning ("Insert", failures.joinIntoString ("\n"));
}

//==============================================================================
// Opening a clip's source in the Edit View

void MainComponent::openClipInEditView (int clipId)
{
    // Tries three places in turn: a document already open for this source, then the source's file
    // if it is unedited and still on disk, and last the store the clip itself uses.
    if (refuseWhileRecording())
        return;

    const auto* clip = session.findClip (clipId);
    if (clip == nullptr || clip->source == nullptr)
        return;

    const auto source = clip->source;
    // A copy, because opening the file may finish much later, when the pointer from findClip may
    // no longer be valid.
    auto part = std::make_shared<Session::Clip> (*clip);

    for (int i = 0; i < openFiles.getNumEntries(); ++i)
    {
        const auto* document = openFiles.documentAt (i);

        if (document != nullptr && ClipDocument::isSourceOf (*document, *source))
        {
            if (i != openFiles.getCurrentIndex())
                switchToFile (i);

            // switchToFile has already left the Multitrack View if the file had to change; this
            // covers a document that was current all along.
            if (shownView != EditorView::edit)
                setView (EditorView::edit);

            selectClipPart (*part);
            return;
        }
    }

    const juce::File file (source->file);

    // Once a source has been edited, its file no longer holds the same audio, so the store further
    // down is used instead.
    if (! source->edited && source->file.isNotEmpty() && file.existsAsFile())
    {
        setView (EditorView::edit);
        juce::Component::SafePointer<MainComponent> safe (this);
        // The file opens in a task, so the part can be selected only in the continuation.
        openFile (file, [safe, part] {
            if (safe != nullptr)
                safe->selectClipPart (*part);
        });
        return;
    }

    if (source->store == nullptr)
        return;

    newFile();
    auto& document = getDocument();
    // The store is passed without being moved, so the clip's source keeps it too. The rate given
    // is the session's, not that of the file the source came from.
    document.loadStore (source->store, session.sampleRate, 24, source->file.isNotEmpty() ? file : juce::File(), true);
    document.setUntitledName (source->name);
    // Ties the source to the new document. The layout is read after loadStore, so that it is the
    // one belonging to the loaded audio.
    source->docId = document.getId();
    source->layoutSeen = document.getLayout();
    document.sendChangeMessage();

    setView (EditorView::edit);
    attachPlayer();
    updateTitle();
    fileList.refresh();
    selectClipPart (*part);
}

// Selects the stretch of the current document that the clip uses, so the right document must be
// current first. Nothing is selected for a clip that isn't partial, for a document without audio
// or for a session without a rate.
void MainComponent::selectClipPart (const Session::Clip& clip)
{
    auto& document = getDocument();

    if (! ClipDocument::isPartial (clip) || ! holdsAudio (document) || session.sampleRate <= 0.0)
        return;

    // Both rates are needed because positions are counted in samples: one second is 48000 of them
    // in a 48000 Hz session but 44100 in a 44100 Hz document.
    const auto part = ClipDocument::partInDocument (clip, document.getSampleRate(), session.sampleRate,
                                                    document.getLength());
    document.setSelection (part.first, part.second);
    document.setCursor (part.first);
    document.setEditChannels (3);

    // The view moves only when the start of the part is outside it, with the end counted as
    // outside: in a view from 1000 to 5000, a start at 1000 stays put and one at 5000 scrolls.
    if (part.first < document.getViewStart() || part.first >= document.getViewEnd())
        waveformView.setViewStart (part.first);

    document.sendChangeMessage();
}

//==============================================================================
// Bringing clips up to date with the Edit View

void MainComponent::syncClipsFromEdits (std::function<void()> continuation, const juce::File* savedFile)
{
    // Every entry goes in, even a null one, so that positions here match those in openFiles; the
    // current index passed to collect depends on that.
    std::vector<const AudioDocument*> documents;
    for (int i = 0; i < openFiles.getNumEntries(); ++i)
        documents.push_back (openFiles.documentAt (i));

    auto jobs = std::make_shared<ClipSync::JobList> (
        ClipSync::collect (session, documents, openFiles.getCurrentIndex(), savedFile));

    // With nothing to update, the continuation runs before this function returns and the transport
    // isn't stopped.
    if (jobs->empty())
    {
        if (continuation)
            continuation();
        return;
    }

    stopTransport();

    const auto sessionRate = session.sampleRate;
    juce::Component::SafePointer<MainComponent> safe (this);

    runTask ("Updating the multitrack clips", ClipSync::needsProgressWindow (*jobs),
             [jobs, sessionRate] (const ProgressFunction& progress) {
                 // The job works on the list and a copy of the rate; the session is changed only
                 // by apply in the completion.
                 return ClipSync::render (*jobs, sessionRate, progress);
             },
             [safe, jobs, continuation = std::move (continuation)] (bool ok, bool) {
                 if (safe != nullptr)
                 {
                     if (ok)
                     {
                         const auto names = ClipSync::apply (safe->session, *jobs);
                         safe->setStatus ("Multitrack clips updated from " + names.joinIntoString (", "));
                     }
                     else
                     {
                         safe->setStatus ("The multitrack clips weren't updated");
                         juce::Logger::writeToLog ("Updating multitrack clips from the Edit View failed or was cancelled");
                     }
                 }

                 // This runs even after a failure, a cancel or the end of the component, so a
                 // continuation has to check for itself that its owner still exists, as the one in
                 // mixDownCommand does.
                 if (continuation)
                     continuation();
             });
}

//==============================================================================
namespace
{
// Must name the same commands as addExchangeActions: one added there but left out here would stay
// registered after removeExchangeActions.
const int exchangeCommands[] = { CommandIds::insertAudioFile, CommandIds::insertIntoMultitrack, CommandIds::mixDown,
                                 CommandIds::mixDownSelection };
} // namespace

void MainComponent::addExchangeActions()
{
    commandActions.add (CommandIds::insertAudioFile, [this] { chooseAudioToInsert(); });
    commandActions.add (CommandIds::insertIntoMultitrack, [this]
    {
        // The document, track and cursor are looked up each time the command runs, so it follows
        // the current file.
        insertEditViewAudio (getDocument(), true, session.selectedTrack, session.cursor);
    });
    commandActions.add (CommandIds::mixDown, [this] { mixDownCommand (false); });
    commandActions.add (CommandIds::mixDownSelection, [this] { mixDownCommand (true); });
}

void MainComponent::removeExchangeActions()
{
    for (int id : exchangeCommands)
        commandActions.remove (id);
}

// The view passes on ids and indices, not pointers, and the methods look them up on arrival: a
// clip id that is no longer found is ignored. The callbacks capture a plain this, so the view must
// not call them once the component is gone.
void MainComponent::wireSessionExchange()
{
    multitrackView.onOpenClip = [this] (int clipId) { openClipInEditView (clipId); };

    multitrackView.onFilesDropped = [this] (const juce::StringArray& files, int track, juce::int64 position)
    {
        insertAudioFiles (files, track, position);
    };

    multitrackView.onOpenFileDropped = [this] (int fileIndex, int track, juce::int64 position)
    {
        insertOpenFile (fileIndex, track, position);
    };
}
