#include "ui/KeyFocus.h"

namespace keyfocus
{
namespace
{
/** One pending focus request; deletes itself when done or given up. */
class FocusRetry : private juce::Timer
{
public:
    explicit FocusRetry (juce::Component& c) : target (&c)
    {
        attempt();
        if (target != nullptr)
            startTimer (40);
    }

private:
    void timerCallback() override
    {
        if (! attempt())
            return;
        stopTimer();
        delete this;
    }

    /** True when the request is settled, one way or the other. The focus
        given is watched for the whole time: the window system's own note
        that the window took the focus can come after it, and the
        framework then hands the focus to the window itself. */
    bool attempt()
    {
        if (target == nullptr || ++tries > maxTries)
            return true;

        auto* window = target->getTopLevelComponent();
        auto* peer = target->getPeer();
        if (peer == nullptr || ! target->isShowing())
            return false;

        // Asked to the front until it first has the focus; once it had it,
        // a window that comes up after it (a message box) keeps its own.
        if (! peer->isFocused())
        {
            if (! windowHadFocus)
                window->toFront (true);
            return false;
        }

        if (target->hasKeyboardFocus (true))
        {
            windowHadFocus = true;
            return false;
        }

        // The user may have moved to another part of the window (a click
        // into another text field or a list); that choice stands. The
        // window itself or a button the window gave the focus to when it
        // opened gives it up.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const bool userChoseElsewhere = focused != nullptr && focused != window && window->isParentOf (focused)
                                        && dynamic_cast<juce::Button*> (focused) == nullptr;
        if (userChoseElsewhere)
            return true;

        target->grabKeyboardFocus();
        return false;
    }

    static constexpr int maxTries = 75; // three seconds at 40 ms

    juce::Component::SafePointer<juce::Component> target;
    int tries = 0;
    bool windowHadFocus = false;
};
} // namespace

void grabWhenShown (juce::Component& target)
{
    new FocusRetry (target);
}

//==============================================================================
ClickFocus::ClickFocus (juce::Component& treeToWatch, juce::Component& focusTarget)
    : tree (&treeToWatch), target (&focusTarget)
{
    tree->addMouseListener (this, true);
}

ClickFocus::~ClickFocus()
{
    if (tree != nullptr)
        tree->removeMouseListener (this);
}

void ClickFocus::mouseDown (const juce::MouseEvent& e)
{
    if (target == nullptr || e.originalComponent == nullptr)
        return;

    // A text field keeps its typing.
    for (auto* c = e.originalComponent; c != nullptr && c != target.getComponent(); c = c->getParentComponent())
        if (dynamic_cast<juce::TextInputTarget*> (c) != nullptr)
            return;

    if (! target->hasKeyboardFocus (false))
        target->grabKeyboardFocus();
}
} // namespace keyfocus
