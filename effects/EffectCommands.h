#pragma once

#include "document/Layout.h"
#include "editor/JobDocument.h"
#include "editview/EditViewHost.h"
#include "effects/BlockRunner.h"
#include "effects/EffectActions.h"
#include "effects/EffectsAppHost.h"
#include "effects/GraphicEqEditor.h"
#include "fx/EqLive.h"
#include "fx/NoiseReduction.h"

#include <map>
#include <memory>
#include <optional>

/** The Effects, Generate and Analyze menus on the open file: one dialog,
    one runner and the effects' own jobs, each ending in one undo step.

    The application's effects controller owns one, and the commands it
    registers (the effects, Repeat Last Command) run here. Other features reach the shared machinery through
    two entry points:
    - showEffectDialog: the parameter dialog, with the remembered values and
      Repeat Last Command's run without a dialog;
    - runProcessing: an in-place ProcessFn over the selection (or the whole
      file) on the edited channels, on a job with progress and cancel, written
      back as one undo step named by its label.
    Clean Up Speech takes noise out through the helper program
    deep-filter, then gives the voice the studio-voice treatment.

    Dialogs show only when the app host gives a dialog parent (never in a
    headless run, where a dialog command runs only through the repeat flag).
    Jobs never touch the document: they work on their own copy of the audio,
    or on the immutable Layout they took, and their completions run on the
    message thread. Message thread only.
*/
class EffectCommands
{
public:
    /** The remembered dialog values and the repeat flag are the owner's, shared
        with its other dialogs (Mix Paste). */
    EffectCommands (EditViewHost& host, EffectsAppHost& app,
                    std::map<juce::String, double>& rememberedValues, bool& repeatWithoutDialog);

    /** Calls shutdown. */
    ~EffectCommands();

    /** Ends the live preview and closes the open dialog and the Graphic
        Equalizer window; their callbacks then find nothing to call. The owner
        calls it while the transport and the document still exist. */
    void shutdown();

    //==========================================================================
    // The menus' commands

    /** The effect command that ran last (0 before the first). */
    int getLastEffect() const noexcept                                  { return lastEffectCommand; }

    /** Runs an effect command: its dialog, or at once (Silence, Invert,
        Reverse, Remove DC Offset, DeClip), the noise profile capture, or the
        Graphic Equalizer window. With repeat set, a
        dialog is skipped and its remembered values (or defaults) are used. */
    void runEffect (int commandId, bool repeat);

    /** Generate Silence, Tones or Noise. */
    void showGenerateDialog (int commandId);

    /** Loudness Statistics of the selection or the whole file. */
    void showLoudnessStatistics();

    bool hasNoiseProfile() const noexcept                               { return ! noiseProfile.isEmpty(); }
    const fx::NoiseProfile& getNoiseProfile() const noexcept            { return noiseProfile; }

    /** Convert Sample Type's dialog, and its OK. */
    void showConvertSampleTypeDialog();
    void runConvertSampleType (EffectValues values);

    //==========================================================================
    // The shared entry points

    /** Shows a parameter dialog titled `title` (message empty: "Applies to the
        selection." or "Applies to the whole file."), or, with the repeat flag
        set, calls the action at once with the remembered values. A request
        while a dialog is open is dropped. OK remembers the values under
        title + "/" + key and calls the action. */
    void showEffectDialog (const juce::String& title, const std::vector<EffectParam>& params,
                           EffectAction action, const juce::String& message);

    /** Runs process on the selection (or the whole file) as one undo step
        named label. Nothing without a loaded, non-empty document in the Edit
        View. A progress window shows for more than 90 s of audio or when forced.
        The range is read on the job, so the progress window shows at once.
        name is the effect's own ("Invert", beside the label "Inverted"):
        the box that tells the run failed (no memory, a full temp folder)
        is titled by it (EffectActions::failureTitle). */
    void runProcessing (const juce::String& name, const juce::String& label, ProcessFn process, OnDone onDone,
                        bool forceProgress);

    /** The same for an effect computed block by block: the range streams from
        the document's stores through the effect into a new store, so no
        copy of the range is held in memory. */
    void runBlocks (const juce::String& name, const juce::String& label, std::shared_ptr<BlockEffect> effect,
                    OnDone onDone, bool forceProgress);

    /** The same for a chain of block effects, each over the last one's
        result (BlockRunner::runStages), as one undo step, on document (an
        open file, current or not; its selection, or all of it). */
    void runBlockStages (AudioDocument& document, const juce::String& name, const juce::String& label,
                         std::vector<BlockRunner::Stage> stages, OnDone onDone, bool forceProgress);

    /** Writes count samples of fill into a new store and puts it in place of
        the selection, at the cursor, or as a new file. */
    void generate (juce::int64 count, int channels, double sampleRate, const juce::String& label, FillFn fill);

