#pragma once

#include "editor/CommandRegistry.h"
#include "app/CommandTable.h"
#include "editor/EditorServices.h"
#include "editor/JobDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class AudioDocument;
class AutoEditPanel;
class EffectCommands;
class WaveformView;

namespace autoedit
{
struct Analysis;
struct Cut;
} // namespace autoedit

/** Auto Edit: its command with its checks, the listening run in the
    background, the review window with the cut markers on the waveform,
    Apply with the optional clean-up pass, and the model download dialog.
    The main component owns one, made after the effects (whose runner does
    the clean-up) and gone before them. Message thread only.
*/
class AutoEditController
{
public:
    /** passMainKeysOn, when given, lets the review window hear the main
        window's keys, so Space plays the cut the review moved to. */
    AutoEditController (EditorServices& services, AudioDocument& liveDocument, WaveformView& waveformView,
                        EffectCommands& effects, std::function<void (juce::Component&)> passMainKeysOn = {});

    /** Registers this feature's commands: rows, state rules and the
        actions that run on the target (none for a null target). */
    static void registerCommands (CommandRegistry& registry, AutoEditController* target);

    /** The command: checks the view, the helpers and the models, then listens
        to the selection (or the whole file) in the background and opens the
        review with what it found. Reports on the status line, in a warning
        box or in the log. Missing models of the optional helpers are offered
        for download first; without the offer (a declined download) the run
        leaves out the stages that need them. */
    void run();
    void run (bool offerModelDownload);

    /** The end of the listening run, on the message thread: opens the review
        for the analysis, or reports the cancel or the failure (error). */
    void finished (std::shared_ptr<const autoedit::Analysis> result, const juce::String& error,
                   bool ok, bool cancelled);

    /** Opens the review window for an analysis (closing an open review first)
        and marks its cuts on the waveform. */
    void showReview (std::shared_ptr<const autoedit::Analysis> analysis);

    /** Ends the review, keeping its level choice for the next; the document
        stays as it is. The window goes on a later turn of the message loop. */
    void closeReview();

    /** The user closed the review without applying it (Close, the window's
        close button): ends it, and the status line says nothing was cut
        instead of still asking for the review. */
    void dismissReview();

    /** The cuts as markers on the waveform, relative to the analysed range. */
    void showMarkers (const std::vector<autoedit::Cut>& cuts);

    /** Selects a cut's stretch in the Edit View; nothing once the file changed. */
    void selectCut (const autoedit::Cut& cut);

    /** Applies the cuts that are on as one undo step, then the chosen
        clean-up as a second, to the file that was analysed, whichever file
        is current; once that file changed or went, nothing but the status
        line saying so. */
    void apply (const std::vector<autoedit::Cut>& cuts);

    /** Marks an open review stale once the analysed file's audio is no
        longer the analysed one, and shows the cut markers only while that
        file is the one on screen (the main component asks on every change
        of the live document). */
    void checkStale();

    /** Opens the model download dialog, or brings the open one to the front. */
    void showModelDownload();

    /** The download dialog's end: closes it and runs Auto Edit again. Any
        other end of the dialog runs Auto Edit without the missing models. */
    void modelsDownloaded();

    /** The review's state, for the console test and for tests. */
    AutoEditPanel* getPanel() const noexcept                                   { return panel; }
    juce::DocumentWindow* getWindow() const noexcept                           { return window.get(); }
    const std::shared_ptr<const autoedit::Analysis>& getAnalysis() const noexcept { return analysis; }
    void setAnalysis (std::shared_ptr<const autoedit::Analysis> analysis);
    int getLevel() const noexcept                                              { return level; }
    juce::DialogWindow* getModelDownloadDialog() const noexcept                { return modelDownloadDialog.getComponent(); }

private:
    /** True when an analysis is under review and the file it was made of still holds its audio. */
    bool stillApplies() const;

    /** The open file the review is of while it still holds the analysed audio; else nullptr. */
    AudioDocument* reviewedDocument() const;

    EditorServices& services;
    AudioDocument& document;
    WaveformView& waveformView;
    EffectCommands& effects;
    std::function<void (juce::Component&)> passMainKeysOn;

    /** The review: its window (and those closing until their deletion runs),
        its panel, the analysis under review, and the level choice kept
        between reviews (0 Light, 1 Standard, 2 Aggressive). */
    std::unique_ptr<juce::DocumentWindow> window;
    std::vector<std::unique_ptr<juce::DocumentWindow>> closingWindows;
    AutoEditPanel* panel = nullptr;
    std::shared_ptr<const autoedit::Analysis> analysis;

    /** The file the last listening run began on, and the one under review:
        another file may be current by the time the run ends or Apply is
        pressed. */
    JobDocument listenedTo, reviewed;
    bool markersShown = false;
    int level = 1;
    juce::Component::SafePointer<juce::DialogWindow> modelDownloadDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutoEditController)
    JUCE_DECLARE_NON_COPYABLE (AutoEditController)
};
