/*
 * Collects the settings for two file-writing jobs, then runs each on a background task and reports
 * the outcome. Control passes through a chain of callbacks: file chooser or open document, steps
 * dialog, format and folder, then the start method. What one step learned travels to the next by
 * value in the lambda, together with a weak reference that ends the chain if the object has gone.
 * Each start method puts its inputs and result lists in a shared run record, which the worker
 * fills and the completion reads. The completions are static, so they can write the log line
 * without the object.
 */
#include "app/BatchCommands.h"

#include "app/OpenFiles.h"
#include "app/SaveRules.h"
#include "autoedit/SpeechCleanUp.h"
#include "effects/EffectActions.h"
#include "effects/EffectCommands.h"
#include "ui/CommandIds.h"

namespace
{
const juce::String batchTitle = "Batch Process";
const juce::String exportTitle = "Export Between Cues";
} // namespace

/** What one Batch Process job shares with its completion. */
struct BatchCommands::BatchRun
{
    // Set before the job starts and left alone afterwards, like the steps, format and folder
    // below. The remaining fields are filled by the worker and read by the completion, so the
    // message thread must not touch them in between.
    juce::StringArray files;
    BatchSteps steps;
    ExportFormat format;
    juce::File folder;
    int saved = 0;
    juce::StringArray problems;
    juce::StringArray levelNotes; // saved files that missed the loudness target: "<name>: reached ..."
    juce::StringArray readWarnings; // files read with the import's warning: "<name>: <warning>"
};

/** What one Export Between Cues job shares with its completion. */
struct BatchCommands::ExportRun
{
    CueExportSource source;
    BatchSteps steps;
    ExportFormat format;
    juce::File folder;
    juce::String baseName;
    juce::StringArray written;
    // Empty unless the job failed; the completion relies on this to tell a failure from a cancel.
    juce::String error;
};

void BatchCommands::registerCommands (CommandRegistry& registry, BatchCommands* target)
{
    using namespace CommandIds;
    using B = BatchCommands&;

    // Needs audio and at least one cue, the same conditions exportBetweenCues checks again for
    // direct callers.
    registry.add ({ CommandIds::exportBetweenCues, "Export Between Cues...", "File", {},
                    [] (int, const CommandContext& c) { return c.audio && c.documentHasCues; }, nullptr,
                    actionOn (target, [] (B b) { b.exportBetweenCues(); }) });
    // No state rule here: the files come from a chooser, so the command works without an open
    // document.
    registry.add ({ CommandIds::batchProcess, "Batch Process...", "File", {}, nullptr, nullptr,
                    actionOn (target, [] (B b) { b.batchProcess(); }) });
}

BatchCommands::BatchCommands (EditorServices& servicesToUse, FilesHost& filesToUse, EffectCommands& effectsToUse,
                              juce::AudioFormatManager& formatsToUse)
    : services (servicesToUse), filesHost (filesToUse), effects (effectsToUse), formats (formatsToUse)
{
}

//==============================================================================
void BatchCommands::batchProcess()
{
    services.shell.stopTransport();

    // A headless run has nobody to answer the chooser; it can start at startBatchProcess instead.
    if (services.headless)
        return;

    // The chooser answers through a callback, by which time this object may have been destroyed.
    // The same pattern guards the later steps.
    juce::WeakReference<BatchCommands> self (this);
    filesHost.chooseAudioFiles ("Batch Process: choose the files", [self] (const juce::StringArray& files)
    {
        if (self != nullptr)
            self->showBatchProcessSteps (files);
    });
}

void BatchCommands::showBatchProcessSteps (const juce::StringArray& files)
{
    if (files.isEmpty())
        return;

    // hasDeepFilter wants a string to write to, but just its yes or no matters here: it decides
    // how the list of steps is built.
    juce::String unused;
    juce::WeakReference<BatchCommands> self (this);
    effects.showEffectDialog (batchTitle, batchStepsParams (autoedit::hasDeepFilter (unused)),
                              [self, files] (EffectValues values)
    {
        if (self != nullptr)
            self->showBatchProcessSetup (files, std::move (values));
    }, "Runs the same steps on every file you chose, and saves the results in a folder.");
}

void BatchCommands::showBatchProcessSetup (const juce::StringArray& files, EffectValues values)
{
    const auto steps = batchStepsFromValues (std::move (values));
    // The first file merely suggests where to save. For "talk.mp3" the chooser starts at "talk
    // (processed).wav" in the same folder. The list must not be empty here, which
    // showBatchProcessSteps has already made sure of.
    const juce::File first (files[0]);
    const auto defaultFile = first.getParentDirectory().getChildFile (first.getFileNameWithoutExtension() + " (processed).wav");
    const auto message = juce::String (files.size()) + " files: " + steps.describe()
                       + ". Choose the format, then the folder to save them in (each keeps its own name):";

    juce::WeakReference<BatchCommands> self (this);
    filesHost.chooseExportTarget (batchTitle, message, defaultFile, ExportTarget::folder, 0.0, 0, 0,
                                  [self, files, steps] (const juce::File& chosen, const ExportFormat& format)
    {
        if (self != nullptr)
            self->startBatchProcess (files, steps, chosen, format);
    }, {});
}

