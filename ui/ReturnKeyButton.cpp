#include "ui/ReturnKeyButton.h"

void ReturnKeyButton::attachTo (juce::Button& button)
{
    new ReturnKeyButton (button);
}

ReturnKeyButton::ReturnKeyButton (juce::Button& b) : button (b)
{
    button.addComponentListener (this);
    listenToWindow();
}

ReturnKeyButton::~ReturnKeyButton()
{
    if (auto* w = window.getComponent())
        w->removeKeyListener (this);
}

void ReturnKeyButton::listenToWindow()
{
    auto* top = button.getTopLevelComponent();
    if (top == window.getComponent())
        return;

    if (auto* old = window.getComponent())
        old->removeKeyListener (this);

    window = top;
    if (top != nullptr)
        top->addKeyListener (this);
}

bool ReturnKeyButton::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress (juce::KeyPress::returnKey))
        return false;

    if (! button.isShowing() || ! button.isEnabled() || button.isCurrentlyBlockedByAnotherModalComponent())
        return false;

    button.triggerClick();
    return true;
}

void ReturnKeyButton::componentParentHierarchyChanged (juce::Component&)
{
    listenToWindow();
}

void ReturnKeyButton::componentBeingDeleted (juce::Component&)
{
    delete this;
}
