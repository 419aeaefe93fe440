/*
 * Queues a file range's dirty pages for writing through a briefly opened descriptor.
 */
#include "platform/FileWriteback.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform
{
void startWriteback (const juce::File& file, juce::int64 offset, juce::int64 bytes) noexcept
{
    // To sync_file_range, a length of 0 would mean everything up to the file's end.
    if (offset < 0 || bytes <= 0)
        return;

    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;

    ::sync_file_range (fd, (off64_t) offset, (off64_t) bytes, SYNC_FILE_RANGE_WRITE);
    ::close (fd);
}
} // namespace platform
