/*
 * Runs the Edit View's commands by id: a switch takes those with an action of their own, then
 * comes the clipboard range, and what is left is tried as a move of cursor, selection or view.
 * Cut, trim and pastes into a loaded file change the audio inside the host's applyEdit.
 * Conversions run as jobs that may end after the command has returned, so Paste and Mix Paste find
 * their file again through a JobDocument before they touch it. Each status text travels back as a
 * return value, where empty means there is nothing to show yet.
 */
#include "editview/EditCommands.h"

#include "editview/SelectionMoves.h"
#include "editor/JobDocument.h"
#include "ui/CommandIds.h"
#include "ui/TimeRuler.h"

#include <cmath>
#include <memory>

const char* const EditCommands::newFileStatus = "New - press Record (Ctrl+Space), or open a file";

EditCommands::EditCommands (EditViewHost& owner) : host (owner) {}

void EditCommands::perform (int id)
{
    using namespace CommandIds;

    if (id < firstEditView || id > lastEditView)
        return;

    auto& document = host.getDocument();
    const bool editView = host.getViews().currentView() == EditorView::edit;
    // An empty text leaves the line as it is: the command either did nothing or started a job that
    // reports when it ends.
    const auto say = [this] (const juce::String& text)
    {
        if (text.isNotEmpty())
            host.getStatusLine().setStatus (text);
    };

    switch (id)
    {
        case newFile:
            host.newFile();
            host.getShell().updateTitle();
            host.getStatusLine().setStatus (newFileStatus);
            return;

        case closeFile:
            host.closeCurrentFile();
            return;

        case CommandIds::cut:       say (this->cut()); return;
        case CommandIds::copy:      say (this->copy()); return;
        case CommandIds::paste:     say (this->paste()); return;
        case CommandIds::mixPaste:
            // This opens the dialog and no more. The mix is done by mixPaste, which takes the mode
            // and volume and repeats these guards, as the state may have changed by then.
            if (editView && document.isLoaded() && ! host.getClipboards().getCurrent().isEmpty())
                host.getWindows().showMixPasteDialog();
            return;
        case CommandIds::pasteToNew: say (this->pasteToNew()); return;
        case CommandIds::trim:      say (this->trim()); return;

        case copyToNew:
        {
            juce::String text;

            // pasteToNew reads the current clipboard, which the copy has just filled. Its text
            // then replaces the "Copied" one, while a failed copy leaves its error in text to be
            // shown.
            if (copySelection (text))
                text = this->pasteToNew();

            say (text);
            return;
        }

        case CommandIds::addCue:    say (this->addCue()); return;
        case cueList:   host.getWindows().showCueList(); return;

        case previousCue:
        case nextCue:
        {
            if (! editView || ! document.isLoaded())
                return;

            const auto cursor = document.getCursor();
            const int index = id == previousCue ? document.previousCueIndex (cursor) : document.nextCueIndex (cursor);
            // A negative index means there is no cue that way: Previous then goes to 0 and Next to
            // the end of the file.
            const auto target = index >= 0 ? document.getCues()[(size_t) index].position
                                           : (id == previousCue ? (juce::int64) 0 : document.getLength());
            moveCursorTo (target);
            return;
        }

        // The mask holds 1 for left and 2 for right, so 3 stands for both.
        case editBothChannels:  say (setEditedChannels (3)); return;
        case editLeftChannel:   say (setEditedChannels (1)); return;
        case editRightChannel:  say (setEditedChannels (2)); return;

        case properties:        host.getWindows().showProperties(); return;
        case toggleView:        host.getShell().setView (editView ? EditorView::multitrack : EditorView::edit); return;
        case keyboardShortcuts: host.getWindows().showShortcuts(); return;

        case zoomInVertically:
        case zoomOutVertically:
            if (! editView || ! document.isLoaded())
                return;
            // Levels stay within 0 to 6; zooming in at 6 stores 6 again and still sends the
            // message.
            document.setVerticalZoom (id == zoomInVertically ? std::min (6, document.getVerticalZoom() + 1)
                                                             : std::max (0, document.getVerticalZoom() - 1));
            document.sendChangeMessage();
            return;

        case tempAudioFolder:   host.getWindows().showTempFolderDialog(); return;
        case showLogFolder:     host.getWindows().revealLogFolder(); return;

        case spectralView:
        {
            const bool on = ! host.isSpectralView();
            host.setSpectralView (on);
            host.getShell().refreshMenus();
            // The text follows the host's state after the call and not the value asked for, so it
            // stays right if the host kept its mode.
            host.getStatusLine().setStatus (host.isSpectralView() ? "Spectral view (View > Spectral View again for the waveform)"
                                                                  : "Waveform view");
            return;
        }

        case undoHistory:       host.getWindows().showUndoHistory(); return;

        default:
            break;
    }

    // The subtraction needs the six clipboard ids to be consecutive: clipboard1 gives index 0 and
    // clipboard6 gives index 5.
    if (id >= clipboard1 && id <= clipboard6)
    {
        host.getStatusLine().setStatus (host.getClipboards().select (id - clipboard1));
        host.getShell().refreshMenus();
        return;
    }

    performMove (id);
}

