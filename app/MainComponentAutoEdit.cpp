// Auto Edit on the main component: the command with its checks, the
// listening run in the background, the review window with the cut markers,
// Apply with the optional clean-up pass, and the model download dialog.
#include "app/MainComponent.h"

#include "app/MainCommands.h"
#include "autoedit/AnalysisRun.h"
#include "autoedit/AutoEditPanel.h"
#include "autoedit/CutList.h"
#include "autoedit/HelperPrograms.h"
#include "autoedit/ModelDownloadPanel.h"
#include "autoedit/SpeechCleanUp.h"
#include "autoedit/SpeechModels.h"
#include "effects/AutoEditCleanUp.h"
#include "editview/TimeRuler.h"
#include "ui/Palette.h"

namespace
{
const char* const title = "Auto Edit";

/** The review window: its close button ends the review through the main
    component, which deletes the window on a later turn of the message loop. */
class Window : public juce::DocumentWindow
{
public:
    Window (MainComponent& ownerToUse, bool onDesktop)
        : juce::DocumentWindow (title, Palette::window, juce::DocumentWindow::closeButton, onDesktop),
          owner (&ownerToUse)
    {
    }

    void closeButtonPressed() override
    {
        if (owner != nullptr)
            owner->closeAutoEditReview();
    }

private:
    juce::Component::SafePointer<MainComponent> owner;
};

/** A time or sample position of the analysed range, truncated as the markers and the cut selection place it. */
juce::int64 absoluteSample (const autoedit::Analysis& analysis, double seconds)
{
    return analysis.start + (juce::int64) (analysis.rate * seconds);
}

/** The loudness target of the clean-up box's choice; 0: no clean-up. */
double cleanUpTarget (int cleanUpId)
{
    switch (cleanUpId)
    {
        case 1:  return -23.0;
        case 2:  return -16.0;
        case 3:  return -14.0;
        default: return 0.0;
    }
}
} // namespace

void MainComponent::wireAutoEdit()
{
    autoEditButton.setWantsKeyboardFocus (false);
    autoEditButton.setTooltip ("Auto Edit Call: find the ums, repeats, long pauses and presenter mm-hms, and review the "
                               "cuts before applying them");
    autoEditButton.onClick = [this] { runAutoEdit(); };
    addAndMakeVisible (autoEditButton);
}

//==============================================================================
void MainComponent::runAutoEdit()
{
    runAutoEdit (true);
}

void MainComponent::runAutoEdit (bool offerModelDownload)
{
    auto& document = getDocument();
    if (shownView == EditorView::multitrack || ! document.isLoaded() || document.getLength() <= 0)
    {
        setStatus ("Auto Edit works on a call in the Edit View: open one first");
        return;
    }

    const auto missing = autoedit::missingHelpers();
    if (missing.isNotEmpty())
    {
        showWarning (title, "This copy of Wavelot doesn't have Auto Edit's helpers (" + missing + "). Reinstall Wavelot.");
        return;
    }

    // Debian's recogniser model comes with a package, never with a download.
    if (! autoedit::recogniserModelPresent())
    {
        showWarning (title, "Auto Edit's speech recogniser model is missing (" + autoedit::recogniserModelFolder().getFullPathName()
                                + "). Install the Debian package pocketsphinx-en-us.");
        return;
    }
    // The models of whisper-cli and the diarizer are offered for download.
    // They are optional: when the offer is declined (or a test run can show
    // no dialog) the run goes on and leaves out the stages that need them.
    if (offerModelDownload && ! headless && ! autoedit::speechModelsPresent())
    {
        showModelDownload();
        return;
    }

    stopTransport();
    closeAutoEditReview();

    juce::int64 start = 0, length = document.getLength();
    if (document.hasSelection())
    {
        start = document.getSelectionStart();
        length = document.getSelectionEnd() - start;
    }

    const auto layout = document.getLayout();
    const int channels = document.getNumChannels();
    const double rate = document.getSampleRate();
    auto analysis = std::make_shared<autoedit::Analysis>();
    auto error = std::make_shared<juce::String>();

    const auto& file = document.getFile();
    juce::Logger::writeToLog ("Auto Edit: " + formatTime (length, rate) + " of "
                              + (file == juce::File() ? juce::String ("an untitled file") : file.getFileName()));

    const auto job = [layout, channels, rate, start, length, analysis, error] (const autoedit::AnalysisProgress& progress)
    {
        return autoedit::runAnalysis (layout, channels, rate, start, length, *analysis, *error, progress);
    };
    juce::WeakReference<MainComponent> weak (this);
    const auto done = [weak, analysis, error] (bool ok, bool cancelled)
    {
        if (auto* owner = weak.get())
            owner->autoEditFinished (analysis, *error, ok && ! cancelled, cancelled);
    };

    // A test run has no window to show the stages in: the job runs here.
    if (headless)
    {
        done (job ([] (float, const juce::String&) { return true; }), false);
        return;
    }

    launchBackgroundTask (title,
                          [job] (BackgroundTask& task)
                          {
                              return job ([&task] (float value, const juce::String& stage)
                                          {
                                              task.setStatusMessage (stage);
                                              task.setProgress (juce::jlimit (0.0f, 1.0f, value));
                                              return ! task.shouldCancel();
                                          });
                          },
                          done, this);
}

