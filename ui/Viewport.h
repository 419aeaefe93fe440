#pragma once

#include <juce_core/juce_core.h>

/** The visible range of a view as the transport and the commands move it.
    Each view keeps its own edges: how narrow it may zoom and whether a
    scroll stays inside what it shows. Each operation sends the change
    message of what the view shows. Message thread only.
*/
class Viewport
{
public:
    virtual ~Viewport() = default;

    /** Scales the visible width by the factor, keeping the anchor position
        at the same place on screen. */
    virtual void zoomAbout (double factor, juce::int64 anchor) = 0;

    /** Shows the range from the position on, keeping the width. */
    virtual void scrollTo (juce::int64 start) = 0;

    /** Shows the selection; nothing without one. */
    virtual void zoomToSelection() = 0;

    /** Shows everything there is. */
    virtual void zoomOutFull() = 0;
};
