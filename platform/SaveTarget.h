#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The file a save to `target` replaces: a symbolic link (or a chain of
    them) is followed to the file it names, which need not exist yet, so the
    link stays a link and its file gets the new content. Anything else is
    returned as it is. */
juce::File resolveSaveTarget (const juce::File& target);

/** True when the file exists and its permission bits let us not write it.
    Renaming over a file needs only its folder to be writable, so a save
    checks this itself; for root, who may write anything, a file without any
    write bit counts as read-only. */
bool isReadOnlyFile (const juce::File& file);
} // namespace platform
