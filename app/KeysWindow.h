#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

/** The "Keyboard Shortcuts" window: the framework's key-mapping editor over
    the command manager's key mappings. Changes are live at once; the close
    button writes keys.xml and then asks the owner to delete the window
    (onCloseRequest), which it does from a later message. */
class KeysWindow : public juce::DocumentWindow
{
public:
    explicit KeysWindow (juce::KeyPressMappingSet& mappings);
    ~KeysWindow() override;

    std::function<void()> onCloseRequest;

    void closeButtonPressed() override;

    /** The second sentence of the status text shown when the window opens. */
    static const char* const statusText;

private:
    juce::KeyPressMappingSet& keyMappings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeysWindow)
};