void BatchCommands::startBatchProcess (const juce::StringArray& files, const BatchSteps& steps,
                                       const juce::File& chosenFile, const ExportFormat& format)
{
    // Shared by the worker and the completion, so the record lives until both lambdas are gone,
    // even if this object is destroyed during the job.
    auto run = std::make_shared<BatchRun>();
    run->files = files;
    run->steps = steps;
    run->format = format;
    run->folder = chosenFile.getParentDirectory();

    juce::WeakReference<BatchCommands> self (this);
    // The worker takes the format manager's address and not this object's, so it doesn't depend on
    // BatchCommands staying alive. The manager itself has to outlive the job.
    auto* formatManager = &formats;
    // The completion ignores the worker's own result: the saved count and the problem list already
    // tell how far the run got, file by file.
    services.tasks.run ("Batch processing", true,
                  [run, formatManager] (const std::function<bool (float)>& progress)
                  {
                      return batchProcessWorker (run->files, *formatManager, run->folder, run->format, run->steps,
                                                 run->saved, run->problems, progress, &run->levelNotes, &run->readWarnings);
                  },
                  [self, run] (bool, bool cancelled) { batchProcessFinished (self, *run, cancelled); });
}

void BatchCommands::batchProcessFinished (juce::WeakReference<BatchCommands> self, const BatchRun& run, bool cancelled)
{
    // The log gets the full folder path and every list in full, for example "3/5 files" followed
    // by the two that failed. It is written before the check on self, so a run that outlives the
    // object still leaves a record.
    auto line = "Batch Process: " + juce::String (run.saved) + "/" + juce::String (run.files.size()) + " files to "
              + run.folder.getFullPathName() + " (" + run.steps.describe() + ")";
    if (! run.problems.isEmpty())
        line << "; failed: " << run.problems.joinIntoString ("; ");
    if (! run.levelNotes.isEmpty())
        line << "; loudness: " << run.levelNotes.joinIntoString ("; ");
    if (! run.readWarnings.isEmpty())
        line << "; read with a warning: " << run.readWarnings.joinIntoString ("; ");
    juce::Logger::writeToLog (line);

    if (self == nullptr)
        return;

    // A file the true-peak ceiling kept below the target is named with what
    // it reached; several are counted here and listed in the report box.
    auto status = "Batch Process: " + juce::String (run.saved) + " of " + juce::String (run.files.size())
                + " files saved in " + run.folder.getFileName() + (cancelled ? " (cancelled)" : "");
    // With one note the status line quotes it whole; with three it gives the number 3 and the
    // shared target, which keeps the line short.
    if (run.levelNotes.size() == 1)
        status << "; " << run.levelNotes[0];
    else if (run.levelNotes.size() > 1)
        status << "; " << run.levelNotes.size() << " didn't reach " << EffectActions::plainNumber (run.steps.lufs)
               << " LUFS (the true-peak ceiling held the gain back)";
    self->services.status.setStatus (status);

    // A run with nothing to list shows no box, even when it was cancelled, since the status line
    // has said so. A headless run stops here too, because a box would wait for a click.
    if ((run.problems.isEmpty() && run.levelNotes.isEmpty() && run.readWarnings.isEmpty()) || self->services.headless)
        return;

    // Up to three blocks, one for each list that has entries, with a blank line between them.
    juce::StringArray report;
    if (! run.problems.isEmpty())
        report.add (juce::String (run.problems.size()) + " file(s) weren't processed:\n\n" + run.problems.joinIntoString ("\n"));
    if (! run.levelNotes.isEmpty())
        report.add (juce::String (run.levelNotes.size()) + " file(s) didn't reach " + EffectActions::plainNumber (run.steps.lufs)
                    + " LUFS:\n\n" + run.levelNotes.joinIntoString ("\n"));
    // What Open would have said of a file, said here too: it was processed as read.
    if (! run.readWarnings.isEmpty())
        report.add (juce::String (run.readWarnings.size()) + " file(s) were processed as they could be read:\n\n"
                    + run.readWarnings.joinIntoString ("\n"));
    // Missing the loudness target alone is information, as those files were saved. A failed file
    // or a read warning turns the icon into a warning.
    self->services.alerts.showMessage (run.problems.isEmpty() && run.readWarnings.isEmpty() ? juce::MessageBoxIconType::InfoIcon
                                                                                           : juce::MessageBoxIconType::WarningIcon,
                                       batchTitle, report.joinIntoString ("\n\n"), &self->services.window);
}

//==============================================================================
CueExportSource BatchCommands::captureCueExport (const AudioDocument& document)
{
    // The stretches are worked out from the document's current cues, length and rate, so they fit
    // the layout taken just above. Reading the parts at different times could pair stretches with
    // audio they were not measured on.
    CueExportSource source;
    source.layout = document.getLayout();
    source.channels = document.getNumChannels();
    source.sampleRate = document.getSampleRate();
    source.stretches = collectCueStretches (document.getCues(), document.getLength(), document.getSampleRate());
    return source;
}

