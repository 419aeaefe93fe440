#pragma once

#include <utility>

namespace wavelot::test
{
/** Counts the heap allocations (malloc, calloc, realloc, and operator new,
    which allocates through them) that the calling thread makes while
    counting is on. Other threads' allocations are never counted.

    In a normal build the program's malloc family is replaced by counting
    wrappers around glibc's allocator; under AddressSanitizer, which owns
    malloc there, the count comes from the sanitizer's allocation hook
    instead, so the same tests run in both builds. */
void startCountingAllocations() noexcept;

/** Stops counting on this thread and gives the count since the start. */
int stopCountingAllocations() noexcept;

/** The allocations `work` makes on this thread. */
template <typename Work>
int allocationsDuring (Work&& work)
{
    startCountingAllocations();
    std::forward<Work> (work)();
    return stopCountingAllocations();
}
} // namespace wavelot::test
