#pragma once

#include <juce_core/juce_core.h>

/** Where the program keeps its per-user files, and which version it is.
    Nothing is cached: each call reads the environment and the file system
    again, so a change of WAVELOT_TEMP_DIR takes effect at the next call. */

/** The settings folder ($XDG_CONFIG_HOME/Wavelot, else ~/.config/Wavelot),
    made with its parents when missing; a failure to make it is ignored. */
juce::File settingsFolder();

/** The folder of the recovery files and of the log folder: the parent of
    WAVELOT_TEMP_DIR when that is set and not empty (nothing is made then),
    else $XDG_DATA_HOME/Wavelot (else ~/.local/share/Wavelot), made when missing. */
juce::File dataFolder();

/** The "Logs" folder inside dataFolder(); not made here. */
juce::File logFolder();

/** Makes the log folder and shows it in the desktop's file browser. Silent on failure. */
void revealLogFolder();

namespace wavelot::detail
{
/** The value of an environment variable, empty when unset. */
juce::String environmentValue (const char* name);
} // namespace wavelot::detail
