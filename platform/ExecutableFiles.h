#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** True when the file is a regular file (after following links) that this
    user may execute: a folder or a file without execute permission is not. */
bool isExecutableFile (const juce::File& file);

/** The first executable file of that name in the folders of $PATH (absolute
    folders only), or File() when none has it. */
juce::File findExecutableOnPath (const juce::String& name);
} // namespace platform
