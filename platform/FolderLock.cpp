#include "platform/FolderLock.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{
const char* const folderLockFileName = ".wavelot-instances.lock";

namespace
{
    // The lock files are held open for the life of the process: closing one
    // would drop the lock.
    struct HeldLocks
    {
        std::mutex lock;
        std::map<juce::String, int> descriptors;
    };

    HeldLocks& heldLocks()
    {
        static HeldLocks instance;
        return instance;
    }

    int openLockFile (const juce::File& file)
    {
        return ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }

    // Called with the table locked.
    int sharedDescriptor (HeldLocks& held, const juce::File& folder)
    {
        const auto key = folder.getFullPathName();
        auto found = held.descriptors.find (key);
        if (found != held.descriptors.end())
            return found->second;

        const int fd = openLockFile (folder.getChildFile (folderLockFileName));
        if (fd < 0)
            return -1;
        while (::flock (fd, LOCK_SH) != 0 && errno == EINTR) {}
        held.descriptors[key] = fd;
        return fd;
    }
} // namespace

void holdFolderShared (const juce::File& folder)
{
    auto& held = heldLocks();
    std::lock_guard<std::mutex> guard (held.lock);
    sharedDescriptor (held, folder);
}

bool runIfFolderExclusive (const juce::File& folder, const std::function<void()>& fn)
{
    auto& held = heldLocks();
    std::lock_guard<std::mutex> guard (held.lock);
    const int fd = sharedDescriptor (held, folder);
    if (fd < 0)
        return false;

    // Turning a shared flock into an exclusive one first drops it. Cleanups
    // of all instances therefore take turns through a second lock file, so two
    // of them can never both be without their shared lock at the same moment.
    const int turn = openLockFile (folder.getChildFile (".wavelot-cleanup.lock"));
    if (turn < 0)
        return false;
    while (::flock (turn, LOCK_EX) != 0 && errno == EINTR) {}

    const bool alone = ::flock (fd, LOCK_EX | LOCK_NB) == 0;
    if (alone)
        fn();
    while (::flock (fd, LOCK_SH) != 0 && errno == EINTR) {}

    ::close (turn); // releases the turn
    return alone;
}
} // namespace platform