//==============================================================================
void EditCommands::moveCursorTo (juce::int64 p)
{
    if (host.isPlaying())
        host.getShell().stopTransport();

    applyMove (SelectionMoves::moveCursor, p);
}

void EditCommands::extendSelectionTo (juce::int64 p)
{
    applyMove (SelectionMoves::extendSelection, p);
}

// The move function changes a local copy of the positions and returns a scroll target when the
// view should follow. The copy is stored before scrolling, and the view change is announced last,
// when both are in place.
void EditCommands::applyMove (Move move, juce::int64 p)
{
    auto positions = host.getTargetPositions();
    const auto scroll = move (positions, p);
    host.setTargetPositions (positions);

    if (scroll)
        host.getViews().viewport().scrollTo (*scroll);

    host.notifyViewChanged();
}

// Tries the id against one group of moves after another, and an id that no group claims does
// nothing. The range tests rely on the numbering in CommandIds: a new id placed between the first
// and last of a group is handled as part of that group.
void EditCommands::performMove (int id)
{
    using namespace CommandIds;
    auto positions = host.getTargetPositions();

    if (id >= zeroAdjustIn && id <= zeroRightSideRight)
    {
        // Zero crossings read the document's audio: Edit View only.
        if (host.getViews().currentView() != EditorView::edit || ! host.getDocument().isLoaded())
            return;

        // On false the positions are neither stored nor announced, so a snap that changed nothing
        // causes no redraw.
        if (SelectionMoves::snapToZeroCrossings (id, host.getDocument(), positions))
        {
            host.setTargetPositions (positions);
            host.notifyViewChanged();
        }
        return;
    }

    if (id >= selectionLeftSideLeft && id <= selectionRightSideRight)
    {
        SelectionMoves::nudgeEdge (id, positions);
        host.setTargetPositions (positions);
        host.notifyViewChanged();
        return;
    }

    // Must stay ahead of the general cursor moves: further down these two ids would reach
    // moveCursorTo, which stops the transport, where here playback goes on a second earlier or
    // later.
    if ((id == cursorLeft || id == cursorRight) && host.isPlaying())
    {
        host.skipSeconds (id == cursorLeft ? -1.0 : 1.0);
        return;
    }

    if (const auto target = SelectionMoves::targetOf (id, positions))
    {
        // Ids from extendToStart upwards extend the selection and lower ones move the cursor. A
        // new cursor move known to targetOf therefore needs a number below extendToStart.
        if (id >= extendToStart)
            extendSelectionTo (*target);
        else
            moveCursorTo (*target);
        return;
    }

    // Scrolling and the edge zooms act on the viewport alone. The positions are just their input,
    // so nothing is written back.
    if (const auto start = SelectionMoves::scrollTargetOf (id, positions))
    {
        host.getViews().viewport().scrollTo (*start);
        return;
    }

    if (id == zoomToLeftEdge || id == zoomToRightEdge)
        host.getViews().viewport().zoomAbout (0.25, SelectionMoves::edgeZoomAnchor (id, positions));
}

//==============================================================================
bool EditCommands::copySelection (juce::String& status)
{
    // Cleared first, so the early return for a missing selection reports nothing; a copyFrom that
    // fails leaves its reason here for the caller.
    status.clear();
    auto& document = host.getDocument();

    if (host.getViews().currentView() != EditorView::edit || ! document.isLoaded() || ! document.hasSelection())
        return false;

    auto& clipboards = host.getClipboards();

    if (! clipboards.copyFrom (document, status))
        return false;

    host.getShell().refreshMenus();
    // Clipboard indices count from 0 and the texts from 1, so index 2 reads "clipboard 3".
    status = "Copied " + formatTime (document.getSelectionEnd() - document.getSelectionStart(), document.getSampleRate())
           + " to clipboard " + juce::String (clipboards.getCurrentIndex() + 1);
    return true;
}

