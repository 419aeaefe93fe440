#pragma once

#include "document/EditTarget.h"

/** The view the commands act on: which one shows, its edit target (the
    document in the Edit View, the session in the Multitrack View) and its
    zoom out. Showing another view is the editor shell's; scrolling and
    zooming the view that shows are its viewport's. Message thread only. */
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

    /** Zooms the current view out by two about the middle of what it shows. */
    virtual void zoomOut() = 0;

    /** The change message of the current view's target. */
    virtual void notifyViewChanged() = 0;

    virtual bool isSpectralView() const = 0;
    virtual void setSpectralView (bool on) = 0;
};
