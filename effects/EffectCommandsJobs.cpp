/*
 * Runs the editor's longer operations: generating audio, stretching, shortening silences,
 * measuring loudness, converting the sample type and the ten-band equalizer. Apart from the
 * equalizer, each hands app.runTask a work function and a completion function, which share their
 * result through a shared_ptr. The completion first checks a WeakReference to this object, then
 * looks the document up again through a JobDocument, so the outcome belongs to the file it was
 * asked for and not to whichever one is showing. The equalizer plays through a live effect while
 * its window previews, and goes through runBlocks once confirmed.
 */
#include "effects/EffectCommands.h"

#include "document/LayoutConverter.h"
#include "document/LayoutReader.h"
#include "playback/PreviewSource.h"
#include "document/StoreWriter.h"
#include "ui/TimeRuler.h"
#include "effects/BlockEffects.h"
#include "effects/BlockRunner.h"
#include "effects/EffectJobs.h"
#include "fx/GraphicEq.h"
#include "fx/SilenceFinder.h"
#include "fx/TimeStretch.h"
#include "ui/Palette.h"

namespace
{
constexpr const char* cancelledText = "Cancelled - nothing changed";
constexpr const char* graphicEqTitle = "Graphic Equalizer";

// Gives the key one band's gain is remembered under, for example "Graphic Equalizer/b3". Saving
// and loading both go through it, so a changed title or prefix would leave gains that were already
// remembered unfound.
juce::String bandKey (int band)
{
    return juce::String (graphicEqTitle) + "/b" + juce::String (band);
}
} // namespace

//==============================================================================
// Generators

void EffectCommands::showGenerateDialog (int id)
{
    // Only the view is checked here, not whether a document is loaded: with nothing open, the
    // generator still runs and makes a new file.
    if (host.getViews().currentView() != EditorView::edit)
        return;

    const auto& doc = host.getDocument();
    const bool open = doc.isLoaded();
    // With no document to match, the new file takes 44100 Hz and two channels.
    const auto rate = open ? doc.getSampleRate() : 44100.0;
    const int channels = open ? doc.getNumChannels() : 2;
    const auto dialog = EffectJobs::generatorDialog (id);
    // An id that is no generator gets a dialog without a title, and nothing is shown for it.
    if (dialog.title.isEmpty())
        return;

    const juce::String message = ! open ? "Makes a new file."
                                        : doc.hasSelection() ? "Replaces the selection." : "Inserts at the cursor.";

    // The dialog answers later, so its callback holds this object weakly and takes rate, channels
    // and open by value, as they were when the dialog was opened.
    juce::WeakReference<EffectCommands> weak (this);
    showEffectDialog (dialog.title, dialog.params, [weak, id, rate, channels, open] (EffectValues values)
    {
        if (weak == nullptr)
            return;
        // Asked as a new file: one opened meanwhile (a second start) is kept as it is.
        if (! open && weak->actedOn().isLoaded())
            weak->host.newFile();
        // The fill was planned for this rate and channel count, so the same two values must go on
        // to generate().
        auto plan = EffectJobs::planGenerator (id, std::move (values), rate, channels);
        weak->generate (plan.count, channels, rate, plan.label, std::move (plan.fill));
    }, message);
}

