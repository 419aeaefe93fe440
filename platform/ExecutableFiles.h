#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The program this process runs, as the system started it: the file
    itself, whatever name, link or folder the user started it by (a bare
    name found through PATH, a link in ~/bin, a relative path from another
    folder). The program's own files (the helpers beside it) are found from
    here, and from nowhere else. */
juce::File runningProgram();

/** The folder that holds runningProgram(). */
juce::File runningProgramFolder();

/** True when the file is a regular file (after following links) that this
    user may execute: a folder or a file without execute permission is not. */
bool isExecutableFile (const juce::File& file);

/** The first executable file of that name in the folders of $PATH (absolute
    folders only), or File() when none has it. */
juce::File findExecutableOnPath (const juce::String& name);
} // namespace platform
