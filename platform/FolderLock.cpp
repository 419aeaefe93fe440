#include "platform/FolderLock.h"
#include "platform/PrivateFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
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

    // A lock file is shared by every instance of the user, so it is opened
    // when there and made only where nothing has the name; a link in its
    // place is never followed, and anything but a plain file of the user's
    // is not used (the folder's clean-up then waits for a later start).
    int openLockFile (const juce::File& file)
    {
        const auto* path = file.getFullPathName().toRawUTF8();

        for (int attempt = 0; attempt < 4; ++attempt)
        {
            int fd = ::open (path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT)
            {
                fd = ::open (path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd < 0 && errno == EEXIST)
                    continue; // made meanwhile by another instance: open that one
            }
            if (fd < 0)
                return -1;

            struct stat info;
            if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != currentUserId())
            {
                ::close (fd);
                return -1;
            }
            return fd;
        }
        return -1;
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
