/*
 * Reads exact byte ranges of one file with pread, which takes its position from the caller, so no
 * file offset is carried from call to call.
 */
#include "platform/SequentialFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{
SequentialFileReader::SequentialFileReader (const juce::File& file)
{
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::posix_fadvise (fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

SequentialFileReader::~SequentialFileReader()
{
    if (fd >= 0)
        ::close (fd);
}

bool SequentialFileReader::read (juce::int64 position, void* dest, size_t bytes) noexcept
{
    if (fd < 0 || position < 0)
        return false;

    auto* out = static_cast<char*> (dest);
    while (bytes > 0)
    {
        const auto got = ::pread (fd, out, bytes, (off_t) position);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file; a short read above zero goes round again for the rest.
        if (got <= 0)
            return false;

        out += got;
        position += got;
        bytes -= (size_t) got;
    }
    return true;
}
} // namespace platform