juce::String EditCommands::copy()
{
    juce::String status;
    // The result can be dropped, because status already holds the success text, the error or
    // nothing.
    copySelection (status);
    return status;
}

// Copies first and deletes second, so the audio is in the clipboard before it leaves the file. The
// old clip, its index and the length are read beforehand: copyFrom replaces the clip, and once the
// audio is gone the selection can no longer supply the length for the status text.
juce::String EditCommands::cut()
{
    auto& document = host.getDocument();

    if (host.getViews().currentView() != EditorView::edit || ! document.isLoaded() || ! document.hasSelection())
        return {};

    auto& clipboards = host.getClipboards();
    const int index = clipboards.getCurrentIndex();
    auto previous = clipboards.getCurrent();
    const auto length = document.getSelectionEnd() - document.getSelectionStart();
    juce::String error;

    if (! clipboards.copyFrom (document, error))
        return error;

    bool deleted = false;

    // The outcome comes back through the captured locals. As deleted starts out false, a callback
    // that did not run counts as a failed cut too.
    host.getEdits().applyEdit (document, [&]
    {
        deleted = document.deleteSelection (error, "Cut");
    });

    if (! deleted)
    {
        // A cut that could not take the audio out leaves the clipboard as well as the file.
        clipboards.restore (index, std::move (previous));
        return error;
    }

    host.getShell().refreshMenus();
    return "Cut " + formatTime (length, document.getSampleRate()) + " to clipboard " + juce::String (index + 1);
}

// The two flags decide who shows the text. If the job ends inside run, finished is set while
// returned is still false, so the text goes back to the caller. If it ends later, returned is
// already true and the completion writes the status line itself. Setting returned before run would
// show the text twice for a job that ends at once.
juce::String EditCommands::runConversion (const juce::String& title, ConversionJob job, ConversionFinish finish)
{
    // Held by a shared pointer because both callbacks can outlive this call. The job writes error
    // and finish reads it once the job is over; the flags are touched on the message thread only.
    struct Shared
    {
        juce::String error, status;
        bool returned = false, finished = false;
    };

    auto shared = std::make_shared<Shared>();

    host.getTasks().run (title, true,
                         [shared, job = std::move (job)] (const ProgressFunction& progress)
                         {
                             return job (progress, shared->error);
                         },
                         [this, shared, finish = std::move (finish)] (bool ok, bool cancelled)
                         {
                             shared->status = finish (ok, cancelled, shared->error);
                             shared->finished = true;

                             // A job that ran on its own thread ends after the command returned.
                             if (shared->returned && shared->status.isNotEmpty())
                                 host.getStatusLine().setStatus (shared->status);
                         });

    shared->returned = true;
    return shared->finished ? shared->status : juce::String();
}

