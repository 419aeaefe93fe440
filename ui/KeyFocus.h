#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keyboard focus that survives the window system's timing.

    A window can take the keyboard focus only once the window system has
    mapped it, which happens some time after it is made visible; a focus
    request made before then is lost and every key press goes nowhere. */
namespace keyfocus
{
/** Gives the component the keyboard focus as soon as its window can take
    it: asks the window to the front with focus, then retries every 40 ms
    for up to three seconds until the window has it. Does nothing once the
    component is gone or another text field of the same window took the
    focus meanwhile (the user clicked into it); a button or the window
    itself holding the focus gives it up. */
void grabWhenShown (juce::Component& target);

/** Watches the clicks inside a component tree: a click on a part that takes
    text (a view, a panel, a list, a button, the menu bar) gives the
    focus to `target`, so its key mappings keep working; a click into a text
    field leaves the field its typing. */
class ClickFocus : private juce::MouseListener
{
public:
    /** Listens to the clicks of every component inside `tree`. */
    ClickFocus (juce::Component& tree, juce::Component& target);
    ~ClickFocus() override;

private:
    void mouseDown (const juce::MouseEvent&) override;

    juce::Component::SafePointer<juce::Component> tree, target;

    JUCE_DECLARE_NON_COPYABLE (ClickFocus)
};
} // namespace keyfocus
