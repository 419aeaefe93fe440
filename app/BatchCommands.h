#pragma once

#include "editor/CommandRegistry.h"
#include "app/CommandTable.h"
#include "editor/EditorServices.h"
#include "app/FilesHost.h"
#include "document/AudioDocument.h"
#include "effects/BatchWorkers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class EffectCommands;

/** Batch Process and Export Between Cues: the choosers and dialogs that
    collect a run, the background job that calls the workers, and the
    summary on the status line, in the log and in an alert.

    Every step is reached through a callback of the one before it and does
    nothing once this object is gone; the completions then only log. The
    steps after the dialogs are public, so that a run can be started without
    any window. Message thread only. */
class BatchCommands
{
public:
    BatchCommands (EditorServices& services, FilesHost& files, EffectCommands& effects, juce::AudioFormatManager& formats);

    /** Registers this feature's commands: rows, state rules and the
        actions that run on the target (none for a null target). */
    static void registerCommands (CommandRegistry& registry, BatchCommands* target);

    //==========================================================================
    // Batch Process

    /** Asks for the audio files, then the steps, the format and the folder. */
    void batchProcess();

    /** The steps dialog for the chosen files (none: nothing happens). */
    void showBatchProcessSteps (const juce::StringArray& files);

    /** The format and folder for the confirmed steps. The options are given
        no source rate or channel count: the files vary, and "Same as each
        file" keeps each one's own. */
    void showBatchProcessSetup (const juce::StringArray& files, EffectValues values);

    /** Runs the job into chosenFile's folder (its name is not used). */
    void startBatchProcess (const juce::StringArray& files, const BatchSteps& steps, const juce::File& chosenFile,
                            const ExportFormat& format);

    //==========================================================================
    // Export Between Cues

    /** Takes the stretches and the audio of the open document, then asks
        for the level, the format, the folder and the start of the names. */
    void exportBetweenCues();

    /** The format, folder and names for the confirmed level. */
    void showExportBetweenCuesSetup (const CueExportSource& source, EffectValues values);

    /** Runs the job: the files go into chosenFile's folder, named from its
        name without the extension. */
    void startExportBetweenCues (const CueExportSource& source, const BatchSteps& steps, const juce::File& chosenFile,
                                 const ExportFormat& format);

    /** What Export Between Cues works from: the open document's stretches
        between its cues, its Layout, rate and channel count, all at once. */
    static CueExportSource captureCueExport (const AudioDocument& document);

private:
    struct BatchRun;
    struct ExportRun;
    static void batchProcessFinished (juce::WeakReference<BatchCommands> self, const BatchRun& run, bool cancelled);
    static void exportBetweenCuesFinished (juce::WeakReference<BatchCommands> self, const ExportRun& run, bool ok,
                                           bool cancelled);

    EditorServices& services;
    FilesHost& filesHost;
    EffectCommands& effects;
    juce::AudioFormatManager& formats;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BatchCommands)
    JUCE_DECLARE_NON_COPYABLE (BatchCommands)
};
