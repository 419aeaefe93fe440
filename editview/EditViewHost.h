#pragma once

#include "editview/DocumentHost.h"
#include "editview/EditViewWindowsHost.h"
#include "editview/TransportHost.h"
#include "editview/ViewHost.h"

/** Everything the Edit View commands need of the window that owns the live
    document, the clipboards, the players and the views.

    The commands never reach into windows or players themselves; they ask
    through these interfaces, one per part of the editor, so they can be
    driven without a window. Every operation is pure: an owner answers each
    one. Message thread only.
*/
class EditViewHost : public DocumentHost,
                     public ViewHost,
                     public TransportHost
{
public:
    /** The small windows and dialogs the commands open. */
    virtual EditViewWindowsHost& getWindows() = 0;
};
