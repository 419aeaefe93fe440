#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

/** The "Keyboard Shortcuts" window: the framework's key-mapping editor over
    the command manager's key mappings, listed by menu (the menus' order of
    commands, then the commands no menu holds) and with keys written as the
    menus write them. Changes are live at once; the close button writes
    keys.xml and then asks the owner to delete the window (onCloseRequest),
    which it does from a later message. */
class KeysWindow : public juce::DocumentWindow,
                   private juce::ChangeListener
{
public:
    explicit KeysWindow (juce::KeyPressMappingSet& mappings);
    ~KeysWindow() override;

    std::function<void()> onCloseRequest;

    void closeButtonPressed() override;

    /** Escape closes the window as its close button does. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The second sentence of the status text shown when the window opens. */
    static const char* const statusText;

    /** The command ids in the order the window lists them. */
    static juce::Array<juce::CommandID> idsByMenu (juce::ApplicationCommandManager& manager);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::KeyPressMappingSet& keyMappings;

    // The editor lists commands in the order of registration, so it works on
    // a second manager that registers them by menu; its mappings are copied
    // to the real ones on every change.
    juce::ApplicationCommandManager byMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeysWindow)
};
