#include "app/AutoEditController.h"

#include "effects/EffectCommands.h"
#include "document/AudioDocument.h"
#include "editview/WaveformView.h"
#include "ui/CommandIds.h"
#include "autoedit/AnalysisRun.h"
#include "autoedit/AutoEditPanel.h"
#include "autoedit/CutList.h"
#include "autoedit/HelperPrograms.h"
#include "autoedit/ModelDownloadPanel.h"
#include "autoedit/SpeechCleanUp.h"
#include "autoedit/SpeechModels.h"
#include "effects/AutoEditCleanUp.h"
#include "ui/TimeRuler.h"
#include "ui/Palette.h"

namespace
{
const char* const title = "Auto Edit";

/** The review window: its close button ends the review through the
    controller, which deletes the window on a later turn of the message loop. */
class Window : public juce::DocumentWindow
{
public:
    Window (AutoEditController& ownerToUse, bool onDesktop)
        : juce::DocumentWindow (title, Palette::window, juce::DocumentWindow::closeButton, onDesktop),
          owner (&ownerToUse)
    {
    }

    void closeButtonPressed() override
    {
        if (auto* o = owner.get())
            o->dismissReview();
    }

private:
    juce::WeakReference<AutoEditController> owner;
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

void AutoEditController::registerCommands (CommandRegistry& registry, AutoEditController* target)
{
    registry.add ({ CommandIds::autoEdit, "Auto Edit Call...", "Effects", {},
                    [] (int, const CommandContext& c) { return c.ready(); }, nullptr,
                    actionOn (target, [] (AutoEditController& a) { a.run(); }) });
}

AutoEditController::AutoEditController (EditorServices& servicesToUse, AudioDocument& documentToUse,
                                        WaveformView& waveformToUse, EffectCommands& effectsToUse,
                                        std::function<void (juce::Component&)> passMainKeysOnToUse)
    : services (servicesToUse), document (documentToUse), waveformView (waveformToUse), effects (effectsToUse),
      passMainKeysOn (std::move (passMainKeysOnToUse))
{
}

//==============================================================================
void AutoEditController::run()
{
    run (true);
}

void AutoEditController::run (bool offerModelDownload)
{
    if (services.views.currentView() == EditorView::multitrack || ! document.isLoaded() || document.getLength() <= 0)
    {
        services.status.setStatus ("Auto Edit works on a call in the Edit View: open one first");
        return;
    }

    const auto missing = autoedit::missingHelpers();
    if (missing.isNotEmpty())
    {
        services.status.showWarning (title, "This copy of Wavelot doesn't have Auto Edit's helpers (" + missing + "). Reinstall Wavelot.");
        return;
    }

    // Debian's recogniser model comes with a package, never with a download.
    if (! autoedit::recogniserModelPresent())
    {
        services.status.showWarning (title, "Auto Edit's speech recogniser model is missing (" + autoedit::recogniserModelFolder().getFullPathName()
                                     + "). Install the Debian package pocketsphinx-en-us.");
        return;
    }
    // The models of whisper-cli and the diarizer are offered for download.
    // They are optional: when the offer is declined (or a test run can show
    // no dialog) the run goes on and leaves out the stages that need them.
    if (offerModelDownload && ! services.headless && ! autoedit::speechModelsPresent())
    {
        showModelDownload();
        return;
    }

    services.shell.stopTransport();
    closeReview();

    juce::int64 start = 0, length = document.getLength();
    if (document.hasSelection())
    {
        start = document.getSelectionStart();
        length = document.getSelectionEnd() - start;
    }

    const auto layout = document.getLayout();
    const int channels = document.getNumChannels();
    const double rate = document.getSampleRate();
    auto result = std::make_shared<autoedit::Analysis>();
    auto error = std::make_shared<juce::String>();

    listenedTo = JobDocument (document);
    const auto& file = document.getFile();
    juce::Logger::writeToLog ("Auto Edit: " + formatTime (length, rate) + " of "
                              + (file == juce::File() ? juce::String ("an untitled file") : file.getFileName()));

    juce::WeakReference<AutoEditController> weak (this);
    services.tasks.runStaged (title, true,
                     [layout, channels, rate, start, length, result, error] (const TaskRunner::StagedProgress& progress)
                     {
                         return autoedit::runAnalysis (layout, channels, rate, start, length, *result, *error, progress);
                     },
                     [weak, result, error] (bool ok, bool cancelled)
                     {
                         if (auto* owner = weak.get())
                             owner->finished (result, *error, ok && ! cancelled, cancelled);
                     });
}

void AutoEditController::finished (std::shared_ptr<const autoedit::Analysis> result, const juce::String& error,
                                  bool ok, bool cancelled)
{
    if (ok && result != nullptr)
    {
        int added = 0;
        for (const auto& word : result->words)
            if (word.added)
                ++added;

        juce::Logger::writeToLog ("Auto Edit: " + juce::String ((int) result->words.size()) + " words (" + juce::String (added)
                                  + " fillers from the second listen), speakers "
                                  + (result->speakersKnown ? result->speakersMethod : juce::String ("unknown"))
                                  + ", on " + result->device + " in " + juce::String (result->elapsedSeconds, 1) + " s");
        showReview (std::move (result));
        return;
    }

    juce::Logger::writeToLog ("Auto Edit " + (cancelled ? juce::String ("cancelled") : "failed: " + error));
    services.status.setStatus (cancelled ? "Auto Edit cancelled" : "Auto Edit failed");
    if (! cancelled)
        services.status.showWarning (title, error);
}

//==============================================================================
void AutoEditController::setAnalysis (std::shared_ptr<const autoedit::Analysis> analysisToShow)
{
    analysis = std::move (analysisToShow);
}

void AutoEditController::showReview (std::shared_ptr<const autoedit::Analysis> analysisToReview)
{
    closeReview();
    analysis = analysisToReview;

    // The review is of the file the audio came from: the live one when it
    // still holds it, else the one the listening run began on.
    reviewed = analysisToReview != nullptr && document.getLayout() == analysisToReview->audio ? JobDocument (document) : listenedTo;

    auto newPanel = std::make_unique<AutoEditPanel> (analysisToReview, level);
    panel = newPanel.get();
    juce::WeakReference<AutoEditController> weak (this);
    newPanel->onCutsChanged = [weak] (const std::vector<autoedit::Cut>& cuts)
    {
        if (auto* owner = weak.get())
            owner->showMarkers (cuts);
    };
    newPanel->onCutClicked = [weak] (const autoedit::Cut& cut)
    {
        if (auto* owner = weak.get())
            owner->selectCut (cut);
    };
    newPanel->onApply = [weak] (const std::vector<autoedit::Cut>& cuts)
    {
        if (auto* owner = weak.get())
            owner->apply (cuts);
    };
    newPanel->onClose = [weak]
    {
        if (auto* owner = weak.get())
            owner->dismissReview();
    };
    const int panelWidth = newPanel->getWidth();
    const bool headless = services.headless;

    // A test run puts nothing on the desktop.
    window = std::make_unique<Window> (*this, ! headless);
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (newPanel.release(), true);
    window->setResizable (true, false);
    window->setAlwaysOnTop (true);
    // Listening to a cut is what the review is for: with a row clicked, Space
    // and the other transport keys reach the editor as they do from the Cue List.
    if (passMainKeysOn)
        passMainKeysOn (*window);

    if (! headless)
    {
        auto* top = services.window.getTopLevelComponent();
        const auto screen = top->getScreenBounds();
        const int spare = screen.getWidth() - panelWidth - 20;
        window->setTopLeftPosition (spare > 0 ? screen.getX() + spare : screen.getX(), screen.getY() + 60);
        window->setVisible (true);
    }

    showMarkers (panel->getCuts());
    services.status.setStatus ("Auto Edit: review the cuts, then Apply");
}

void AutoEditController::closeReview()
{
    if (panel != nullptr)
        level = juce::jmax (0, panel->getLevelIndex());

    panel = nullptr;
    analysis = nullptr;
    reviewed = {};
    markersShown = false;
    waveformView.setMarkers ({});

    if (window == nullptr)
        return;

    // Never deleted inside its own callbacks (the close button, Apply, Close
    // call this): hidden now, deleted on a later turn of the message loop.
    window->setVisible (false);
    closingWindows.push_back (std::move (window));
    juce::WeakReference<AutoEditController> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        if (auto* owner = weak.get())
            owner->closingWindows.clear();
    });
}

