#include "platform/PrivateFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
bool createPrivateFolder (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return false;
    if (folder.isDirectory())
        return true;

    const auto parent = folder.getParentDirectory();
    if (parent != folder && ! createPrivateFolder (parent))
        return false;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU) == 0)
        return true;

    return errno == EEXIST && folder.isDirectory(); // made meanwhile by another thread or process
}

namespace
{
/** Opens the file without following a link, with only the user's read and
    write bits: open() keeps the mode of a file that was already there and
    the umask may have taken bits away, so 0600 is set in full. */
bool openPrivate (const juce::File& file, int creationFlags)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | creationFlags,
                           S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;

    const bool ok = ::fchmod (fd, S_IRUSR | S_IWUSR) == 0;
    ::close (fd);
    return ok;
}
} // namespace

bool createPrivateFile (const juce::File& file)
{
    return openPrivate (file, O_CREAT | O_TRUNC);
}

bool createNewPrivateFile (const juce::File& file)
{
    return openPrivate (file, O_CREAT | O_EXCL);
}

unsigned currentUserId() noexcept
{
    return (unsigned) ::geteuid();
}

bool isOwnedBy (const juce::File& file, unsigned ownerId)
{
    struct stat info;
    return file.getFullPathName().isNotEmpty() && ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0
           && (unsigned) info.st_uid == ownerId;
}

FolderOwnership checkFolderOwnership (const juce::File& folder, unsigned ownerId)
{
    struct stat info;
    if (folder.getFullPathName().isEmpty() || ::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return FolderOwnership::missing;
    if (! S_ISDIR (info.st_mode))
        return FolderOwnership::notAFolder;
    if ((unsigned) info.st_uid != ownerId)
        return FolderOwnership::otherOwner;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return FolderOwnership::othersMayWrite;
    return FolderOwnership::own;
}
} // namespace platform
