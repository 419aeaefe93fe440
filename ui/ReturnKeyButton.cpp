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
    stopListeningToLists();
    if (auto* w = window.getComponent())
        w->removeKeyListener (this);
}

void ReturnKeyButton::listenToWindow()
{
    auto* top = button.getTopLevelComponent();
    if (top != window.getComponent())
    {
        if (auto* old = window.getComponent())
            old->removeKeyListener (this);

        window = top;
        if (top != nullptr)
            top->addKeyListener (this);
    }

    // The lists are found again each time: a panel built before its window
    // brings its lists into the window with it.
    stopListeningToLists();
    if (top != nullptr)
        listenToLists (*top);
}

void ReturnKeyButton::listenToLists (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* list = dynamic_cast<juce::ComboBox*> (child))
        {
            list->addKeyListener (this);
            lists.emplace_back (list);
        }
        listenToLists (*child);
    }
}

void ReturnKeyButton::stopListeningToLists()
{
    for (auto& list : lists)
        if (auto* l = list.getComponent())
            l->removeKeyListener (this);
    lists.clear();
}

bool ReturnKeyButton::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (key != juce::KeyPress (juce::KeyPress::returnKey))
        return false;

    // An open list takes Return to choose its entry (it has the keys then,
    // but a list that is only opening may still hear it).
    if (auto* list = dynamic_cast<juce::ComboBox*> (origin); list != nullptr && list->isPopupActive())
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