// Takes one of three ways. An empty document gets the clip as its whole audio, a loaded one that
// needs no conversion gets the clip's segments at once, and otherwise a job converts the segments
// before they go in.
juce::String EditCommands::paste()
{
    auto& document = host.getDocument();
    auto& clipboards = host.getClipboards();

    if (host.getViews().currentView() != EditorView::edit || clipboards.getCurrent().isEmpty())
        return {};

    // Clip and number are copied now, so choosing or filling another clipboard during the job
    // changes neither what is pasted nor the text about it.
    const auto clip = clipboards.getCurrent();
    const auto index = clipboards.getCurrentIndex();
    const auto pasted = "Pasted clipboard " + juce::String (index + 1);

    // The file pasted into, held while a conversion runs: the paste lands
    // there whatever file is current when it ends.
    const JobDocument job (document);

    // An empty new file takes the clipboard as its audio, at the clipboard's rate.
    if (! document.isLoaded())
    {
        // The job fills the inner pointer and the finish step moves it out, so both lambdas must
        // hold the same outer one.
        auto store = std::make_shared<SampleStorePtr>();

        return runConversion ("Paste",
            [clip, store] (const Clipboards::Progress& progress, juce::String& error)
            {
                *store = Clipboards::writeToStore (clip, error, progress);
                return *store != nullptr;
            },
            [this, clip, store, pasted, job] (bool ok, bool cancelled, const juce::String& error) -> juce::String
            {
                // Asked before ok, so that a job the user stopped gives this text and not an
                // error.
                if (cancelled)
                    return "Paste cancelled";
                if (! ok || *store == nullptr)
                    return error;

                // A file opened meanwhile filled the empty one: the paste
                // becomes a new file of its own, as Paste to New makes one.
                auto* found = job.find (host.getEdits());
                if (found == nullptr || found->isLoaded())
                    return openAsNewFile (std::move (*store), clip.sampleRate, pasted);

                auto& target = *found;
                // The player is taken off around the load only for the live document; a file in
                // the background is filled without disturbing playback.
                const bool live = &target == &host.getDocument();
                // Read before loadStore and put back after it, so the file keeps the untitled name
                // it had while empty.
                const auto name = target.getUntitledName();
                if (live)
                    host.getEdits().detachPlayer();
                target.loadStore (std::move (*store), clip.sampleRate, 24, juce::File(), true);
                target.setUntitledName (name);
                if (live)
                    host.getEdits().attachPlayer();
                host.getShell().updateTitle();
                host.refreshFileList();
                return JobDocument::statusText (target, host.getDocument(), pasted);
            });
    }

    // The edit itself, with the clip's audio at the document's rate.
    auto insert = [this, pasted, job] (Layout::SegmentList segments) -> juce::String
    {
        // Both the direct paste and the end of a conversion come through here. The file is looked
        // up and checked again, since it may have been closed or emptied while a conversion ran.
        auto* found = job.find (host.getEdits());
        if (found == nullptr)
        {
            job.warnGone (host.getStatusLine(), "Paste");
            return {};
        }

        auto& target = *found;
        if (segments.empty() || ! target.isLoaded())
            return {};

        host.getEdits().applyEdit (target, [&]
        {
            // Selection and cursor are read from the target at this moment, not when Paste was
            // chosen. A selection of 1000 to 3000 gives way to the clip; without one the clip goes
            // in at the cursor and what follows moves back.
            if (target.hasSelection())
                target.replaceRange (target.getSelectionStart(), target.getSelectionEnd(), std::move (segments), "Paste");
            else
                target.insertSegments (target.getCursor(), std::move (segments), "Paste");
        });

        return JobDocument::statusText (target, host.getDocument(), pasted);
    };

    // At the same rate the clip's own pieces go in: nothing to convert.
    if (! Clipboards::pasteNeedsConversion (clip, document))
        return insert (clip.segments);

    // Copied for the job, which may run on its own thread and so must not ask the document there.
    const auto rate = document.getSampleRate();
    auto converted = std::make_shared<Layout::SegmentList>();

    return runConversion ("Paste",
        [clip, rate, converted] (const Clipboards::Progress& progress, juce::String& error)
        {
            return Clipboards::segmentsAtRate (clip, rate, *converted, error, progress);
        },
        [converted, insert] (bool ok, bool cancelled, const juce::String& error) -> juce::String
        {
            if (cancelled)
                return "Paste cancelled";
            if (! ok)
                return error;
            return insert (std::move (*converted));
        });
}

// Needs no JobDocument, because the audio goes into a new file whatever is current at the end. For
// the same reason the guard asks for a filled clipboard but not for a loaded document.
juce::String EditCommands::pasteToNew()
{
    auto& clipboards = host.getClipboards();
    const auto clip = clipboards.getCurrent();

    if (host.getViews().currentView() != EditorView::edit || clip.isEmpty())
        return {};

    const auto index = clipboards.getCurrentIndex();
    auto store = std::make_shared<SampleStorePtr>();

    return runConversion ("Paste to New",
        [clip, store] (const Clipboards::Progress& progress, juce::String& error)
        {
            *store = Clipboards::writeToStore (clip, error, progress);
            return *store != nullptr;
        },
        [this, clip, store, index] (bool ok, bool cancelled, const juce::String& error) -> juce::String
        {
            if (cancelled)
                return "Paste to New cancelled";
            if (! ok || *store == nullptr)
                return error;

            return openAsNewFile (std::move (*store), clip.sampleRate, "New file from clipboard " + juce::String (index + 1));
        });
}

juce::String EditCommands::openAsNewFile (SampleStorePtr store, double rate, const juce::String& status)
{
    // newFile goes first, so that the live document fetched below is an empty one and the store
    // does not replace the audio of the file that was current.
    host.newFile();
    host.getEdits().detachPlayer();

    auto& document = host.getDocument();
    document.loadStore (std::move (store), rate, 24, juce::File(), true);

    // The view may have been switched while a job ran. In that case the Edit View is brought back;
    // attachPlayer is called directly only when it was already showing.
    if (host.getViews().currentView() != EditorView::edit)
        host.getShell().setView (EditorView::edit);
    else
        host.getEdits().attachPlayer();

    host.getShell().updateTitle();
    host.refreshFileList();
    return status;
}