void AutoEditController::dismissReview()
{
    const bool open = panel != nullptr;
    closeReview();
    if (open)
        services.status.setStatus ("Auto Edit review closed: nothing was cut");
}

void AutoEditController::showMarkers (const std::vector<autoedit::Cut>& cuts)
{
    // The markers belong on the analysed file's waveform only.
    std::vector<WaveformView::Marker> markers;
    markersShown = analysis != nullptr && reviewedDocument() == &document;
    if (markersShown)
        for (const auto& cut : cuts)
            markers.push_back ({ absoluteSample (*analysis, cut.start), absoluteSample (*analysis, cut.end),
                                 autoedit::cutKindColour (cut.kind), cut.on && cut.applicable });

    waveformView.setMarkers (std::move (markers));
}

AudioDocument* AutoEditController::reviewedDocument() const
{
    if (analysis == nullptr)
        return nullptr;

    auto* doc = reviewed.find (services.edits);
    return doc != nullptr && doc->getLayout() == analysis->audio ? doc : nullptr;
}

bool AutoEditController::stillApplies() const
{
    return reviewedDocument() != nullptr;
}

void AutoEditController::checkStale()
{
    if (panel == nullptr || analysis == nullptr)
        return;

    if (! stillApplies())
        panel->markStale();

    // Another file came on screen, or the analysed one came back.
    if (markersShown != (reviewedDocument() == &document))
        showMarkers (panel->getCuts());
}