void BatchCommands::exportBetweenCues()
{
    // This method is public and can be called without the command's state rule, so it checks for
    // itself. A document with cues but no length is turned away as well.
    const auto& document = filesHost.getDocument();
    if (! document.isLoaded() || document.getLength() <= 0 || document.getCues().empty())
        return;

    services.shell.stopTransport();

    // The audio is taken now, with the stretches: an edit or another file
    // made current while the dialogs are up must not reach the export.
    const auto source = captureCueExport (document);
    // Having cues is not enough: collectCueStretches may still return nothing, and then no dialog
    // is opened.
    if (source.stretches.empty())
    {
        services.status.setStatus ("Export Between Cues: the cues leave nothing long enough to save");
        return;
    }

    juce::WeakReference<BatchCommands> self (this);
    // The lambda holds its own copy of the source, which is passed on from step to step until the
    // run record takes it over.
    effects.showEffectDialog (exportTitle, levelOnlyParams(), [self, source] (EffectValues values)
    {
        if (self != nullptr)
            self->showExportBetweenCuesSetup (source, std::move (values));
    }, "Saves each stretch between the cues as a file of its own.");
}

void BatchCommands::showExportBetweenCuesSetup (const CueExportSource& source, EffectValues values)
{
    // The dialog asked for the level alone, so the other steps keep the defaults of BatchSteps.
    BatchSteps steps;
    steps.lufs = batchLevelTarget (values["level"]);

    // The document is used here for a suggested name and folder; the audio and the stretches stay
    // those in source.
    const auto& document = filesHost.getDocument();
    // Tries the file's name without its extension, then the name of an untitled document, then
    // "Recording", so the suggestion is not blank.
    const auto names = OpenFiles::hasFile (document) ? document.getFile().getFileNameWithoutExtension()
                     : document.getUntitledName().isNotEmpty() ? document.getUntitledName()
                     : juce::String ("Recording");
    const auto folder = defaultSaveFolder (document);
    const auto message = juce::String ((int) source.stretches.size())
                       + " files, one for each stretch between the cues. Choose the format, then the folder and the start of their names:";

    // The panel's size estimate covers every file the run writes.
    juce::int64 totalLength = 0;
    // Gaps between stretches don't count. Stretches from 0 to 48000 and from 60000 to 96000 give
    // 48000 + 36000 = 84000.
    for (const auto& stretch : source.stretches)
        totalLength += stretch.end - stretch.start;

    juce::WeakReference<BatchCommands> self (this);
    // Unlike Batch Process, the real rate and channel count are passed, because every file comes
    // from the same source.
    filesHost.chooseExportTarget (exportTitle, message, folder.getChildFile (names + ".wav"), ExportTarget::nameStart,
                                  source.sampleRate, source.channels, totalLength,
                                  [self, source, steps] (const juce::File& chosen, const ExportFormat& format)
    {
        if (self != nullptr)
            self->startExportBetweenCues (source, steps, chosen, format);
    }, {});
}

void BatchCommands::startExportBetweenCues (const CueExportSource& source, const BatchSteps& steps,
                                            const juce::File& chosenFile, const ExportFormat& format)
{
    auto run = std::make_shared<ExportRun>();
    run->source = source;
    run->steps = steps;
    run->format = format;
    // The chosen file is split in two: "talks/interview.wav" gives the folder "talks" and the name
    // start "interview". The extension is dropped, as the format is passed separately.
    run->folder = chosenFile.getParentDirectory();
    run->baseName = chosenFile.getFileNameWithoutExtension();

    juce::WeakReference<BatchCommands> self (this);
    services.tasks.run ("Exporting between cues", true,
                  [run] (const std::function<bool (float)>& progress)
                  {
                      return exportBetweenCuesWorker (run->source, run->folder, run->baseName, run->format, run->steps,
                                                      run->written, run->error, progress);
                  },
                  [self, run] (bool ok, bool cancelled) { exportBetweenCuesFinished (self, *run, ok, cancelled); });
}

void BatchCommands::exportBetweenCuesFinished (juce::WeakReference<BatchCommands> self, const ExportRun& run, bool ok,
                                               bool cancelled)
{
    // A job that stopped without an error was cancelled.
    cancelled = cancelled || (! ok && run.error.isEmpty());
    // Counts the files actually written, so a run that was cancelled or failed halfway still
    // reports those it finished.
    const auto count = juce::String (run.written.size());
    juce::Logger::writeToLog ("Export Between Cues: " + count + " files to " + run.folder.getFullPathName() + " ("
                              + run.steps.describe() + ")"
                              + (ok ? juce::String() : cancelled ? juce::String (", cancelled") : ", failed: " + run.error));

    if (self == nullptr)
        return;

    // A cancel is the user's own choice and raises no warning; it shows up in the status text
    // below.
    if (! ok && ! cancelled)
        self->services.status.showWarning (exportTitle, run.error);

    self->services.status.setStatus ("Export Between Cues: " + count + " files saved in " + run.folder.getFileName()
                          + (ok ? juce::String() : cancelled ? juce::String (" (cancelled)") : " (stopped: " + run.error + ")"));
}
