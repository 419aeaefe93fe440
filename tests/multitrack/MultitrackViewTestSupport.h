#pragma once

#include "multitrack/MultitrackView.h"
#include "tests/multitrack/SessionFixtures.h"

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace wavelot::test
{
/** A session of the given tracks, and a view of it at a size whose timeline
    shows view samples per pixel of the width given (W = width - 190). */
struct ViewFixture
{
    explicit ViewFixture (int tracks = 3, int width = 1000, int height = 600)
    {
        keepTracks (session, tracks);
        view.setSize (width, height);
        pumpFor (20);
    }

    /** Sets the visible range directly. */
    void showRange (juce::int64 start, juce::int64 end)
    {
        session.setVisibleRange (start, end);
    }

    /** Adds a clip of a generated mono store (a quiet sine) and gives its id;
        clears the history, so that tests count only their own steps. */
    int addClip (int track, juce::int64 start, int length, float level = 0.5f)
    {
        const auto id = addStoreClip (session, generatedStore (length, 1, [level] (int, int i)
                                                               { return level * std::sin ((float) i * 0.05f); }),
                                      track, start);
        session.clearHistory();
        return id;
    }

    const Session::Clip& clip (int id) const { return *session.findClip (id); }

    juce::ScopedJuceInitialiser_GUI gui;
    Session session;
    MultitrackView view { session };
};

/** A mouse event as the framework delivers it to the view. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                 juce::Point<float> downPosition, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             now, downPosition, now, clicks, position != downPosition);
}

/** One press, drags along the way (in steps) and a release, with the given
    button and keys, as the framework would deliver them. */
inline void gesture (juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                     juce::ModifierKeys buttonAndKeys = juce::ModifierKeys::leftButtonModifier, int steps = 4)
{
    component.mouseDown (mouseAt (component, from, buttonAndKeys, from));

    for (int s = 1; s <= steps && from != to; ++s)
        component.mouseDrag (mouseAt (component, from + (to - from) * ((float) s / (float) steps), buttonAndKeys, from));

    const auto keysOnly = buttonAndKeys.withoutMouseButtons();
    component.mouseUp (mouseAt (component, to, keysOnly, from));
}

inline void click (juce::Component& component, juce::Point<float> at,
                   juce::ModifierKeys buttonAndKeys = juce::ModifierKeys::leftButtonModifier)
{
    gesture (component, at, at, buttonAndKeys);
}

/** Delivers the change messages already posted. */
inline void deliverMessages()
{
    pumpFor (20);
}
} // namespace wavelot::test
