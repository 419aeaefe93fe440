#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Marks a folder as in use by this process: a shared advisory lock (flock)
    on a lock file inside it, held until the process ends. Every running
    instance holds one on each temp audio folder it writes to or reads from. */
void holdFolderShared (const juce::File& folder);

/** Runs fn only when no other process holds the folder's lock: the shared
    lock is briefly upgraded to an exclusive one, then turned back. Returns
    whether fn ran. */
bool runIfFolderExclusive (const juce::File& folder, const std::function<void()>& fn);

/** The name of the lock file inside each folder. */
extern const char* const folderLockFileName;
} // namespace platform
