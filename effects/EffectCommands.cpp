/*
 * Takes an effect command from the menu to one undo step in the document. A command runs at once
 * or through a parameter dialog; its values become a plan, and startRun turns that plan into a
 * background job which reads a fixed layout and writes its result into a new store. The
 * completion, finishEffect, then puts that store in place on the message thread. Two pointers
 * steer which file is meant: answeredFor while a dialog's answer runs, finishing while a job's
 * completion runs, each set for one scope. Callbacks hold the controller weakly, so an answer or a
 * completion that comes after its end does nothing.
 */
#include "effects/EffectCommands.h"

#include "playback/PreviewSource.h"
#include "effects/BlockRunner.h"
#include "ui/TimeRuler.h"
#include "effects/EffectDialog.h"
#include "effects/EffectJobs.h"
#include "autoedit/SpeechCleanUp.h"
#include "effects/CleanUpSpeechEffect.h"
#include "ui/CommandIds.h"

#include <cmath>

namespace
{
constexpr const char* cancelledText = "Cancelled - nothing changed";
} // namespace

/** What runProcessing captured for its completion. */
struct EffectCommands::Run
{
    JobDocument document;                              // the file the job began on, where its result goes
    // Sample positions with end one past the last: a whole file of 1000 samples is 0 to 1000, and
    // the length is end - start.
    juce::int64 start = 0, end = 0;
    // Bit set of the channels worked on: 1 for a mono file, 3 for both channels, and never 0 once
    // startRun has filled it in.
    int mask = 3;
    // Tells finishEffect whether to put the selection back or to reset it to none.
    bool selected = false;
    juce::String name;                                 // the effect's, which titles a failure's box
    juce::String label;
    SampleStorePtr store;                              // the result, written on the job: every channel of the range
    juce::String error;                                // set on the job when it failed for want of memory or disk
    // Called by finishEffect with true after the edit or false when the effect did nothing; a
    // cancelled job, a reported error or a closed file ends without it.
    OnDone onDone;
};

// The remembered values and the repeat flag are kept as references, so the owner's objects must
// outlive this one; what runEffect sets in the flag is seen by the owner's other dialogs too.
EffectCommands::EffectCommands (EditViewHost& h, EffectsAppHost& a,
                                std::map<juce::String, double>& remembered, bool& repeat)
    : host (h), app (a), rememberedValues (remembered), repeatWithoutDialog (repeat)
{
}

EffectCommands::~EffectCommands()
{
    // The owner may have called shutdown before; both component pointers are then null and their
    // branches are skipped.
    shutdown();
}

void EffectCommands::shutdown()
{
    stopEqPreview();

    // The pointer is a SafePointer, so it is null when the window has already been deleted, and it
    // turns null by itself after the delete here.
    if (auto* window = graphicEqWindow.getComponent())
        delete window;

    // The window's queue owns the dialog and deletes it once it is answered;
    // the answer then finds nothing to run.
    if (auto* dialog = openEffectDialog.getComponent())
    {
        // Cleared before the dialog is ended: onEffectDialogResult takes a null pointer as the
        // sign of a shutdown and returns without reading values or running the action.
        openEffectDialog = nullptr;
        dialog->exitModalState (0);
    }
}

std::optional<EffectCommands::WorkRange> EffectCommands::takeWorkRange (const juce::String& title, bool limitLength,
                                                                       bool emptyAllowed)
{
    // Without a document given, the range comes from the file the answered dialog was opened on,
    // or from the live one.
    return takeWorkRange (actedOn(), title, limitLength, emptyAllowed);
}

std::optional<EffectCommands::WorkRange> EffectCommands::takeWorkRange (AudioDocument& doc, const juce::String& title,
                                                                       bool limitLength, bool emptyAllowed)
{
    // A file that is not the live one can be worked on from any view, and playback goes on, since
    // the view check and the transport stop below apply to the live file alone.
    const bool live = &doc == &host.getDocument();
    if (! doc.isLoaded() || (live && host.getViews().currentView() != EditorView::edit) || (doc.getLength() <= 0 && ! emptyAllowed))
        return std::nullopt;

    if (live)
        host.getShell().stopTransport();

    WorkRange range;
    // The document is recorded as a JobDocument rather than a pointer, because the file may be
    // closed before the job ends; the completion looks it up again.
    range.document = JobDocument (doc);
    std::tie (range.start, range.end) = workRange (doc);
    range.selected = doc.hasSelection();
    range.rate = doc.getSampleRate();
    range.channels = doc.getNumChannels();
    range.layout = doc.getLayout();

    // A range of exactly maxProcessLength still passes. The default limit is the largest 32-bit
    // signed int, the type in which juce::AudioBuffer counts its samples; at 44100 Hz that is
    // about 13.5 hours.
    if (limitLength && range.getLength() > maxProcessLength)
    {
        app.showMessageBox (juce::MessageBoxIconType::InfoIcon, title, tooLongText());
        return std::nullopt;
    }
    return range;
}