// Writes count samples per channel through fill on a task, then places the finished store in the
// document it was asked for. A loaded document gets an edit, an empty one is filled in place, and
// a vanished one is replaced by a new file. A count of zero or less, or a missing fill, does
// nothing.
void EffectCommands::generate (juce::int64 count, int channels, double rate, const juce::String& label, FillFn fill)
{
    if (count <= 0 || fill == nullptr)
        return;

    host.getShell().stopTransport();
    // The outer shared_ptr is the slot both functions hold: the work function puts the store in it
    // and the completion reads it. It stays null when generating stops early.
    auto store = std::make_shared<SampleStorePtr>();
    // The target is noted before the task starts, because another document may be the current one
    // by the time it ends.
    const JobDocument job (actedOn());
    juce::WeakReference<EffectCommands> weak (this);

    // The second argument turns true above two minutes of audio: at 48000 Hz, for a count over
    // 5760000.
    app.runTask ("Generating", count > (juce::int64) (rate * 120.0),
                 [store, count, channels, fill = std::move (fill)] (const EffectProgress& progress)
                 {
                     *store = EffectJobs::generateStore (count, channels, fill, progress);
                     // A null store stands for a cancel as well as a failed write. The completion
                     // tells them apart by its cancelled flag.
                     return *store != nullptr;
                 },
                 [weak, store, rate, label, job] (bool ok, bool cancelled)
                 {
                     if (weak == nullptr)
                         return;

                     auto& h = weak->host;
                     if (! ok)
                     {
                         h.getStatusLine().setStatus (cancelled ? cancelledText : "Could not generate (disk full?)");
                         return;
                     }

                     // A single segment that covers the whole store, from its sample 0 for its
                     // full length.
                     const Layout::SegmentList piece { { *store, 0, (*store)->length } };
                     auto* found = job.find (h.getEdits());

                     // Into the file it was asked for; one asked of an empty
                     // file that a file opened meanwhile filled (or that went)
                     // becomes a new file, as it would have been.
                     if (found != nullptr && found->isLoaded())
                     {
                         auto& doc = *found;
                         // The lambda holds doc and piece by reference, so it counts on applyEdit
                         // calling it before returning.
                         h.getEdits().applyEdit (doc, [&doc, &piece, label]
                         {
                             // Selection and cursor are read here, when the edit is made, not when
                             // the dialog was opened. Whatever is selected at this moment is what
                             // gets replaced.
                             if (doc.hasSelection())
                                 doc.replaceRange (doc.getSelectionStart(), doc.getSelectionEnd(), piece, "Generate " + label);
                             else
                                 doc.insertSegments (doc.getCursor(), piece, "Generate " + label);
                         });
                         weak->sayResult (doc, "Generated " + label);
                         return;
                     }

                     // Only a document that is gone needs a new one. One that still exists but is
                     // empty is loaded into directly.
                     if (found == nullptr)
                         h.newFile();

                     auto& doc = found != nullptr ? *found : h.getDocument();
                     // The player stays detached while the document's content is exchanged and is
                     // attached again after it, so loadStore has to remain between these two
                     // calls.
                     h.getEdits().detachPlayer();
                     // The store brings its own length, but the rate has to be given. The empty
                     // File stands for audio that has no file on disk yet.
                     doc.loadStore (*store, rate, 16, juce::File(), true);
                     h.getEdits().attachPlayer();
                     h.getShell().updateTitle();
                     h.refreshFileList();
                     weak->sayResult (doc, "Generated " + label);
                 });
}

//==============================================================================
// Stretch

