#pragma once

#include "editor/EditApplier.h"
#include "editor/EditorShell.h"
#include "editor/StatusLine.h"
#include "editor/TaskRunner.h"
#include "editor/ViewTargets.h"
#include "editview/DocumentHost.h"
#include "editview/EditViewWindowsHost.h"
#include "editview/TransportHost.h"
#include "editview/ViewHost.h"

/** Everything the Edit View commands need of the window that owns the live
    document, the clipboards, the players and the views.

    The commands never reach into windows or players themselves; they ask
    through these interfaces, one per part of the editor, so they can be
    driven without a window. What the editor's services already answer (the
    road of edits and the player around it, the view shown, the menus, the
    title, stopping the transport, the status line, the long jobs) they ask of those
    services, reached from here. Every operation is pure: an owner answers
    each one. Message thread only.
*/
class EditViewHost : public DocumentHost,
                     public ViewHost,
                     public TransportHost
{
public:
    /** The small windows and dialogs the commands open. */
    virtual EditViewWindowsHost& getWindows() = 0;

    /** The road of edits to the open documents (a job's result goes to the
        one it began on), and the player taken off and put back on the
        transport around a change of the audio under it. */
    virtual EditApplier& getEdits() = 0;

    /** The main window around the view: the view shown, the menus, the
        title and stopping the transport. */
    virtual EditorShell& getShell() = 0;

    /** The status line. */
    virtual StatusLine& getStatusLine() = 0;

    /** The runner of long jobs (the conversions): behind a progress window
        with Cancel, or at once without a screen. */
    virtual TaskRunner& getTasks() = 0;

    /** The views: which one shows, and its edit target and viewport (its
        scrolling and zoom, each view keeping its own edges). */
    virtual ViewTargets& getViews() = 0;
};
