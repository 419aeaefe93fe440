#pragma once

#include "document/EditTarget.h"

/** What the features ask of the main window around them: the view to show,
    the menus and the title to read the editor again, and the transport and
    a recording to stop. Message thread only.
*/
class EditorShell
{
public:
    virtual ~EditorShell() = default;

    /** Shows the view (stopping the transport and closing an open plug-in effect first). */
    virtual void setView (EditorView view) = 0;

    /** Makes the menus and the command states read the editor again. */
    virtual void refreshMenus() = 0;

    /** The main window's title for the current file and its changes. */
    virtual void updateTitle() = 0;

    virtual bool isRecording() const noexcept = 0;

    /** While a recording runs: says "Stop recording first (Space)" on the
        status line and answers true, so the caller does nothing more. */
    virtual bool refuseWhileRecording() = 0;

    /** Stops playback; while recording, ends the recording through its own stop. */
    virtual void stopTransport() = 0;
};
