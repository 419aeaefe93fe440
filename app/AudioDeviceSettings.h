#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

class PlaybackController;

/** The content of the "Audio Device Settings" window: the framework's
    device selector (outputs and inputs as stereo pairs, rate and buffer size
    shown directly, no MIDI) in a scrolling area, and above it, while no
    output device is open, a line saying why nothing is listed. The line
    follows the device manager: choosing a device takes it away. 500 x 400.
*/
class AudioDeviceSettings : public juce::Component,
                            private juce::ChangeListener
{
public:
    /** The reason is asked again on every change of the device manager;
        an empty reason hides the line. */
    AudioDeviceSettings (juce::AudioDeviceManager& manager, std::function<juce::String()> missingOutputReason);
    ~AudioDeviceSettings() override;

    /** The explanation shown, empty while an output is open. */
    juce::String getExplanation() const;

    void resized() override;

    static constexpr int width = 500, height = 400;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void refreshExplanation();

    juce::AudioDeviceManager& deviceManager;
    std::function<juce::String()> reason;
    juce::Label explanation;
    juce::Viewport viewport;
    juce::AudioDeviceSelectorComponent selector;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceSettings)
};

/** Opens the "Audio Device Settings" window on the player's device manager,
    centred on the screen; the line saying why no output is listed asks the
    player while the owner (the main window's content) is there. */
void showAudioDeviceSettingsWindow (PlaybackController& playback, juce::Component& owner);
