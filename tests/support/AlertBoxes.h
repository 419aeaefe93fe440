#pragma once

#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace wavelot::test
{
/** Pumps messages until an alert box is on the desktop; nullptr when none
    came within the time. */
inline juce::AlertWindow* waitForAlertBox (int timeoutMs = 3000)
{
    juce::AlertWindow* box = nullptr;
    pumpUntil ([&box]
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents() && box == nullptr; ++i)
            box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
        return box != nullptr;
    }, timeoutMs);
    return box;
}

/** Clicks the box's button with this text, as the user would. */
inline void pressAlertButton (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
            {
                button->triggerClick();
                return;
            }
    FAIL() << "no button " << text;
}
} // namespace wavelot::test
