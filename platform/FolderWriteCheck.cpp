#include "platform/FolderWriteCheck.h"

#include "platform/PrivateFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform
{
namespace
{
/** Whether the file system that holds the path, or its nearest existing
    parent, is mounted read-only. */
bool isOnReadOnlyFileSystem (juce::File path)
{
    for (;;)
    {
        struct statvfs info {};
        if (::statvfs (path.getFullPathName().toRawUTF8(), &info) == 0)
            return (info.f_flag & ST_RDONLY) != 0;

        const auto parent = path.getParentDirectory();
        if (parent == path)
            return false;
        path = parent;
    }
}

FolderWriteCheck failure (int errorNumber, const juce::File& folder, bool couldNotBeMade)
{
    FolderWriteCheck check;
    check.problem = folderWriteProblemFor (errorNumber, isOnReadOnlyFileSystem (folder));
    check.couldNotBeMade = couldNotBeMade;
    check.systemError = juce::String::fromUTF8 (std::strerror (errorNumber));
    return check;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto n = ::write (fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= (size_t) n;
    }
    return true;
}
} // namespace

FolderWriteProblem folderWriteProblemFor (int errorNumber, bool readOnlyFileSystem) noexcept
{
    if (errorNumber == EROFS || readOnlyFileSystem)
        return FolderWriteProblem::readOnly;

    switch (errorNumber)
    {
        case EACCES:
        case EPERM:
        case ENOTDIR:
        case ELOOP:
            return FolderWriteProblem::notWritable;
        case ENOSPC:
        case EDQUOT:
            return FolderWriteProblem::full;
        default:
            return FolderWriteProblem::other;
    }
}

FolderWriteCheck checkFolderCanBeWritten (const juce::File& folder)
{
    if (! folder.isDirectory())
    {
        createPrivateFolder (folder);

        // Asked once more to learn why it could not be made.
        if (! folder.isDirectory())
        {
            const int made = ::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU);
            const int why = made == 0 ? 0 : errno;
            if (made == 0)
                ::rmdir (folder.getFullPathName().toRawUTF8());
            return failure (why == 0 || why == EEXIST ? ENOTDIR : why, folder, true);
        }
    }

    // A page of data, flushed: a full disk may take a small write into its
    // cache and refuse it only when the data has to go to the disk.
    auto pattern = folder.getChildFile (".write-check-XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkostemp (pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return failure (errno, folder, false);

    char page[4096];
    std::memset (page, 0, sizeof (page));
    int why = 0;
    if (! writeAll (fd, page, sizeof (page)) || ::fdatasync (fd) != 0)
        why = errno;
    if (::close (fd) != 0 && why == 0)
        why = errno;
    ::unlink (pattern.c_str());

    if (why != 0)
        return failure (why, folder, false);
    return {};
}
} // namespace platform