    /** Stretches the selection (or the whole file) by ratio and shifts its pitch. */
    void runStretch (double ratio, double semitones);

    /** Shortens the quiet gaps of the selection (or the whole file). */
    void findSilence (float thresholdDb, double minimumMs, double keptMs);

    /** Opens the Graphic Equalizer (with the repeat flag: applies the remembered gains). */
    void showGraphicEq();
    void applyGraphicEq (const GraphicEqEditor::Gains& gains);
    void stopEqPreview();

    //==========================================================================
    // State, for the owner and for tests

    juce::AlertWindow* getOpenEffectDialog() const noexcept             { return openEffectDialog.getComponent(); }
    juce::DialogWindow* getGraphicEqWindow() const noexcept             { return graphicEqWindow.getComponent(); }
    GraphicEqEditor* getGraphicEqEditor() const;
    EqLive* getEqLive() const noexcept                                  { return eqLive.get(); }

    /** The longest range the runner, the stretch and the report take;
        tests lower it. */
    juce::int64 maxProcessLength = 2147483647;

    /** The information box of a range over maxProcessLength. */
    juce::String tooLongText() const;

private:
    struct Run;
    void applyEffect (int commandId, EffectValues values);
    void startRun (AudioDocument& document, const juce::String& name, const juce::String& label, ProcessFn process,
                   std::vector<BlockRunner::Stage> stages, OnDone onDone, bool forceProgress);
    void finishEffect (const std::shared_ptr<Run>& run, bool ok, bool cancelled);

    /** Puts a text about a finished job's result in target on the status
        line, naming target when it is not the file shown. */
    void sayResult (const AudioDocument& target, const juce::String& text);

    /** The document a finished job began on (JobDocument::find); when it
        went meanwhile, says so under jobName and gives nullptr. */
    AudioDocument* findTarget (const JobDocument& job, const juce::String& jobName);
    void captureNoiseProfile();
    void showCleanUpSpeech();
    void applyCleanUpSpeech (EffectValues values, bool deepFilterPresent, const juce::String& missing);
    void onEffectDialogResult (int result, const juce::String& title, const std::vector<EffectParam>& params,
                               const EffectAction& action, const JobDocument& openedOn);

    /** Runs action on the file a dialog was opened on (actedOn() gives it
        meanwhile), whichever file is current now; when that file went,
        says so under title and runs nothing. A dialog opened on an empty
        file (Generate's new file, Batch Process on files) acts on no audio
        of it: filled or gone meanwhile, its action runs as it would have. */
    void runOn (const JobDocument& openedOn, const juce::String& title, const std::function<void()>& action);

    /** The file a command works on: while a dialog's answer runs, the file
        the dialog was opened on; else the live one. */
    AudioDocument& actedOn();
    /** What an effect works on: the selection, or else the whole file. */
    struct WorkRange
    {
        JobDocument document;   // the file the result goes back to
        juce::int64 start = 0, end = 0;
        bool selected = false;
        double rate = 44100.0;
        int channels = 0;
        LayoutPtr layout;   // the document's audio as the range was taken

        juce::int64 getLength() const noexcept                          { return end - start; }
    };

    /** Stops the transport and takes the range an effect works on; nothing
        without a loaded document in the Edit View, nor for an empty one
        unless emptyAllowed. With limitLength a range over maxProcessLength
        gives nothing but the information box tooLongText() under title: a
        job that took a part must not be reported as the whole. */
    std::optional<WorkRange> takeWorkRange (const juce::String& title, bool limitLength, bool emptyAllowed = false);

    /** The same on a given open file: the Edit View is asked for only when
        it is the live one. */
    std::optional<WorkRange> takeWorkRange (AudioDocument& document, const juce::String& title, bool limitLength,
                                            bool emptyAllowed);
    /** "Applies to the selection." or "Applies to the whole file.": what a dialog's effect will change. */
    juce::String appliesToText() const;
    static std::pair<juce::int64, juce::int64> workRange (const AudioDocument& document);

    EditViewHost& host;
    EffectsAppHost& app;
    std::map<juce::String, double>& rememberedValues;
    bool& repeatWithoutDialog;

    int lastEffectCommand = 0;

    /** The file whose job is finishing, while its completion runs: the
        effects' own status texts name it when it is not the one shown. */
    AudioDocument* finishing = nullptr;

    /** The file an answered dialog was opened on, while its action runs (see runOn). */
    AudioDocument* answeredFor = nullptr;

    /** The parameter dialog asked for and not yet answered (the window's box queue owns it). */
    juce::Component::SafePointer<juce::AlertWindow> openEffectDialog;
    fx::NoiseProfile noiseProfile;
    std::unique_ptr<EqLive> eqLive;
    juce::Component::SafePointer<juce::DialogWindow> graphicEqWindow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EffectCommands)
    JUCE_DECLARE_NON_COPYABLE (EffectCommands)
};
