#pragma once

#include <juce_core/juce_core.h>

/** True while the visible range [viewStart, viewEnd] shows the position. */
inline bool isInSight (juce::int64 position, juce::int64 viewStart, juce::int64 viewEnd) noexcept
{
    return position >= viewStart && position <= viewEnd;
}

/** Where on screen a zoom about the anchor puts it, as a fraction of the
    view's width from its left edge: where it is now while the view shows
    it; the middle when it is out of sight, so the zoom brings it into view
    instead of keeping it off screen at its old distance. */
inline double zoomPlace (juce::int64 anchor, juce::int64 viewStart, juce::int64 viewEnd) noexcept
{
    if (viewEnd <= viewStart || ! isInSight (anchor, viewStart, viewEnd))
        return 0.5;
    return (double) (anchor - viewStart) / (double) (viewEnd - viewStart);
}