juce::String EffectCommands::appliesToText() const
{
    return host.getDocument().hasSelection() ? "Applies to the selection." : "Applies to the whole file.";
}

std::pair<juce::int64, juce::int64> EffectCommands::workRange (const AudioDocument& doc)
{
    // A selection wins over the whole file. An empty file without a selection gives 0 to 0, which
    // takeWorkRange turns away unless emptyAllowed is set.
    if (doc.hasSelection())
        return { doc.getSelectionStart(), doc.getSelectionEnd() };
    return { 0, doc.getLength() };
}

juce::String EffectCommands::tooLongText() const
{
    // The limit is a number of samples, so the time shown depends on the rate: the same limit
    // reads as a shorter time at 96000 Hz than at 48000 Hz.
    const auto rate = (answeredFor != nullptr ? *answeredFor : host.getDocument()).getSampleRate();
    return "That's too long to process in one go (over " + formatTime (maxProcessLength, rate) + "). Select part of it and do it in pieces.";
}

//==============================================================================
void EffectCommands::runEffect (int id, bool repeat)
{
    // Set before anything can refuse or be cancelled, so the last command counts even when its
    // dialog is dismissed.
    lastEffectCommand = id;
    // The old flag is kept in the "or", so a repeat the owner has already asked for is not
    // switched off by repeat being false. The setter restores the flag on every return;
    // showEffectDialog reads it before that, within this call.
    const juce::ScopedValueSetter<bool> repeating (repeatWithoutDialog, repeatWithoutDialog || repeat);
    juce::WeakReference<EffectCommands> weak (this);

    switch (id)
    {
        // These have no fields to ask for, so they go to applyEffect with an empty set of values.
        case CommandIds::silenceEffect: case CommandIds::invert: case CommandIds::reverse: case CommandIds::removeDcOffset: case CommandIds::deClip:
            applyEffect (id, {});
            return;

        case CommandIds::captureNoiseProfile:
            captureNoiseProfile();
            return;

        case CommandIds::graphicEqualizer:
            showGraphicEq();
            return;

        case CommandIds::cleanUpSpeech:
            showCleanUpSpeech();
            return;

        case CommandIds::noiseReduction:
            // Without a captured profile there is nothing to reduce by, so the command ends before
            // a dialog is shown.
            if (noiseProfile.isEmpty())
                return;
            break;

        default:
            break;
    }

    // An id for which dialogFor knows no title ends here, before an action is built.
    const auto dialog = EffectActions::dialogFor (id);
    if (dialog.title.isEmpty())
        return;

    EffectAction action;

    if (id == CommandIds::deleteSilence)
    {
        // The action may be called long after this method has returned, from the dialog's
        // callback, so it checks the weak reference before it uses the controller.
        action = [weak] (EffectValues values)
        {
            if (weak == nullptr)
                return;
            const auto p = EffectJobs::planDeleteSilence (values);
            weak->findSilence (p.thresholdDb, p.minimumMs, p.keptMs);
        };
    }
    else if (id == CommandIds::stretch)
    {
        // The length the percentage and the seconds refer to: what the dialog was opened on.
        const auto& doc = host.getDocument();
        const auto range = workRange (doc);
        // 441000 samples at 44100 Hz give 10.0 seconds. A rate of zero or less gives 0.0 instead
        // of a division by zero.
        const auto seconds = doc.getSampleRate() > 0 ? (double) (range.second - range.first) / doc.getSampleRate() : 0.0;

        // The seconds are captured as a number, so a selection changed while the dialog is open
        // does not alter the ratio worked out from the answer.
        action = [weak, seconds] (EffectValues values)
        {
            if (weak != nullptr)
                weak->runStretch (EffectJobs::stretchRatio (values, seconds), values["pitch"]);
        };
    }
    else
    {
        action = [weak, id] (EffectValues values)
        {
            if (weak != nullptr)
                weak->applyEffect (id, std::move (values));
        };
    }

    showEffectDialog (dialog.title, dialog.params, std::move (action), {});
}

