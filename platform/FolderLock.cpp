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

    void logNotHad (const juce::File& file)
    {
        juce::Logger::writeToLog ("Could not lock " + file.getFullPathName() + " within "
                                  + juce::String (lockWaitMs / 1000) + " seconds: another program holds it");
    }

    // Called with the table locked.
    int sharedDescriptor (HeldLocks& held, const juce::File& folder)
    {
        const auto key = folder.getFullPathName();
        auto found = held.descriptors.find (key);
        if (found != held.descriptors.end())
            return found->second;

        const auto file = folder.getChildFile (folderLockFileName);
        const int fd = openLockFile (file);
        if (fd < 0)
            return -1;
        if (! lockWithin (fd, LOCK_SH, lockWaitMs))
        {
            logNotHad (file);
            ::close (fd);
            return -1;
        }
        held.descriptors[key] = fd;
        return fd;
    }
} // namespace

bool lockWithin (int fd, int operation, int timeoutMs)
{
    // flock has no time limit of its own: it is asked without waiting, again
    // and again, until the time is up.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        if (::flock (fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (10);
    }
}

bool holdFolderShared (const juce::File& folder)
{
    auto& held = heldLocks();
    std::lock_guard<std::mutex> guard (held.lock);
    return sharedDescriptor (held, folder) >= 0;
}

std::shared_ptr<const void> holdFileExclusive (const juce::File& lockFile)
{
    static std::mutex lock;
    static std::map<juce::String, std::weak_ptr<const void>> holds;
    std::lock_guard<std::mutex> guard (lock);

    auto& hold = holds[lockFile.getFullPathName()];
    if (auto shared = hold.lock())
        return shared;

    const int fd = openLockFile (lockFile);
    if (fd < 0)
        return {};
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return {};
    }

    // Closing the file drops the lock.
    std::shared_ptr<const void> shared (new int (fd), [] (const void* p)
    {
        const auto* descriptor = static_cast<const int*> (p);
        ::close (*descriptor);
        delete descriptor;
    });
    hold = shared;
    return shared;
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
    const auto turnFile = folder.getChildFile (".wavelot-cleanup.lock");
    const int turn = openLockFile (turnFile);
    if (turn < 0)
        return false;
    if (! lockWithin (turn, LOCK_EX, lockWaitMs))
    {
        logNotHad (turnFile);
        ::close (turn);
        return false;
    }

    const bool alone = ::flock (fd, LOCK_EX | LOCK_NB) == 0;
    if (alone)
        fn();
    // Turning back drops the lock first too: a holder that takes it in that
    // moment is waited for, but not for ever.
    if (! lockWithin (fd, LOCK_SH, lockWaitMs))
        logNotHad (folder.getChildFile (folderLockFileName));

    ::close (turn); // releases the turn
    return alone;
}
} // namespace platform
