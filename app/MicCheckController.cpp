#include "app/MicCheckController.h"

#include "playback/PlaybackController.h"
#include "multitrack/Session.h"
#include "recording/MicCheckPanel.h"
#include "recording/RecordInputs.h"
#include "recording/RecordingController.h"
#include "ui/CommandIds.h"
#include "ui/Palette.h"

namespace
{
/** The Mic Check's window; its close button goes through the controller,
    which hides it and deletes it on a later turn of the message loop. */
class MicCheckWindow : public juce::DocumentWindow
{
public:
    explicit MicCheckWindow (MicCheckController& ownerToUse)
        : juce::DocumentWindow ("Mic Check", Palette::window, juce::DocumentWindow::closeButton, true),
          owner (&ownerToUse)
    {
    }

    void closeButtonPressed() override
    {
        if (auto* o = owner.get())
            o->close();
    }

private:
    juce::WeakReference<MicCheckController> owner;
};

const char* const micCheckTitle = "Mic Check";
} // namespace

void MicCheckController::registerCommands (CommandRegistry& registry, MicCheckController* target)
{
    registry.add ({ CommandIds::micCheck, "Mic Check...", "Options", {}, nullptr, nullptr,
                    actionOn (target, [] (MicCheckController& m) { m.open(); }) });
}

MicCheckController::MicCheckController (EditorServices& servicesToUse,
                                        RecordingController& recordingToUse, const Session& sessionToUse)
    : services (servicesToUse), recording (recordingToUse), session (sessionToUse)
{
}

MicCheckController::~MicCheckController()
{
    // The Mic Check's capture leaves the device manager with its window.
    window.reset();
    closingWindow.reset();
}

void MicCheckController::open()
{
    if (window != nullptr)
    {
        window->toFront (true);
        return;
    }
    if (recording.isRecording())
    {
        services.status.setStatus ("Stop recording before the mic check");
        return;
    }

    juce::WeakReference<MicCheckController> weak (this);
    juce::RuntimePermissions::request (juce::RuntimePermissions::recordAudio, [weak] (bool granted)
    {
        if (auto* owner = weak.get())
            owner->showWindow (granted);
    });
}

void MicCheckController::showWindow (bool granted)
{
    if (! granted)
    {
        juce::Logger::writeToLog ("Mic check: microphone permission refused");
        services.status.showWarning (micCheckTitle, "Wavelot isn't allowed to use the microphone. Allow it in System Settings > "
                                         "Privacy & Security > Microphone.");
        return;
    }

    juce::String error;
    auto& devices = services.playback.getDeviceManager();
    if (! ::ensureInputOpen (devices, error))
    {
        juce::Logger::writeToLog ("Mic check: " + error);
        services.status.showWarning (micCheckTitle, error);
        return;
    }

    services.shell.stopTransport();

    // The record-input choices with the Edit View's input, or in the
    // Multitrack View the first armed track's; the device's own choices
    // while the Edit View keeps none. The device may have changed since the
    // choices were last made (its change message can still be queued), so
    // they are made again for the device that is open now.
    recording.refreshInputChoices();
    auto names = recording.getInputs().getNames();
    auto pairs = recording.getInputs().getChoices();
    auto chosen = recording.getInputs().getEditViewInput();
    if (const int armed = session.firstArmedTrack(); services.views.currentView() == EditorView::multitrack && armed >= 0)
        chosen = { session.getTracks()[(size_t) armed].inLeft, session.getTracks()[(size_t) armed].inRight };
    if (pairs.empty())
    {
        RecordInputs deviceInputs;
        deviceInputs.refresh (devices.getCurrentAudioDevice());
        pairs = deviceInputs.getChoices();
        names = deviceInputs.getNames();
    }
    int initialIndex = 0;
    for (int i = 0; i < (int) pairs.size(); ++i)
        if (pairs[(size_t) i] == chosen)
            initialIndex = i;

    auto panel = std::make_unique<MicCheckPanel> (devices, names, pairs, initialIndex);
    juce::WeakReference<MicCheckController> weak (this);
    panel->onClose = [weak]
    {
        if (auto* owner = weak.get())
            owner->close();
    };
    const int width = panel->getWidth(), height = panel->getHeight();

    window.reset();
    window = std::make_unique<MicCheckWindow> (*this);
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (panel.release(), true);
    window->setResizable (true, false);
    window->centreAroundComponent (services.window.getTopLevelComponent(), width, height);
    window->setVisible (true);
    juce::Logger::writeToLog ("Mic check opened");
}

void MicCheckController::close()
{
    if (window == nullptr)
        return;

    // Never deleted inside its own close callback: hidden now, deleted on a
    // later turn of the message loop (with its capture).
    window->setVisible (false);
    closingWindow = std::move (window);
    juce::WeakReference<MicCheckController> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        if (auto* owner = weak.get())
            owner->closingWindow.reset();
    });
}