void MainComponent::autoEditFinished (std::shared_ptr<const autoedit::Analysis> analysis, const juce::String& error,
                                      bool ok, bool cancelled)
{
    if (ok && analysis != nullptr)
    {
        int added = 0;
        for (const auto& word : analysis->words)
            if (word.added)
                ++added;

        juce::Logger::writeToLog ("Auto Edit: " + juce::String ((int) analysis->words.size()) + " words (" + juce::String (added)
                                  + " fillers from the second listen), speakers "
                                  + (analysis->speakersKnown ? analysis->speakersMethod : juce::String ("unknown"))
                                  + ", on " + analysis->device + " in " + juce::String (analysis->elapsedSeconds, 1) + " s");
        showAutoEditReview (std::move (analysis));
        return;
    }

    juce::Logger::writeToLog ("Auto Edit " + (cancelled ? juce::String ("cancelled") : "failed: " + error));
    setStatus (cancelled ? "Auto Edit cancelled" : "Auto Edit failed");
    if (! cancelled)
        showWarning (title, error);
}

//==============================================================================
void MainComponent::setAutoEditAnalysis (std::shared_ptr<const autoedit::Analysis> analysis)
{
    autoEditAnalysis = std::move (analysis);
}

void MainComponent::showAutoEditReview (std::shared_ptr<const autoedit::Analysis> analysis)
{
    closeAutoEditReview();
    autoEditAnalysis = analysis;

    auto panel = std::make_unique<AutoEditPanel> (analysis, autoEditLevel);
    autoEditPanel = panel.get();
    juce::WeakReference<MainComponent> weak (this);
    panel->onCutsChanged = [weak] (const std::vector<autoedit::Cut>& cuts)
    {
        if (auto* owner = weak.get())
            owner->showAutoEditMarkers (cuts);
    };
    panel->onCutClicked = [weak] (const autoedit::Cut& cut)
    {
        if (auto* owner = weak.get())
            owner->selectAutoEditCut (cut);
    };
    panel->onApply = [weak] (const std::vector<autoedit::Cut>& cuts)
    {
        if (auto* owner = weak.get())
            owner->applyAutoEdit (cuts);
    };
    panel->onClose = [weak]
    {
        if (auto* owner = weak.get())
            owner->closeAutoEditReview();
    };
    const int panelWidth = panel->getWidth();

    // A test run puts nothing on the desktop.
    autoEditWindow = std::make_unique<Window> (*this, ! headless);
    autoEditWindow->setUsingNativeTitleBar (true);
    autoEditWindow->setContentOwned (panel.release(), true);
    autoEditWindow->setResizable (true, false);
    autoEditWindow->setAlwaysOnTop (true);

    if (! headless)
    {
        auto* top = getTopLevelComponent();
        const auto screen = top->getScreenBounds();
        const int spare = screen.getWidth() - panelWidth - 20;
        autoEditWindow->setTopLeftPosition (spare > 0 ? screen.getX() + spare : screen.getX(), screen.getY() + 60);
        autoEditWindow->setVisible (true);
    }

    showAutoEditMarkers (autoEditPanel->getCuts());
    setStatus ("Auto Edit: review the cuts, then Apply");
}

