#pragma once

#include <cstddef>

namespace platform
{
/** Tells the system this process is done with the whole memory pages inside
    [data, data + bytes) of a read-only file mapping: they leave the process's
    resident memory and stay in the page cache, and a later read maps them
    again. For long passes over mapped files, so the memory they hold does
    not grow with the length read. */
void releaseMappedPages (const void* data, size_t bytes) noexcept;
} // namespace platform
