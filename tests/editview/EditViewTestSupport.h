#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// The framework's own one-message dispatcher (declared in its sources only).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editview_test
{
/** Delivers every message already posted to the message thread (change
    messages, async updates, posted calls), then returns. */
inline void pumpMessages (int rounds = 3)
{
    for (int r = 0; r < rounds; ++r)
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
}

/** A mouse event as the framework would deliver it to `component`. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::ModifierKeys modifiers, juce::Point<float> downPosition,
                                        bool wasDragged = false, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, clicks, wasDragged);
}

/** Writes a snapshot of the component as "<name>.png" into the shared snapshot folder. */
juce::File writeSnapshot (juce::Component& component, const juce::String& name);
} // namespace editview_test
