/*
 * Drops the whole pages inside a byte range from resident memory through madvise.
 */
#include "platform/MappedPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform
{
void releaseMappedPages (const void* data, size_t bytes) noexcept
{
    static const auto pageSize = (uintptr_t) sysconf (_SC_PAGESIZE);
    // Rounds inward to spare neighbouring data: with 4096-byte pages, 100 to 9000 becomes 4096 to
    // 8192.
    const auto from = ((uintptr_t) data + pageSize - 1) / pageSize * pageSize;
    const auto to = ((uintptr_t) data + bytes) / pageSize * pageSize;
    if (data != nullptr && to > from)
        madvise ((void*) from, to - from, MADV_DONTNEED);
}
} // namespace platform