void EffectCommands::runStretch (double ratio, double semitones)
{
    // The plan limits both arguments, so everything below uses plan.ratio and plan.semitones
    // instead of the raw parameters. A request that would change nothing ends here, before a work
    // range is taken.
    const auto plan = EffectJobs::planStretch (ratio, semitones);
    if (plan.nothingToDo)
        return;

    const auto work = takeWorkRange ("Stretch", true);
    if (! work)
        return;

    const auto start = work->start, end = work->end;
    const auto rate = work->rate;

    // What the work function leaves for the completion: a store on success, otherwise a null store
    // with an error text if writing was the cause.
    struct Result
    {
        SampleStorePtr store;
        juce::String error;
    };
    auto result = std::make_shared<Result>();
    juce::WeakReference<EffectCommands> weak (this);

    // The job reads the range from the layout it takes now, block by block,
    // and writes the result to a new store as it is finished: neither the
    // range nor the result is ever held whole.
    app.runTask ("Stretching", end - start > (juce::int64) (rate * 20.0),
                 [layout = work->layout, start, end, result, rate, plan] (const EffectProgress& progress)
                 {
                     LayoutReader reader (layout);
                     StoreWriter writer (layout->numChannels);
                     // Remembers that an append failed. The finished flag alone could not tell a
                     // full disk from a cancel.
                     bool full = false;
                     // Pulls its input through the first callback and pushes finished blocks
                     // through the second, so the length of the output need not be known
                     // beforehand.
                     const bool finished = fx::stretchAndPitch (
                         layout->numChannels, end - start, rate, plan.ratio, plan.semitones,
                         [&reader, start] (int channel, juce::int64 from, int count, float* destination)
                         {
                             // The stretcher counts from the start of the range, the layout from
                             // the start of the file. With start at 48000, a request for sample 0
                             // reads layout sample 48000.
                             reader.read (channel, start + from, count, destination);
                         },
                         [&writer, &full] (const float* const* data, int count)
                         {
                             // The false that goes back after a failed append asks the stretcher
                             // to stop, as there is nowhere left to write.
                             full = ! writer.append (data, count);
                             return ! full;
                         },
                         progress);

                     // The store is completed only after a full run, so a partial stretch leaves
                     // result->store null and is reported as not ok.
                     if (finished)
                         result->store = writer.finish();
                     // Covers a block that could not be appended and a store that could not be
                     // completed at the end. A stop for another reason leaves the error empty.
                     if (full || (finished && result->store == nullptr))
                         result->error = AudioDocument::diskFullMessage;
                     return result->store != nullptr;
                 },
                 [weak, result, start, end, rate, label = plan.label, job = work->document] (bool ok, bool cancelled)
                 {
                     if (weak == nullptr)
                         return;

                     auto& h = weak->host;
                     if (! ok)
                     {
                         h.getStatusLine().setStatus (cancelled ? cancelledText : "Stretch failed");
                         // The message box needs an error text. A cancel, or a failure without
                         // one, shows in the status line only.
                         if (! cancelled && result->error.isNotEmpty())
                             weak->app.showMessageBox (juce::MessageBoxIconType::WarningIcon,
                                                       EffectActions::failureTitle ("Stretch"), result->error);
                         return;
                     }

                     auto* found = weak->findTarget (job, "Stretch");
                     if (found == nullptr)
                     {
                         // Drops the finished audio now, since there is no document left to put it
                         // in.
                         result->store = nullptr;
                         return;
                     }

                     auto& target = *found;
                     // Taken from the store itself, so the status shows the length really
                     // produced, not one computed from the ratio.
                     const auto newLength = result->store->length;
                     h.getEdits().applyEdit (target, [&target, &result, start, end, label]
                     {
                         // The replacement may be longer or shorter than the range: at a ratio of
                         // 1.5, ten seconds become about fifteen and what follows moves back.
                         target.replaceRange (start, end, { { result->store, 0, result->store->length } }, label);
                     });
                     weak->sayResult (target, label + " (" + formatTime (end - start, rate) + " -> " + formatTime (newLength, rate) + ")");
                 });
}

//==============================================================================
// Delete Silence

