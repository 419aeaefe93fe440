#pragma once

#include <juce_core/juce_core.h>

/** Where the program keeps its per-user files, and which version it is.
    Nothing is cached: each call reads the environment and the file system
    again, so a change of WAVELOT_TEMP_DIR takes effect at the next call. */

/** The settings folder ($XDG_CONFIG_HOME/Wavelot, else ~/.config/Wavelot),
    made with its parents when missing; a failure to make it is ignored. */
juce::File settingsFolder();

/** The folder of the recovery files, the log folder, the instance lock and
    socket and "Saves in progress": $XDG_DATA_HOME/Wavelot (else
    ~/.local/share/Wavelot), made readable by the user alone (0700) when
    missing. It is the user's own whatever the temp audio folder is set to:
    WAVELOT_TEMP_DIR may name a folder other users share. Only the crash-test
    runs move it (see useScratchDataFolder). */
juce::File dataFolder();

/** For the crash and recovery test runs alone: from now on this process
    keeps its data in the folder given (made when missing), so the runs
    never touch the user's own recovery files. */
void useScratchDataFolder (const juce::File& folder);

/** The "Logs" folder inside dataFolder(); not made here. */
juce::File logFolder();

/** Makes the log folder and shows it in the desktop's file browser. Silent on failure. */
void revealLogFolder();

namespace wavelot::detail
{
/** The value of an environment variable, empty when unset. */
juce::String environmentValue (const char* name);
} // namespace wavelot::detail
