#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Makes the Return key click a dialog's confirming button, on the key
    press that reaches the button's window, and never otherwise.

    The framework's shortcut keys click a button when a key that went down
    while its window was free comes up again. A drop-down list opened in
    between blocks the window, so the button still thinks Return is down;
    the Escape that then closes the list lets the window see a key come up
    and click the button: Escape would confirm. Here the button is clicked
    from the key press itself.

    The focused part has its say first where Return means something to it:
    a text field may take it, and an open list takes it to choose its entry.
    A closed drop-down list would open again on Return, so the window's
    lists are listened to as well: on a closed list, Return clicks the
    button, as it does from a number field, and the list stays as chosen.
    (Up and Down still step through a closed list's entries.)

    Owns itself: it goes with the button. */
class ReturnKeyButton : private juce::KeyListener,
                        private juce::ComponentListener
{
public:
    /** From now on Return clicks this button (which should carry no Return
        shortcut of its own). Works wherever the button is later placed;
        the lists of its window are found whenever the button moves into
        another window. */
    static void attachTo (juce::Button& button);

private:
    explicit ReturnKeyButton (juce::Button& button);
    ~ReturnKeyButton() override;

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    void listenToWindow();
    void listenToLists (juce::Component& parent);
    void stopListeningToLists();

    juce::Button& button;
    juce::Component::SafePointer<juce::Component> window;
    std::vector<juce::Component::SafePointer<juce::ComboBox>> lists;
};