void EffectCommands::findSilence (float thresholdDb, double minimumMs, double keptMs)
{
    // The search streams the range and keeps only the gaps, so it takes any
    // length; on an empty file it runs too, and finds nothing to shorten.
    const auto work = takeWorkRange ("Delete Silence", false, true);
    if (! work)
        return;

    const auto layout = work->layout;
    const auto start = work->start, end = work->end;
    const int channels = work->channels;
    const auto rate = work->rate;
    // Start and end pairs in document positions, filled by the work function and marking the parts
    // to take out.
    auto gaps = std::make_shared<std::vector<AudioDocument::SampleRange>>();
    juce::WeakReference<EffectCommands> weak (this);

    // The second argument turns true above five minutes: at 48000 Hz, for a range over 14400000
    // samples.
    app.runTask ("Finding silence", end - start > (juce::int64) (rate * 300.0),
                 [layout, gaps, start, length = end - start, channels, rate, thresholdDb, minimumMs, keptMs]
                 (const EffectProgress& progress)
                 {
                     // The reader is offset by start, so the finder sees the range as beginning at
                     // sample 0.
                     const fx::SampleReader reader = sequentialSource (layout, start);

                     // The finder's positions are relative to the range and are shifted back here.
                     // In a range that starts at 48000, a gap from 1000 to 5000 is stored as 49000
                     // to 53000.
                     for (const auto& gap : fx::findSilence (reader, channels, length, rate, thresholdDb, minimumMs, keptMs, progress))
                         gaps->push_back ({ start + gap.start, start + gap.end });
                     // Finding nothing is a success too. The completion recognises it by the empty
                     // list.
                     return true;
                 },
                 [weak, gaps, rate, job = work->document] (bool ok, bool)
                 {
                     if (weak == nullptr || ! ok)
                         return;

                     auto* found = weak->findTarget (job, "Delete Silence");
                     if (found == nullptr)
                         return;

                     auto& target = *found;
                     if (gaps->empty())
                     {
                         weak->sayResult (target, "No silence long enough to shorten");
                         return;
                     }

                     // Summed from the list before the edit. Two gaps of 4000 and 6000 samples
                     // give 10000 removed.
                     juce::int64 removed = 0;
                     for (const auto& gap : *gaps)
                         removed += gap.second - gap.first;

                     // The ranges go over in one call because they all refer to the layout before
                     // the edit. Deleting them one at a time from the front would shift every
                     // later position.
                     weak->host.getEdits().applyEdit (target, [&target, &gaps] { target.deleteRanges (*gaps); });
                     weak->sayResult (target, EffectJobs::deleteSilenceStatus ((int) gaps->size(), removed, rate));
                 });
}

//==============================================================================
// Loudness statistics

void EffectCommands::showLoudnessStatistics()
{
    // A measurement of a prefix must not be reported as the whole file.
    const auto work = takeWorkRange ("Loudness Statistics", true);
    if (! work)
        return;

    const bool selected = work->selected;
    const auto rate = work->rate;

    // Measured block by block from the store files on the job: nothing of the
    // range is copied or mapped, so an hour needs no more memory than a minute.
    auto result = std::make_shared<fx::Loudness>();
    // Pairs the layout with the start and end to measure, so the task works from what was taken
    // here and not from the live document.
    const BlockRange range { work->layout, work->start, work->end, 3, rate };
    const auto count = range.getLength();
    juce::WeakReference<EffectCommands> weak (this);

    app.runTask ("Measuring loudness", count > (juce::int64) (rate * 60.0),
                 [range, result] (const EffectProgress& progress)
                 {
                     return BlockRunner::measureLoudness (range, *result, progress);
                 },
                 [weak, result, selected, count, rate, job = work->document] (bool ok, bool)
                 {
                     // A cancelled or failed measurement shows nothing, so no partial figures
                     // appear.
                     if (weak == nullptr || ! ok)
                         return;

                     // Shown even if the document has gone meanwhile, because the report needs
                     // only the result and the values captured at the start.
                     weak->app.showMessageBox (juce::MessageBoxIconType::InfoIcon, "Loudness Statistics",
                                               EffectJobs::loudnessReport (*result, selected, count, rate));
                     // The measurement is of the file it began on, which the status names when another shows.
                     if (const auto* measured = job.find (weak->host.getEdits()))
                         weak->sayResult (*measured, EffectJobs::loudnessStatus (*result));
                     else
                         weak->host.getStatusLine().setStatus (EffectJobs::loudnessStatus (*result) + " (" + job.getName() + ")");
                 });
}

//==============================================================================
// Convert Sample Type

void EffectCommands::showConvertSampleTypeDialog()
{
    const auto& doc = host.getDocument();
    if (! doc.isLoaded() || host.getViews().currentView() != EditorView::edit)
        return;

    // A file has one rate and one channel count: the conversion is never of
    // the selection alone, so the dialog does not say "Applies to the selection".
    const auto dialog = EffectJobs::convertDialog (doc.getSampleRate(), doc.getNumChannels());
    juce::WeakReference<EffectCommands> weak (this);
    showEffectDialog (dialog.title, dialog.params, [weak] (EffectValues values)
    {
        if (weak != nullptr)
            weak->runConvertSampleType (std::move (values));
    }, "Converts the whole file.");
}