void MainComponent::closeAutoEditReview()
{
    if (autoEditPanel != nullptr)
        autoEditLevel = juce::jmax (0, autoEditPanel->getLevelIndex());

    autoEditPanel = nullptr;
    autoEditAnalysis = nullptr;
    waveformView.setMarkers ({});

    if (autoEditWindow == nullptr)
        return;

    // Never deleted inside its own callbacks (the close button, Apply, Close
    // call this): hidden now, deleted on a later turn of the message loop.
    autoEditWindow->setVisible (false);
    closingAutoEditWindows.push_back (std::move (autoEditWindow));
    juce::WeakReference<MainComponent> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        if (auto* owner = weak.get())
            owner->closingAutoEditWindows.clear();
    });
}

void MainComponent::showAutoEditMarkers (const std::vector<autoedit::Cut>& cuts)
{
    std::vector<WaveformView::Marker> markers;
    if (autoEditAnalysis != nullptr)
        for (const auto& cut : cuts)
            markers.push_back ({ absoluteSample (*autoEditAnalysis, cut.start), absoluteSample (*autoEditAnalysis, cut.end),
                                 autoedit::cutKindColour (cut.kind), cut.on && cut.applicable });

    waveformView.setMarkers (std::move (markers));
}

bool MainComponent::autoEditStillApplies() const
{
    return autoEditAnalysis != nullptr && getDocument().getLayout() == autoEditAnalysis->audio;
}

void MainComponent::checkAutoEditStale()
{
    if (autoEditPanel != nullptr && autoEditAnalysis != nullptr && ! autoEditStillApplies())
        autoEditPanel->markStale();
}

void MainComponent::selectAutoEditCut (const autoedit::Cut& cut)
{
    if (! autoEditStillApplies())
        return;

    const auto s = absoluteSample (*autoEditAnalysis, cut.start);
    const auto e = absoluteSample (*autoEditAnalysis, cut.end);

    stopTransport();
    auto& document = getDocument();
    document.setSelection (s, e);
    document.setCursor (s);
    document.setEditChannels (3);

    const auto viewStart = document.getViewStart(), viewEnd = document.getViewEnd();
    if (s < viewStart || e > viewEnd)
        waveformView.setViewStart ((s + e) / 2 - (viewEnd - viewStart) / 2);

    document.sendChangeMessage();
}

