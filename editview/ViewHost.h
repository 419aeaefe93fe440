#pragma once

#include "document/EditTarget.h"

/** The view the commands act on: which one shows, its edit target (the
    document in the Edit View, the session in the Multitrack View), its
    scrolling and zoom. Showing another view is the editor shell's.
    Message thread only. */
class ViewHost
{
public:
    virtual ~ViewHost() = default;

    /** The view that shows. */
    virtual EditorView getCurrentView() const = 0;

    /** What the commands act on in the view that shows. */
    virtual EditTarget& getEditTarget() = 0;

    /** The cursor, selection and view of the current view's target. */
    virtual EditPositions getTargetPositions() = 0;

    /** Stores the cursor and the selection (not the view range). */
    virtual void setTargetPositions (const EditPositions& positions) = 0;

    /** Scrolls the current view to start at a position, keeping its width
        (the Edit View keeps it inside the file); sends the change message. */
    virtual void scrollViewTo (juce::int64 start) = 0;

    /** Scales the current view's width about an anchor; sends the change message. */
    virtual void zoomViewAbout (double factor, juce::int64 anchor) = 0;

    virtual void zoomOut() = 0;
    virtual void zoomOutFull() = 0;
    virtual void zoomToSelection() = 0;

    /** The change message of the current view's target. */
    virtual void notifyViewChanged() = 0;

    virtual bool isSpectralView() const = 0;
    virtual void setSpectralView (bool on) = 0;
};