// Converts the whole document on a task and swaps the result in as one edit. The document is
// fetched again here because the dialog was open in between.
void EffectCommands::runConvertSampleType (EffectValues values)
{
    auto& doc = actedOn();
    if (! doc.isLoaded())
        return;

    double newRate = 0.0;
    int newChannels = 1;
    // Turns the list indices from the dialog into a real rate and a channel count of 1 or 2.
    EffectJobs::convertTarget (std::move (values), newRate, newChannels);

    const auto layout = doc.getLayout();
    const auto oldRate = doc.getSampleRate();
    // Both must already match to skip the work. Going from stereo to mono at the same rate still
    // has to run.
    if (ratesMatch (newRate, oldRate) && newChannels == layout->numChannels)
        return;

    host.getShell().stopTransport();
    auto store = std::make_shared<SampleStorePtr>();
    // Set by convertLayout when progress asks it to stop. It lets the completion tell that from a
    // failed write, as both leave a null store.
    auto stopped = std::make_shared<bool> (false);
    const JobDocument job (doc);
    juce::WeakReference<EffectCommands> weak (this);

    // The limit is two minutes at the old rate, because totalLength counts samples before
    // conversion: at 44100 Hz, more than 5292000.
    app.runTask ("Converting", layout->totalLength > (juce::int64) (oldRate * 120.0),
                 [layout, store, stopped, oldRate, newRate, newChannels] (const EffectProgress& progress)
                 {
                     *store = EffectJobs::convertLayout (*layout, oldRate, newRate, newChannels, progress, *stopped);
                     return *store != nullptr;
                 },
                 [weak, store, stopped, newRate, newChannels, job] (bool ok, bool cancelled)
                 {
                     if (weak == nullptr)
                         return;

                     auto& h = weak->host;
                     if (! ok)
                     {
                         // A cancel and a full disk read differently.
                         if (cancelled || *stopped)
                         {
                             h.getStatusLine().setStatus ("Convert cancelled");
                             return;
                         }

                         h.getStatusLine().setStatus (AudioDocument::diskFullMessage);
                         weak->app.showMessageBox (juce::MessageBoxIconType::WarningIcon, "Convert Sample Type",
                                                   AudioDocument::diskFullMessage);
                         return;
                     }

                     auto* found = weak->findTarget (job, "Convert Sample Type");
                     if (found == nullptr)
                     {
                         *store = nullptr;
                         return;
                     }

                     auto& target = *found;
                     h.getEdits().applyEdit (target, [&target, &store, newRate, newChannels]
                     {
                         // The store is passed together with the rate and channel count it was
                         // made for. The three have to stay in step, or the audio would play at
                         // the wrong speed.
                         target.convertSampleType (*store, newRate, newChannels);
                     });
                     weak->sayResult (target, "Converted to " + juce::String ((int) newRate) + " Hz " + (newChannels == 1 ? "mono" : "stereo"));
                 });
}

//==============================================================================
// Graphic Equalizer

GraphicEqEditor* EffectCommands::getGraphicEqEditor() const
{
    // Gives null when no window is open and also when the window's content is of another type, so
    // callers have to check.
    if (auto* window = graphicEqWindow.getComponent())
        return dynamic_cast<GraphicEqEditor*> (window->getContentComponent());
    return nullptr;
}

