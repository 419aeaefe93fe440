// The Mic Check window of the main component: opening it after the
// microphone permission and the device's inputs, and closing it.
#include "app/MainComponent.h"

#include "app/MainCommands.h"
#include "recording/MicCheckPanel.h"
#include "recording/RecordInputs.h"
#include "ui/Palette.h"

namespace
{
/** The Mic Check's window; its close button goes through the main component,
    which hides it and deletes it on a later turn of the message loop. */
class MicCheckWindow : public juce::DocumentWindow
{
public:
    explicit MicCheckWindow (MainComponent& ownerToUse)
        : juce::DocumentWindow ("Mic Check", Palette::window, juce::DocumentWindow::closeButton, true),
          owner (&ownerToUse)
    {
    }

    void closeButtonPressed() override
    {
        if (owner != nullptr)
            owner->closeMicCheck();
    }

private:
    juce::Component::SafePointer<MainComponent> owner;
};

const char* const micCheckTitle = "Mic Check";
} // namespace

void MainComponent::openMicCheck()
{
    if (micCheckWindow != nullptr)
    {
        micCheckWindow->toFront (true);
        return;
    }
    if (commands->isRecording())
    {
        setStatus ("Stop recording before the mic check");
        return;
    }

    juce::WeakReference<MainComponent> weak (this);
    juce::RuntimePermissions::request (juce::RuntimePermissions::recordAudio, [weak] (bool granted)
    {
        if (auto* owner = weak.get())
            owner->showMicCheckWindow (granted);
    });
}

void MainComponent::showMicCheckWindow (bool granted)
{
    if (! granted)
    {
        juce::Logger::writeToLog ("Mic check: microphone permission refused");
        showWarning (micCheckTitle, "Wavelot isn't allowed to use the microphone. Allow it in System Settings > "
                                    "Privacy & Security > Microphone.");
        return;
    }

    juce::String error;
    auto& devices = playback.getDeviceManager();
    if (! ::ensureInputOpen (devices, error))
    {
        juce::Logger::writeToLog ("Mic check: " + error);
        showWarning (micCheckTitle, error);
        return;
    }

    stopTransport();

    // The record-input choices with the Edit View's input, or in the
    // Multitrack View the first armed track's; the device's own choices
    // while the Edit View keeps none. The device may have changed since the
    // choices were last made (its change message can still be queued), so
    // they are made again for the device that is open now.
    getRecording().refreshInputChoices();
    auto names = commands->getRecordInputNames();
    auto pairs = commands->getRecordInputPairs();
    auto chosen = commands->getRecordInputPair();
    if (const int armed = session.firstArmedTrack(); shownView == EditorView::multitrack && armed >= 0)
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
    juce::WeakReference<MainComponent> weak (this);
    panel->onClose = [weak]
    {
        if (auto* owner = weak.get())
            owner->closeMicCheck();
    };
    const int width = panel->getWidth(), height = panel->getHeight();

    micCheckWindow.reset();
    micCheckWindow = std::make_unique<MicCheckWindow> (*this);
    micCheckWindow->setUsingNativeTitleBar (true);
    micCheckWindow->setContentOwned (panel.release(), true);
    micCheckWindow->setResizable (true, false);
    micCheckWindow->centreAroundComponent (getTopLevelComponent(), width, height);
    micCheckWindow->setVisible (true);
    juce::Logger::writeToLog ("Mic check opened");
}

void MainComponent::closeMicCheck()
{
    if (micCheckWindow == nullptr)
        return;

    // Never deleted inside its own close callback: hidden now, deleted on a
    // later turn of the message loop (with its capture).
    micCheckWindow->setVisible (false);
    closingMicCheckWindow = std::move (micCheckWindow);
    juce::WeakReference<MainComponent> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        if (auto* owner = weak.get())
            owner->closingMicCheckWindow.reset();
    });
}
