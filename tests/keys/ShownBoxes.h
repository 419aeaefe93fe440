#pragma once

#include "support/MessagePump.h"
#include "tests/keys/OwnWindowsInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace keys_test
{
/** The message boxes on the screen. */
inline std::vector<juce::AlertWindow*> showingBoxes()
{
    std::vector<juce::AlertWindow*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
            boxes.push_back (box);
    return boxes;
}

inline juce::String describe (const std::vector<juce::AlertWindow*>& boxes)
{
    juce::StringArray names;
    for (auto* box : boxes)
        names.add ("\"" + box->getName() + "\"");
    return names.joinIntoString (", ");
}

/** Waits for a box with this title to show with the keyboard focus in its
    window; nullptr when it never does. */
inline juce::AlertWindow* waitForFocusedBox (OwnWindowsInput& input, const juce::String& title)
{
    juce::AlertWindow* found = nullptr;
    wavelot::test::pumpUntil ([&]
    {
        found = nullptr;
        for (auto* box : showingBoxes())
            if (box->getName() == title && input.keysGoTo (*box))
                found = box;
        return found != nullptr;
    }, 5000);
    return found;
}

/** Puts the keyboard focus on a part of a window, as a click there does
    (the window asks the window system for the focus, then the part takes it). */
inline bool focusInside (OwnWindowsInput& input, juce::Component& part)
{
    part.getTopLevelComponent()->toFront (true);
    return wavelot::test::pumpUntil ([&]
    {
        if (! part.hasKeyboardFocus (true))
            part.grabKeyboardFocus();
        return part.hasKeyboardFocus (true) && input.keysGoTo (part);
    }, 5000);
}

/** Takes down whatever a failed check left on the screen. */
inline void closeEverything()
{
    for (int round = 0; round < 5; ++round)
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        wavelot::test::pumpFor (50);
    }
}
} // namespace keys_test