juce::String EditCommands::mixPaste (double modeValue, double db)
{
    auto& document = host.getDocument();
    auto& clipboards = host.getClipboards();

    if (host.getViews().currentView() != EditorView::edit || ! document.isLoaded() || clipboards.getCurrent().isEmpty())
        return {};

    // The fraction is dropped before the limit applies: 1.9 gives 1, 7 gives 2 and -3 gives 0.
    // Infinity gives 0 as well, not 2.
    const int mode = std::isfinite (modeValue) ? juce::jlimit (0, 2, (int) modeValue) : 0;
    const auto clip = clipboards.getCurrent();
    // Describes what to mix with, so the job works from this and not from the live document. The
    // finish step compares its layout with the document's; if they differ, the rendered mix is
    // dropped without a text.
    const auto target = Clipboards::mixTargetOf (document);
    const JobDocument job (document);
    auto mix = std::make_shared<Clipboards::MixResult>();

    return runConversion ("Mix Paste",
        [clip, target, mode, db, mix] (const Clipboards::Progress& progress, juce::String& error)
        {
            return Clipboards::renderMix (clip, target, (Clipboards::MixMode) mode, db, *mix, error, progress);
        },
        [this, target, job, mode, mix] (bool ok, bool cancelled, const juce::String& error) -> juce::String
        {
            if (cancelled)
                return "Mix Paste cancelled";
            if (! ok)
                return error;

            auto* found = job.find (host.getEdits());
            if (found == nullptr)
            {
                job.warnGone (host.getStatusLine(), "Mix Paste");
                return {};
            }

            auto& doc = *found;

            // The audio the clip was mixed with must still be the document's.
            if (! doc.isLoaded() || doc.getLayout() != target.layout)
                return {};

            host.getEdits().applyEdit (doc, [&]
            {
                Layout::SegmentList piece { { mix->store, 0, mix->store->length } };

                // Insert pushes later audio back, while the other modes take the place of the
                // mixed range, cut off at the end of the file. With position 900, count 300 and a
                // length of 1000, the range 900 to 1000 is replaced, and a piece of 300 samples
                // makes the file 1200 long.
                if (mode == 0)
                    doc.insertSegments (mix->position, std::move (piece), "Mix Paste");
                else
                    doc.replaceRange (mix->position, std::min (mix->position + mix->count, doc.getLength()),
                                      std::move (piece), "Mix Paste");
            });

            // Indexed by mode, so the order has to match the values 0 to 2, which are also cast to
            // MixMode for the job.
            static const char* const names[] = { "insert", "overlap", "replace" };
            return JobDocument::statusText (doc, host.getDocument(),
                                            juce::String ("Mix pasted (") + names[mode] + ") " + formatTime (mix->count, doc.getSampleRate()));
        });
}

juce::String EditCommands::trim()
{
    auto& document = host.getDocument();

    if (host.getViews().currentView() != EditorView::edit || ! document.isLoaded() || ! document.hasSelection())
        return {};

    // Copied before the edit, as the status text needs the length afterwards, whatever the trim
    // does to the selection.
    const auto start = document.getSelectionStart();
    const auto end = document.getSelectionEnd();
    host.getEdits().applyEdit (document, [&] { document.trim (start, end); });
    return "Trimmed to " + formatTime (end - start, document.getSampleRate());
}

juce::String EditCommands::addCue()
{
    auto& document = host.getDocument();

    if (host.getViews().currentView() != EditorView::edit || ! document.isLoaded())
        return {};

    auto position = document.getCursor();

    // During playback or a pause the cue goes to the play position; a negative one counts as
    // unknown and leaves the cursor's position in use.
    if (host.isPlaying() || host.isPaused())
    {
        const auto head = host.getPlayPosition();

        if (head >= 0)
            position = head;
    }

    // The length itself is allowed, so a cue can sit at the very end: a play position of 1050 in a
    // file of 1000 samples gives 1000.
    position = juce::jlimit<juce::int64> (0, document.getLength(), position);
    document.addCue (position);
    host.getShell().refreshMenus();
    return "Cue added at " + formatTime (position, document.getSampleRate());
}

juce::String EditCommands::setEditedChannels (int mask)
{
    auto& document = host.getDocument();

    // A mono file has no channels to choose between, so its mask stays as it was and no text is
    // given.
    if (host.getViews().currentView() != EditorView::edit || ! document.isLoaded() || document.getNumChannels() < 2)
        return {};

    document.setEditChannels (mask);
    document.sendChangeMessage();
    host.getShell().refreshMenus();

    switch (mask)
    {
        case 1:  return "Editing the left channel only";
        case 2:  return "Editing the right channel only";
        default: return "Editing both channels";
    }
}
