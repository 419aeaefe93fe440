#pragma once

#include <string>

namespace platform
{
/** Connects to the X display that DISPLAY names and makes sure the X server
    knows the window-manager atoms that the framework's windows rely on.

    The framework looks these atoms up without creating them and then uses
    them unchecked; on a display without a window manager (a virtual display
    on a build machine) they do not exist and the first window ends the
    process with an X error. Creating them beforehand is harmless where a
    window manager runs, since they exist there already. The framework's
    first window on no display at all ends the process too, so the program
    asks here first and says why it can't start.

    Call it before the first window is made; only the first call connects,
    later ones give its answer. True when the display opened; otherwise
    false with problem saying why ("DISPLAY is not set", or that the display
    named could not be opened). The connection stays open for the life of
    the process, so a virtual server that resets when its last client leaves
    keeps the atoms. */
bool connectToDisplay (std::string& problem);
} // namespace platform