void EffectCommands::applyEffect (int id, EffectValues values)
{
    // Looked up through actedOn, so the rate used for the check and for the plan is that of the
    // file the dialog was opened on.
    const auto& doc = actedOn();

    // Half a hertz of tolerance lets rates that differ by rounding alone count as equal, while
    // 44100 against 48000 is refused. The check stands before the plan is made, so a profile of
    // another rate does not reach the effect.
    if (id == CommandIds::noiseReduction && std::abs (noiseProfile.sampleRate - doc.getSampleRate()) > 0.5)
    {
        app.showMessageBox (juce::MessageBoxIconType::WarningIcon, "Noise Reduction",
                            "The noise profile was captured at a different sample rate. Capture it again from this file.");
        return;
    }

    auto plan = EffectActions::plan (id, std::move (values), doc.getSampleRate(), noiseProfile);
    if (plan.label.isEmpty())
        return;

    OnDone done;
    // An effect with its own status text gets a completion that writes it. finishEffect has put
    // the plain label on the status line by then, so this text replaces it. The function is copied
    // out of the plan, which is gone when the job ends.
    if (plan.doneStatus)
    {
        juce::WeakReference<EffectCommands> weak (this);
        done = [weak, text = plan.doneStatus] (bool applied)
        {
            if (weak != nullptr && weak->finishing != nullptr)
                weak->sayResult (*weak->finishing, text (applied));
        };
    }

    const auto name = EffectActions::nameOf (id);
    // The block form is preferred because it streams the range; the process form needs the
    // worked-on channels in one buffer in memory.
    if (plan.blocks != nullptr)
        runBlocks (name, plan.label, std::move (plan.blocks), std::move (done), plan.forceProgress);
    else
        runProcessing (name, plan.label, std::move (plan.process), std::move (done), plan.forceProgress);
}

void EffectCommands::showCleanUpSpeech()
{
    juce::String missing;
    // The helper is looked for before the dialog opens, and the outcome travels with the action,
    // so the answer is judged by the same finding the dialog's note was based on.
    const bool present = autoedit::hasDeepFilter (missing);
    const auto dialog = EffectActions::dialogFor (CommandIds::cleanUpSpeech);

    juce::String message;
    // A message that is not empty replaces the default text in showEffectDialog, so the "Applies
    // to" sentence has to be put in front of the note here.
    if (! present)
        message = appliesToText() + " " + CleanUpSpeechEffect::missingToolNote();

    juce::WeakReference<EffectCommands> weak (this);
    showEffectDialog (dialog.title, dialog.params, [weak, present, missing] (EffectValues values)
    {
        if (weak != nullptr)
            weak->applyCleanUpSpeech (std::move (values), present, missing);
    }, message);
}

void EffectCommands::applyCleanUpSpeech (EffectValues values, bool deepFilterPresent, const juce::String& missing)
{
    const juce::String title = "Clean Up Speech";
    auto run = CleanUpSpeechEffect::plan (std::move (values), deepFilterPresent);
    // A refused plan starts no job; the box gives the text that the search for the helper filled
    // in.
    if (run.refused)
    {
        app.showMessageBox (juce::MessageBoxIconType::WarningIcon, title, missing);
        return;
    }

    juce::WeakReference<EffectCommands> weak (this);
    // The pointer behind error is copied, not its text, so the box shows what stands there when
    // the job ends. The status text is used for a successful run alone; after a failed one the
    // "did nothing" line stays.
    auto done = [weak, title, error = run.error, status = run.plan.doneStatus] (bool applied)
    {
        if (weak == nullptr)
            return;
        if (applied && status && weak->finishing != nullptr)
            weak->sayResult (*weak->finishing, status (true));
        if (! applied && error->isNotEmpty())
            weak->app.showMessageBox (juce::MessageBoxIconType::WarningIcon, title, *error);
    };
    if (run.plan.blocks != nullptr)
        runBlocks (title, run.plan.label, std::move (run.plan.blocks), std::move (done), run.plan.forceProgress);
    else
        runProcessing (title, run.plan.label, std::move (run.plan.process), std::move (done), run.plan.forceProgress);
}

