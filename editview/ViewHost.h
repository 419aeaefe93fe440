#pragma once

#include "document/EditTarget.h"

/** The positions and the look of the view the commands act on. Which view
    shows, its edit target (the document in the Edit View, the session in
    the Multitrack View) and its viewport are the editor's views; showing
    another view is the editor shell's. Message thread only. */
class ViewHost
{
public:
    virtual ~ViewHost() = default;

    /** The cursor, selection and view of the current view's target. */
    virtual EditPositions getTargetPositions() = 0;

    /** Stores the cursor and the selection (not the view range). */
    virtual void setTargetPositions (const EditPositions& positions) = 0;

    /** The change message of the current view's target. */
    virtual void notifyViewChanged() = 0;

    virtual bool isSpectralView() const = 0;
    virtual void setSpectralView (bool on) = 0;
};
