#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Makes a folder and any missing parents, each folder made here readable by
    the user alone (0700); folders that are already there keep their mode.
    True when the folder exists afterwards. The program's data, settings,
    log and temp audio folders hold recorded calls and are made this way. */
bool createPrivateFolder (const juce::File& folder);

/** Makes the file empty and readable by the user alone (0600), creating it
    when missing; a symbolic link in its place is not followed. True on
    success. Stores, logs and crash logs are made this way before they are
    written. */
bool createPrivateFile (const juce::File& file);
} // namespace platform
