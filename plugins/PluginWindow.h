#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** A window showing a plug-in's editor (its own, or the framework's generic
    one) with an optional bar under it. Its owner creates and deletes it:
    the close button only calls onClose, which asks the owner to delete the
    window later, never inside the callback. Message thread only. */
class PluginWindow : public juce::DocumentWindow
{
public:
    /** `extra` (may be null) is shown under the editor; its owner deletes it after the window. */
    PluginWindow (juce::AudioProcessor& processor, const juce::String& title, juce::Component* extra);
    ~PluginWindow() override;

    void closeButtonPressed() override;

    juce::AudioProcessor* getProcessor() const noexcept     { return processor; }

    std::function<void()> onClose;

private:
    juce::AudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE (PluginWindow)
};