void EffectCommands::captureNoiseProfile()
{
    auto& doc = host.getDocument();
    // The selection is required, so copySelectionOrAll below copies the selected noise and does
    // not fall back to the whole file.
    if (! doc.isLoaded() || ! doc.hasSelection())
        return;

    try
    {
        // Runs on the message thread, without a job. The new profile is assigned after both calls
        // have returned, so running out of memory in either leaves the earlier profile in place.
        noiseProfile = fx::captureNoiseProfile (doc.copySelectionOrAll(), doc.getSampleRate());
    }
    catch (const std::bad_alloc&)
    {
        app.showMessageBox (juce::MessageBoxIconType::WarningIcon, "Capture Noise Profile", AudioDocument::outOfMemoryMessage);
        return;
    }

    // From here on hasNoiseProfile can give a different answer, so the menus are refreshed.
    host.getShell().refreshMenus();
    host.getStatusLine().setStatus ("Noise profile captured from " + formatTime (doc.getSelectionEnd() - doc.getSelectionStart(), doc.getSampleRate())
                                    + " - now select the audio to clean and use Noise Reduction");
}

//==============================================================================
void EffectCommands::showEffectDialog (const juce::String& title, const std::vector<EffectParam>& params,
                                       EffectAction action, const juce::String& message)
{
    // Tested before the parent is asked for, which lets a repeated command run without a window.
    // The action runs inside this call, and the answer is neither logged nor remembered anew.
    if (repeatWithoutDialog)
    {
        action (EffectDialog::rememberedOrDefault (title, params, rememberedValues));
        return;
    }

    auto* parent = app.getDialogParent();
    if (openEffectDialog != nullptr || parent == nullptr)
        return;

    auto text = message;
    if (text.isEmpty())
        text = appliesToText();

    auto dialog = EffectDialog::makeWindow (title, text, params, rememberedValues, parent);
    // Taken before the dialog is moved into the queue below, after which the local pointer is
    // empty. It also marks a dialog as open, so that a second request is dropped.
    openEffectDialog = dialog.get();

    // It takes its turn behind the window's other boxes, its first field
    // with the keys. The callback holds this object weakly: a quit with the
    // dialog open deletes it first, and the answer then finds nothing to call.
    // The answer goes to the file the dialog was opened on, even when a
    // second start made another current meanwhile.
    juce::WeakReference<EffectCommands> weak (this);
    app.getAlerts().show (std::move (dialog), [weak, title, params, action, openedOn = JobDocument (host.getDocument())] (int result)
    {
        if (weak != nullptr)
            weak->onEffectDialogResult (result, title, params, action, openedOn);
    });
}

AudioDocument& EffectCommands::actedOn()
{
    return answeredFor != nullptr ? *answeredFor : host.getDocument();
}

void EffectCommands::runOn (const JobDocument& openedOn, const juce::String& title, const std::function<void()>& action)
{
    // The file is looked up again, because it may have been closed while the dialog was open.
    auto* doc = openedOn.find (host.getEdits());
    if (doc == nullptr && openedOn.wasEmpty())
    {
        // Here answeredFor stays as it was, so the action works on the live document through
        // actedOn.
        action();
        return;
    }

    if (doc == nullptr)
    {
        openedOn.warnGone (host.getStatusLine(), title);
        return;
    }

    // Set for the length of this call. A job started by the action outlives it, but startRun has
    // stored the document in the run by then.
    const juce::ScopedValueSetter<AudioDocument*> answering (answeredFor, doc);
    action();
}

void EffectCommands::onEffectDialogResult (int result, const juce::String& title, const std::vector<EffectParam>& params,
                                           const EffectAction& action, const JobDocument& openedOn)
{
    // Shut down meanwhile: nothing to run.
    auto* dialog = openEffectDialog.getComponent();
    // The pointer is null after shutdown has cleared it or when the dialog itself is gone; its
    // fields cannot be read then.
    if (dialog == nullptr)
        return;

    // The queue deletes the dialog once this returns.
    const auto values = EffectDialog::readWindow (dialog, params);
    // Cleared before the action runs, so the action can open a dialog of its own without
    // showEffectDialog dropping it as a second one.
    openEffectDialog = nullptr;

    // Result 1 is OK. A cancelled dialog leaves the remembered values as they were, while an
    // accepted one stores them even if the effect later refuses to run or fails.
    if (result == 1)
        for (const auto& [key, value] : values)
            rememberedValues[title + "/" + key] = value;

    juce::Logger::writeToLog ("Dialog " + title + ": " + (result == 1 ? "OK" : "cancelled"));

    if (result == 1)
        runOn (openedOn, title, [&action, &values] { action (values); });
}