// Opens the equalizer window with the remembered gains, or applies those gains straight away when
// repeating without a dialog. The window is asynchronous: this returns at once and the callbacks
// set below do the rest.
void EffectCommands::showGraphicEq()
{
    const auto& doc = host.getDocument();
    if (! doc.isLoaded() || host.getViews().currentView() != EditorView::edit)
        return;

    GraphicEqEditor::Gains gains {};
    for (int band = 0; band < 10; ++band)
    {
        const auto found = rememberedValues.find (bandKey (band));
        // A band that was never remembered starts at 0.
        gains[(size_t) band] = found != rememberedValues.end() ? (float) found->second : 0.0f;
    }

    if (repeatWithoutDialog)
    {
        applyGraphicEq (gains);
        return;
    }

    auto* parent = app.getDialogParent();
    // Allows one equalizer window at a time, and none while another effect dialog is open. This
    // stands before the editor is created, so leaving here leaks nothing.
    if (graphicEqWindow != nullptr || openEffectDialog != nullptr || parent == nullptr)
        return;

    // A plain pointer, because setOwned below gives the editor to the window. From then on it is
    // valid only as long as the window's content exists.
    auto* editor = new GraphicEqEditor (gains, appliesToText());

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = graphicEqTitle;
    options.dialogBackgroundColour = Palette::window;
    options.content.setOwned (editor);
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    graphicEqWindow = options.launchAsync();

    juce::WeakReference<EffectCommands> weak (this);
    // The document is noted as the window opens, so the gains are applied to that one even if
    // another is current when OK is pressed.
    editor->onOk = [weak, openedOn = JobDocument (doc)] (const GraphicEqEditor::Gains& chosen)
    {
        if (weak == nullptr)
            return;

        // The preview ends before the window closes and before the gains are applied, so the live
        // effect is not still playing over audio that has already been equalized.
        weak->stopEqPreview();
        if (auto* window = weak->graphicEqWindow.getComponent())
            window->exitModalState (1);

        // The apply runs once the window is gone.
        juce::MessageManager::callAsync ([weak, chosen, openedOn]
        {
            // Checked a second time because this runs from a later message, and the object may
            // have gone since OK was pressed.
            if (weak != nullptr)
                weak->runOn (openedOn, graphicEqTitle, [&weak, &chosen] { weak->applyGraphicEq (chosen); });
        });
    };
    editor->onCancel = [weak]
    {
        if (weak == nullptr)
            return;

        weak->stopEqPreview();
        if (auto* window = weak->graphicEqWindow.getComponent())
            window->exitModalState (0);
    };
    // Capturing editor as a plain pointer works because the callback is a member of that same
    // editor.
    editor->onPreview = [weak, editor] (bool on)
    {
        if (weak == nullptr)
            return;

        // Serves both directions: it is all that switching off needs, and switching on again
        // starts with a fresh effect instead of a second one beside the first.
        weak->stopEqPreview();
        if (! on)
            return;

        weak->eqLive = std::make_unique<EqLive>();
        // The gains are set before the effect is handed to the preview source, so the first block
        // played already has them. Playback starts last.
        weak->eqLive->setGains (editor->getGains());
        weak->app.getPreviewSource().setLive (weak->eqLive.get());
        weak->host.playLooped();
    };
    editor->onChange = [weak] (const GraphicEqEditor::Gains& changed)
    {
        // Moves reach the sound only while a preview exists. Otherwise the editor keeps the gains
        // itself until OK or the next preview.
        if (weak != nullptr && weak->eqLive != nullptr)
            weak->eqLive->setGains (changed);
    };
    // Catches the ways of closing that pass neither OK nor Cancel. After those two it finds no
    // live effect left and does nothing.
    editor->onClosed = [weak]
    {
        if (weak != nullptr)
            weak->stopEqPreview();
    };
}

// Remembers the gains and then runs the equalizer over the audio. They are stored first, so the
// window offers them again even if the run is cancelled.
void EffectCommands::applyGraphicEq (const GraphicEqEditor::Gains& gains)
{
    for (int band = 0; band < 10; ++band)
        rememberedValues[bandKey (band)] = (double) gains[(size_t) band];

    runBlocks (graphicEqTitle, "Graphic EQ applied", BlockEffects::graphicEq (gains), nullptr, false);
}

// Ends a running preview and may be called at any time. With no live effect it returns before
// touching the transport, so ordinary playback is not interrupted.
void EffectCommands::stopEqPreview()
{
    if (eqLive == nullptr)
        return;

    host.getShell().stopTransport();

    // Out of the audio path first, then deleted: the audio thread never
    // reaches a deleted effect.
    app.getPreviewSource().setLive (nullptr);
    eqLive.reset();
}
