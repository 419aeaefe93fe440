#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Makes the Return key click a dialog's confirming button, on the key
    press that reaches the button's window unused, and never otherwise.

    The framework's shortcut keys click a button when a key that went down
    while its window was free comes up again. A drop-down list opened with
    Return in between blocks the window, so the button still thinks Return
    is down; the Escape that then closes the list lets the window see a key
    come up and click the button: Escape would confirm. Here the button is
    clicked from the key press itself, after the focused part (a text field,
    a drop-down list that opens on Return, an open list) has had its say.

    Owns itself: it goes with the button. */
class ReturnKeyButton : private juce::KeyListener,
                        private juce::ComponentListener
{
public:
    /** From now on Return clicks this button (which should carry no Return
        shortcut of its own). Works wherever the button is later placed. */
    static void attachTo (juce::Button& button);

private:
    explicit ReturnKeyButton (juce::Button& button);
    ~ReturnKeyButton() override;

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    void listenToWindow();

    juce::Button& button;
    juce::Component::SafePointer<juce::Component> window;
};