//==============================================================================
void EffectCommands::runProcessing (const juce::String& name, const juce::String& label, ProcessFn process,
                                    OnDone onDone, bool forceProgress)
{
    // The empty stage list passed on is what makes startRun take the whole-buffer path, where the
    // process is called without a further null check.
    if (process != nullptr)
        startRun (actedOn(), name, label, std::move (process), {}, std::move (onDone), forceProgress);
}

void EffectCommands::runBlocks (const juce::String& name, const juce::String& label, std::shared_ptr<BlockEffect> effect,
                                OnDone onDone, bool forceProgress)
{
    // A single effect becomes a chain of one stage, so runBlocks and runBlockStages share the same
    // path through the job.
    if (effect != nullptr)
        startRun (actedOn(), name, label, nullptr, { { std::move (effect), true } }, std::move (onDone), forceProgress);
}

void EffectCommands::runBlockStages (AudioDocument& document, const juce::String& name, const juce::String& label,
                                     std::vector<BlockRunner::Stage> stages, OnDone onDone, bool forceProgress)
{
    // An empty chain must stop here: startRun would take it for a whole-buffer run and call the
    // null process.
    if (! stages.empty())
        startRun (document, name, label, nullptr, std::move (stages), std::move (onDone), forceProgress);
}

// Prepares the run on the message thread, hands it to a job and returns without waiting. A list of
// stages that is not empty decides for the streaming path; otherwise process works on a buffer.
void EffectCommands::startRun (AudioDocument& doc, const juce::String& name, const juce::String& label, ProcessFn process,
                               std::vector<BlockRunner::Stage> stages, OnDone onDone, bool forceProgress)
{
    const auto work = takeWorkRange (doc, EffectActions::firstWord (label), true, false);
    if (! work)
        return;

    // Shared by the job and the completion: the job writes the store and the error, and
    // finishEffect reads them once the job is over.
    auto run = std::make_shared<Run>();
    run->document = work->document;
    run->selected = work->selected;
    run->start = work->start;
    run->end = work->end;
    run->name = name;
    run->label = label;
    run->onDone = std::move (onDone);

    // A mono file gives 1. A stereo selection gives the edited channels, so 2 stays 2, and 0
    // becomes 3 on the next line so that a run has a channel to work on. A whole stereo file gives
    // 3 whatever channels are set for editing.
    run->mask = work->channels == 1 ? 1 : (run->selected ? doc.getEditChannels() & 3 : 3);
    if (run->mask == 0)
        run->mask = 3;

    // The job reads the range from the layout it takes now (immutable, so the
    // job's thread may read it); nothing is read here, so the progress window
    // shows at once however long the range.
    const auto rate = work->rate;
    const BlockRange range { work->layout, run->start, run->end, run->mask, rate };
    // At 44100 Hz the window shows from more than 3969000 samples; exactly 90 seconds does not
    // show it unless it is forced.
    const bool showProgress = forceProgress || work->getLength() > (juce::int64) (rate * 90.0);
    juce::WeakReference<EffectCommands> weak (this);

    app.runTask (EffectActions::firstWord (label) + "...", showProgress,
                 [run, range, process = std::move (process), stages = std::move (stages)] (const EffectProgress& progress)
                 {
                     if (! stages.empty())
                     {
                         auto outcome = BlockRunner::Outcome::nothing;
                         run->store = BlockRunner::runStages (range, stages, progress, outcome);
                         // Only a failed outcome sets an error. A null store with another outcome
                         // leaves it empty, which finishEffect reports as a cancel or as "did
                         // nothing".
                         if (outcome == BlockRunner::Outcome::failed)
                             run->error = AudioDocument::diskFullMessage;
                         // Success is tied to the store, so the completion sees ok as true only
                         // when there is a result to put in place.
                         return run->store != nullptr;
                     }

                     // Only the channels the effect works on are copied, straight
                     // from the stores into the buffer the effect works on.
                     juce::AudioBuffer<float> buffer;
                     try
                     {
                         // This copy can be very large: one channel of 100 million samples takes
                         // 400 MB as floats. A failed allocation becomes an error text here
                         // instead of an exception leaving the job.
                         buffer = BlockRunner::readChannels (range);
                     }
                     catch (const std::bad_alloc&)
                     {
                         run->error = AudioDocument::outOfMemoryMessage;
                         return false;
                     }

                     // False means there is no result to write. The error stays empty, so the
                     // completion tells a cancel from an effect that found nothing to do by its
                     // cancelled argument.
                     if (! process (buffer, range.sampleRate, progress))
                         return false;

                     // The result is written into its store here, as a block
                     // effect's is, so the completion on the message thread
                     // only puts it in place however long the range.
                     auto outcome = BlockRunner::Outcome::nothing;
                     run->store = BlockRunner::storeResult (range, buffer, progress, outcome);
                     if (outcome == BlockRunner::Outcome::failed)
                         run->error = AudioDocument::diskFullMessage;
                     return run->store != nullptr;
                 },
                 [weak, run] (bool ok, bool cancelled)
                 {
                     if (weak != nullptr)
                         weak->finishEffect (run, ok, cancelled);
                 });
}

