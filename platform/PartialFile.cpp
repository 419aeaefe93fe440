#include "platform/PartialFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
const char* const partialMarker = ".wavelot-partial-";
constexpr int hexDigits = 8;

// The target's name as the partial file's stem, cut so that stem, marker and
// digits stay within the 255 bytes a file name may have.
juce::String stemFor (const juce::File& target)
{
    auto stem = target.getFileName();
    const int room = 255 - (int) strlen (partialMarker) - hexDigits;
    while ((int) stem.getNumBytesAsUTF8() > room)
        stem = stem.dropLastCharacters (1);
    return stem;
}

bool isLowerHex (juce::juce_wchar c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
} // namespace

PartialFile::PartialFile (const juce::File& targetFile) : target (targetFile)
{
    struct stat info;
    const bool targetExists = ::stat (target.getFullPathName().toRawUTF8(), &info) == 0;

    // Over an existing file the content stays the user's alone until the
    // file takes the target's mode; a new file is made as any new file is.
    const mode_t mode = targetExists ? (S_IRUSR | S_IWUSR) : 0666;
    // Seeded here: processes forked from one parent would share the state of
    // a generator made before the fork.
    juce::Random random (juce::Time::getHighResolutionTicks() ^ ((juce::int64) ::getpid() << 32));

    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        const auto digits = juce::String::toHexString ((juce::int64) (juce::uint32) random.nextInt())
                                .paddedLeft ('0', hexDigits).getLastCharacters (hexDigits);
        const auto candidate = target.getSiblingFile (stemFor (target) + partialMarker + digits);
        const int opened = ::open (candidate.getFullPathName().toRawUTF8(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (opened < 0)
        {
            if (errno == EEXIST)
                continue;
            return;
        }

        ::flock (opened, LOCK_EX);

        // A cleaner may have taken the name between the open and the lock:
        // keep the file only while the name still leads to it.
        struct stat mine, named;
        if (::fstat (opened, &mine) == 0 && ::stat (candidate.getFullPathName().toRawUTF8(), &named) == 0
            && mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
        {
            fd = opened;
            file = candidate;
        }
        else
        {
            ::close (opened);
        }
    }
}

PartialFile::~PartialFile()
{
    if (fd >= 0)
    {
        if (! moved)
            ::unlink (file.getFullPathName().toRawUTF8());
        ::close (fd); // releases the lock
    }
}

bool PartialFile::replaceTarget()
{
    if (fd < 0 || moved)
        return false;

    struct stat info;
    if (::stat (target.getFullPathName().toRawUTF8(), &info) == 0)
    {
        // Owner first: a change of owner may clear mode bits. Only root may
        // give a file away; a user may still give it one of their groups.
        if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
            if (::fchown (fd, info.st_uid, info.st_gid) != 0)
                (void) ::fchown (fd, (uid_t) -1, info.st_gid);

        (void) ::fchmod (fd, info.st_mode & 07777);
    }

    if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;

    moved = true;
    return true;
}

bool PartialFile::isPartialFileOf (const juce::File& targetFile, const juce::String& fileName)
{
    const auto prefix = stemFor (targetFile) + partialMarker;
    if (fileName.length() != prefix.length() + hexDigits || ! fileName.startsWith (prefix))
        return false;

    for (int i = prefix.length(); i < fileName.length(); ++i)
        if (! isLowerHex (fileName[i]))
            return false;
    return true;
}

bool PartialFile::isPartialFileName (const juce::String& fileName)
{
    const int marker = fileName.lastIndexOf (partialMarker);
    if (marker <= 0 || fileName.length() != marker + (int) strlen (partialMarker) + hexDigits)
        return false;

    for (int i = marker + (int) strlen (partialMarker); i < fileName.length(); ++i)
        if (! isLowerHex (fileName[i]))
            return false;
    return true;
}

bool PartialFile::removeIfUnheld (const juce::File& candidate)
{
    return isPartialFileName (candidate.getFileName()) && removeFileNoWriterHolds (candidate);
}

bool removeFileNoWriterHolds (const juce::File& file)
{
    if (file.isSymbolicLink())
        return false;

    const auto path = file.getFullPathName();
    const int opened = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        return false;

    // A writer that still runs holds its lock: its file stays.
    const bool removed = ::flock (opened, LOCK_EX | LOCK_NB) == 0 && ::unlink (path.toRawUTF8()) == 0;
    ::close (opened);
    return removed;
}

int PartialFile::removeStale (const juce::File& targetFile)
{
    int removed = 0;
    const auto folder = targetFile.getParentDirectory();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String ("*") + partialMarker + "*",
                                                            juce::File::findFiles))
    {
        const auto candidate = entry.getFile();
        if (isPartialFileOf (targetFile, candidate.getFileName()) && removeIfUnheld (candidate))
            ++removed;
    }

    return removed;
}
} // namespace platform
