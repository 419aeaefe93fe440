#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace platform
{
/** How long a start waits for a lock another process holds before it says
    so and goes on without it: never an endless wait with no word. */
constexpr int lockWaitMs = 3000;

/** Takes a flock (LOCK_SH or LOCK_EX) on the open file within timeoutMs;
    false when another process still holds it then. */
bool lockWithin (int fd, int operation, int timeoutMs);

/** Marks a folder as in use by this process: a shared advisory lock (flock)
    on a lock file inside it, held until the process ends. Every running
    instance holds one on each temp audio folder it writes to or reads from.
    False when the lock could not be had within lockWaitMs (another process
    holds it exclusively) or its file could not be used; that is logged. */
bool holdFolderShared (const juce::File& folder);

/** Runs fn only when no other process holds the folder's lock: the shared
    lock is briefly upgraded to an exclusive one, then turned back. Returns
    whether fn ran; a turn that cannot be had within lockWaitMs counts as
    not alone. */
bool runIfFolderExclusive (const juce::File& folder, const std::function<void()>& fn);

/** Takes the lock file's exclusive lock unless another process holds it;
    never waits. Every holder in this process shares one hold, and the lock
    goes with the last of them. Null when another process holds it, or when
    the lock file is not a plain file of the user's (it is made when missing). */
std::shared_ptr<const void> holdFileExclusive (const juce::File& lockFile);

/** The name of the lock file inside each folder. */
extern const char* const folderLockFileName;
} // namespace platform
