#include "support/LockWatch.h"

#include <pthread.h>

namespace
{
// Initial-exec TLS: reading these never allocates or locks.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool counting = false;
__attribute__ ((tls_model ("initial-exec"))) thread_local int counted = 0;
} // namespace

#if ! defined(__SANITIZE_ADDRESS__)
// glibc exports its own entry point only as a versioned symbol, hence the .symver.
extern "C" int glibcMutexLock (pthread_mutex_t*);
__asm__ (".symver glibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    if (counting)
        ++counted;

    return glibcMutexLock (mutex);
}
#endif

namespace wavelot::test
{
bool canCountBlockingLocks() noexcept
{
   #if defined(__SANITIZE_ADDRESS__)
    return false;
   #else
    return true;
   #endif
}

void startCountingBlockingLocks() noexcept
{
    counted = 0;
    counting = true;
}

int stopCountingBlockingLocks() noexcept
{
    counting = false;
    return counted;
}
} // namespace wavelot::test
