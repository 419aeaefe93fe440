#pragma once

#include <utility>

namespace wavelot::test
{
/** Counts the blocking lock calls the calling thread makes while counting is
    on: juce::CriticalSection::enter reaches pthread_mutex_lock on Linux,
    which a program that uses this watch interposes. A try-lock goes through
    pthread_mutex_trylock and a spin lock through neither, so neither is
    counted. Under AddressSanitizer, which intercepts pthread_mutex_lock
    itself and refuses a second interposer, nothing is counted. */
bool canCountBlockingLocks() noexcept;

void startCountingBlockingLocks() noexcept;

/** Stops counting on this thread and gives the count since the start. */
int stopCountingBlockingLocks() noexcept;

/** The blocking lock calls `work` makes on this thread. */
template <typename Work>
int blockingLocksDuring (Work&& work)
{
    startCountingBlockingLocks();
    std::forward<Work> (work)();
    return stopCountingBlockingLocks();
}
} // namespace wavelot::test
