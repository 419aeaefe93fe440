#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keyboard focus that survives the window system's timing.

    A window can take the keyboard focus only once the window system has
    mapped it, which happens some time after it is made visible; a focus
    request made before then is lost and every key press goes nowhere. */
namespace keyfocus
{
/** Gives the component the keyboard focus as soon as its window can take
    it, and keeps it there while the window settles: asks the window to the
    front with focus, then checks every 40 ms for three seconds and gives
    the focus back whenever the window itself or one of its buttons took it
    (the window system's note that the window has the focus can arrive after
    the focus was given, and the framework then hands it to the window).
    Stops early once the component is gone or the user moved to another
    part of the window (a click into another text field or a list). */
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