void MainComponent::applyAutoEdit (const std::vector<autoedit::Cut>& cutsToApply)
{
    if (! autoEditStillApplies())
        return;

    // Everything Apply needs is taken now: ending the review below drops the
    // analysis and the panel, and the cuts may be the panel's own list.
    const auto analysis = autoEditAnalysis;
    const auto cuts = cutsToApply;
    auto* panel = autoEditPanel;
    const int levelIndex = panel != nullptr ? juce::jmax (0, panel->getLevelIndex()) : autoEditLevel;
    const double target = cleanUpTarget (panel != nullptr ? panel->getCleanUpId() : 0);
    const bool phoneIn = panel == nullptr || panel->getModeId() != 2;

    const auto ranges = autoedit::removalRanges (*analysis, cuts);
    const auto edits = autoedit::levelEdits (*analysis, cuts);
    if (ranges.empty() && edits.empty() && target == 0.0)
        return;

    const auto seconds = autoedit::removedSeconds (cuts);
    const auto turns = autoedit::turnsAfterCuts (*analysis, cuts);
    juce::int64 removed = 0;
    for (const auto& range : ranges)
        removed += range.second - range.first;
    int n = 0;
    for (const auto& cut : cuts)
        if (cut.on && cut.applicable)
            ++n;

    autoEditLevel = levelIndex;
    auto& document = getDocument();

    if (! ranges.empty() || ! edits.empty())
    {
        const auto undoName = "Auto Edit (" + juce::String (n) + (edits.empty() ? " cuts)" : " edits)");
        bool applied = false;
        juce::String error;
        applyEdit ([&] { applied = document.applyAutoEdit (edits, ranges, error, undoName); });

        // A refused edit changed nothing: the review stays open to try again.
        if (! applied)
        {
            if (error.isEmpty())
                error = "Nothing was changed.";
            juce::Logger::writeToLog ("Auto Edit failed: " + error);
            setStatus (error);
            return;
        }
    }

    document.setSelection (0, 0);
    const auto secondsText = juce::String (seconds, 1);
    juce::Logger::writeToLog ("Auto Edit applied: " + juce::String (n) + " cuts, " + secondsText + " s");
    setStatus ("Auto Edit: " + juce::String (n) + " cuts, " + secondsText + " s shorter (Ctrl+Z undoes it)");
    closeAutoEditReview();

    if (target == 0.0)
        return;

    // The clean-up pass levels the edited stretch only: the analysed range
    // after the cuts, or the whole file when that is all of it.
    const auto newEnd = analysis->start + analysis->length - removed;
    if (analysis->start > 0 || newEnd < document.getLength())
    {
        document.setSelection (analysis->start, juce::jmin (document.getLength(), newEnd));
        document.setEditChannels (3);
    }

    // Streamed through the stores block by block: a three-hour call is never held in memory.
    commands->getEffects().runBlockStages ("Auto Edit clean-up, " + juce::String ((int) target) + " LUFS",
                                           AutoEditCleanUp::stages (turns, phoneIn, target), {}, false);
}

//==============================================================================
void MainComponent::showModelDownload()
{
    if (auto* open = modelDownloadDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    // A test run opens no dialogs.
    if (headless)
    {
        showWarning (title, "The speech models are missing in " + autoedit::speechModelsFolder().getFullPathName());
        return;
    }

    auto panel = std::make_unique<ModelDownloadPanel>();
    juce::WeakReference<MainComponent> weak (this);
    auto* rawPanel = panel.get();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = Palette::window;
    options.content.setOwned (panel.release());
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    // Every ending but a finished download (Cancel, the close button,
    // Escape, giving up after a failure) ends the modal state with 0: Auto
    // Edit then runs without the stages whose models are missing.
    auto* dialog = options.create();
    modelDownloadDialog = dialog;
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([weak] (int result)
    {
        if (result == 1)
            return;
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* owner = weak.get())
                owner->runAutoEdit (false);
        });
    }), true);

    rawPanel->onFinished = [weak]
    {
        if (auto* owner = weak.get())
            owner->modelsDownloaded();
    };
    rawPanel->onCancel = [weak]
    {
        if (auto* owner = weak.get())
            if (auto* dialog = owner->modelDownloadDialog.getComponent())
                dialog->exitModalState (0);
    };
}

void MainComponent::modelsDownloaded()
{
    juce::Logger::writeToLog ("Auto Edit: speech models downloaded to " + autoedit::speechModelsFolder().getFullPathName());

    if (auto* dialog = modelDownloadDialog.getComponent())
        dialog->exitModalState (1);

    juce::WeakReference<MainComponent> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        if (auto* owner = weak.get())
            owner->runAutoEdit();
    });
}
