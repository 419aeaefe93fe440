/*
 * Shows the framework's audio device selector in a scrolling view, with an explanation above it
 * when the supplied reason is not empty. The device manager's change messages lead to
 * refreshExplanation, which asks for the reason again and lays the window out anew. The component
 * stays registered as a listener for its whole life, so the device manager must outlive it.
 */
#include "app/AudioDeviceSettings.h"

#include "playback/PlaybackController.h"
#include "ui/Palette.h"

namespace
{
constexpr int explanationHeight = 56;
} // namespace

// The selector's numbers allow 0 to 2 inputs and 1 to 2 outputs. The flags after them turn off
// MIDI input and output, show channels as stereo pairs and keep the advanced settings in view.
AudioDeviceSettings::AudioDeviceSettings (juce::AudioDeviceManager& manager,
                                          std::function<juce::String()> missingOutputReason)
    : deviceManager (manager),
      reason (std::move (missingOutputReason)),
      selector (manager, 0, 2, 1, 2, false, false, true, false)
{
    explanation.setJustificationType (juce::Justification::centredLeft);
    explanation.setMinimumHorizontalScale (1.0f);
    // Added without being made visible, because refreshExplanation decides that from the text.
    addChildComponent (explanation);

    // The selector sets its own height to what it shows; the viewport keeps
    // the window at its size and scrolls when there is more.
    viewport.setScrollBarsShown (true, false);
    // The false keeps the viewport from deleting the selector, which is a member of this class.
    viewport.setViewedComponent (&selector, false);
    addAndMakeVisible (viewport);

    deviceManager.addChangeListener (this);
    refreshExplanation();
    setSize (width, height);
}

AudioDeviceSettings::~AudioDeviceSettings()
{
    deviceManager.removeChangeListener (this);
}

juce::String AudioDeviceSettings::getExplanation() const
{
    // Visibility here is the label's own flag, so the answer is right even before the window is on
    // screen.
    return explanation.isVisible() ? explanation.getText() : juce::String();
}

void AudioDeviceSettings::resized()
{
    auto area = getLocalBounds();
    // With the line shown, a 500 x 400 window gives it 484 x 48 inside its margins and leaves 344
    // for the viewport; hidden, it takes no room.
    if (explanation.isVisible())
        explanation.setBounds (area.removeFromTop (explanationHeight).reduced (8, 4));

    viewport.setBounds (area);
    // The scroll bar's thickness is left free even when no bar shows, so the selector is not
    // covered when one appears.
    selector.setSize (area.getWidth() - viewport.getScrollBarThickness(), juce::jmax (selector.getHeight(), area.getHeight()));
}

void AudioDeviceSettings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshExplanation();
}

void AudioDeviceSettings::refreshExplanation()
{
    const auto text = reason != nullptr ? reason() : juce::String();
    explanation.setText (text, juce::dontSendNotification);
    explanation.setVisible (text.isNotEmpty());
    // Showing or hiding the label does not lay out its parent, so the viewport would otherwise
    // keep its old bounds.
    resized();
}

void showAudioDeviceSettingsWindow (PlaybackController& playback, juce::Component& owner)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Audio Device Settings";
    options.dialogBackgroundColour = Palette::window;
    options.content.setOwned (new AudioDeviceSettings (playback.getDeviceManager(),
                                                       [safe = juce::Component::SafePointer<juce::Component> (&owner), &playback]
                                                       {
                                                           // The window can outlive the owner. Once the owner
                                                           // is gone the player is no longer touched, and the
                                                           // empty reason hides the line.
                                                           return safe != nullptr ? playback.describeMissingOutput()
                                                                                  : juce::String();
                                                       }));
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.escapeKeyTriggersCloseButton = true;
    options.componentToCentreAround = nullptr;
    options.launchAsync();
}