void AutoEditController::selectCut (const autoedit::Cut& cut)
{
    if (! stillApplies())
        return;

    if (reviewedDocument() != &document)
    {
        services.status.setStatus ("Auto Edit's review is of " + reviewed.getName() + ": switch to it to hear its cuts");
        return;
    }

    const auto s = absoluteSample (*analysis, cut.start);
    const auto e = absoluteSample (*analysis, cut.end);

    services.shell.stopTransport();
    document.setSelection (s, e);
    document.setCursor (s);
    document.setEditChannels (3);

    const auto viewStart = document.getViewStart(), viewEnd = document.getViewEnd();
    if (s < viewStart || e > viewEnd)
        waveformView.setViewStart ((s + e) / 2 - (viewEnd - viewStart) / 2);

    document.sendChangeMessage();
}

void AutoEditController::apply (const std::vector<autoedit::Cut>& cutsToApply)
{
    auto* found = reviewedDocument();
    if (found == nullptr)
    {
        if (analysis != nullptr)
            services.status.setStatus ("Auto Edit: " + reviewed.getName() + " changed or was closed since Auto Edit listened"
                                       " - nothing was cut. Run it again to apply.");
        return;
    }

    // The cuts go into the analysed file, whichever file is current.
    auto& edited = *found;
    const bool shown = found == &document;

    // Everything Apply needs is taken now: ending the review below drops the
    // analysis and the panel, and the cuts may be the panel's own list.
    const auto applied = analysis;
    const auto cuts = cutsToApply;
    auto* reviewPanel = panel;
    const int levelIndex = reviewPanel != nullptr ? juce::jmax (0, reviewPanel->getLevelIndex()) : level;
    const double target = cleanUpTarget (reviewPanel != nullptr ? reviewPanel->getCleanUpId() : 0);
    const bool phoneIn = reviewPanel == nullptr || reviewPanel->getModeId() != 2;

    const auto ranges = autoedit::removalRanges (*applied, cuts);
    const auto edits = autoedit::levelEdits (*applied, cuts);
    if (ranges.empty() && edits.empty() && target == 0.0)
        return;

    const auto seconds = autoedit::removedSeconds (cuts);
    const auto turns = autoedit::turnsAfterCuts (*applied, cuts);
    juce::int64 removed = 0;
    for (const auto& range : ranges)
        removed += range.second - range.first;
    int n = 0;
    for (const auto& cut : cuts)
        if (cut.on && cut.applicable)
            ++n;

    level = levelIndex;

    if (! ranges.empty() || ! edits.empty())
    {
        const auto undoName = "Auto Edit (" + juce::String (n) + (edits.empty() ? " cuts)" : " edits)");
        bool done = false;
        juce::String error;
        services.edits.applyEdit (edited, [&] { done = edited.applyAutoEdit (edits, ranges, error, undoName); });

        // A refused edit changed nothing: the review stays open to try again.
        if (! done)
        {
            if (error.isEmpty())
                error = "Nothing was changed.";
            juce::Logger::writeToLog ("Auto Edit failed: " + error);
            services.status.setStatus (error);
            return;
        }
    }

    edited.setSelection (0, 0);
    const auto secondsText = juce::String (seconds, 1);
    juce::Logger::writeToLog ("Auto Edit applied: " + juce::String (n) + " cuts, " + secondsText + " s"
                              + (shown ? juce::String() : " to " + JobDocument::nameOf (edited)));
    services.status.setStatus ("Auto Edit: " + juce::String (n) + " cuts, " + secondsText + " s shorter"
                               + (shown ? juce::String (" (Ctrl+Z undoes it)") : " in " + JobDocument::nameOf (edited)));
    closeReview();

    if (target == 0.0)
        return;

    // The clean-up pass levels the edited stretch only: the analysed range
    // after the cuts, or the whole file when that is all of it.
    const auto newEnd = applied->start + applied->length - removed;
    if (applied->start > 0 || newEnd < edited.getLength())
    {
        edited.setSelection (applied->start, juce::jmin (edited.getLength(), newEnd));
        edited.setEditChannels (3);
    }

    // Streamed through the stores block by block: a three-hour call is never held in memory.
    effects.runBlockStages (edited, "Auto Edit clean-up", "Auto Edit clean-up, " + juce::String ((int) target) + " LUFS",
                            AutoEditCleanUp::stages (turns, phoneIn, target), {}, false);
}

//==============================================================================
void AutoEditController::showModelDownload()
{
    if (auto* open = modelDownloadDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    // A test run opens no dialogs.
    if (services.headless)
    {
        services.status.showWarning (title, "The speech models are missing in " + autoedit::speechModelsFolder().getFullPathName());
        return;
    }

    auto downloadPanel = std::make_unique<ModelDownloadPanel>();
    juce::WeakReference<AutoEditController> weak (this);
    auto* rawPanel = downloadPanel.get();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = Palette::window;
    options.content.setOwned (downloadPanel.release());
    options.componentToCentreAround = &services.window;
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
                owner->run (false);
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
            if (auto* open = owner->modelDownloadDialog.getComponent())
                open->exitModalState (0);
    };
}

void AutoEditController::modelsDownloaded()
{
    juce::Logger::writeToLog ("Auto Edit: speech models downloaded to " + autoedit::speechModelsFolder().getFullPathName());

    if (auto* dialog = modelDownloadDialog.getComponent())
        dialog->exitModalState (1);

    juce::WeakReference<AutoEditController> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        if (auto* owner = weak.get())
            owner->run();
    });
}
