#pragma once

namespace platform
{
/** Makes sure the X server knows the window-manager atoms that the
    framework's windows rely on.

    The framework looks these atoms up without creating them and then uses
    them unchecked; on a display without a window manager (a virtual display
    on a build machine) they do not exist and the first window ends the
    process with an X error. Creating them beforehand is harmless where a
    window manager runs, since they exist there already. Call it before the
    first window is made; does nothing without a DISPLAY. The connection it
    opens stays open for the life of the process, so a virtual server that
    resets when its last client leaves keeps the atoms. */
void createWindowManagerAtoms();
} // namespace platform