AudioDocument* EffectCommands::findTarget (const JobDocument& job, const juce::String& jobName)
{
    auto* doc = job.find (host.getEdits());
    if (doc == nullptr)
        job.warnGone (host.getStatusLine(), jobName);
    return doc;
}

void EffectCommands::sayResult (const AudioDocument& target, const juce::String& text)
{
    host.getStatusLine().setStatus (JobDocument::statusText (target, host.getDocument(), text));
}

// Ends a run in one of five ways, tested in this order: cancelled, failed with an error, file
// closed, nothing done, or applied. The document is touched in the last case alone.
void EffectCommands::finishEffect (const std::shared_ptr<Run>& run, bool ok, bool cancelled)
{
    if (! ok)
    {
        // Lets go of the run's hold on a store that will not be used.
        run->store = nullptr;
        if (cancelled)
        {
            host.getStatusLine().setStatus (cancelledText);
            return;
        }

        // The job could not hold the range or write its result: nothing changed.
        if (run->error.isNotEmpty())
        {
            // The text goes to the status line as well as the box, and this is said even when the
            // file has been closed, since the file is looked up further down.
            host.getStatusLine().setStatus (run->error);
            app.showMessageBox (juce::MessageBoxIconType::WarningIcon, EffectActions::failureTitle (run->name), run->error);
            return;
        }
    }

    // The result goes to the file the job began on, whichever is current now.
    auto* target = findTarget (run->document, run->name);
    // findTarget has already put the notice on the status line.
    if (target == nullptr)
    {
        run->store = nullptr;
        return;
    }

    auto& doc = *target;
    // Lets an onDone callback name the right file through sayResult; it is restored on every
    // return below, so a later callback does not find a stale pointer.
    const juce::ScopedValueSetter<AudioDocument*> finishingHere (finishing, target);

    if (! ok)
    {
        // For the label "Inverted" this reads "Inverted did nothing". It is written before onDone,
        // so a more exact text from the callback replaces it.
        sayResult (doc, run->label + " did nothing");
        if (run->onDone)
            run->onDone (false);
        return;
    }

    // The job wrote the result's store, holding every channel of the range;
    // it only goes in place here, as one undo step named by the label.
    const auto store = std::move (run->store);
    if (store == nullptr)
        return;

    host.getEdits().applyEdit (doc, [&]
    {
        // The whole range is replaced by a single piece that spans the store from 0 to its length.
        // The positions are those taken when the job began.
        doc.replaceRange (run->start, run->end, { { store, 0, store->length } }, run->label);

        if (run->selected)
        {
            // Restores the selection and channels the run worked on, even if they were changed
            // while the job ran. The mask is the one worked out by startRun, so a mono file gets 1
            // here.
            doc.setSelection (run->start, run->end);
            doc.setCursor (run->start);
            doc.setEditChannels (run->mask);
        }
        else
        {
            // After a run over the whole file the selection is emptied, the cursor goes to the
            // start and both channels are set for editing.
            doc.setSelection (0, 0);
            doc.setCursor (0);
            doc.setEditChannels (3);
        }

        // Sent last, after the audio, selection, cursor and channels have been set, so listeners
        // find them in agreement.
        doc.sendChangeMessage();
    });

    // Comes before onDone, so that an effect with a fuller report can write over the plain label.
    sayResult (doc, run->label);

    if (run->onDone)
        run->onDone (true);
}
