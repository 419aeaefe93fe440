/*
 * Counts heap allocations per thread by standing at the allocator's entry points. Each counted
 * call reaches noteAllocation, which raises a thread-local counter only while that thread's flag
 * is on. startCountingAllocations and stopCountingAllocations switch the flag and must run on the
 * thread being measured. A plain build forwards to glibc's __libc_ functions, while an
 * AddressSanitizer build counts from a registered hook.
 */
#include "support/AllocationWatch.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// Initial-exec TLS: reading these never allocates, even from inside malloc.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool counting = false;
__attribute__ ((tls_model ("initial-exec"))) thread_local int counted = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++counted;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
void onMalloc (const volatile void*, std::size_t) { noteAllocation(); }
void onFree (const volatile void*) {}

void installHooks() noexcept
{
    // The static local registers the hooks once, however often counting is started.
    static const int installed = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
    (void) installed;
}
} // namespace

#else

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (block, size);
}

void free (void* block)
{
    __libc_free (block);
}
}

// operator new counted here as well, so that a new the compiler could pair
// with its delete and leave out still reaches the allocator.
void* operator new (std::size_t size)
{
    // This calls __libc_malloc directly instead of the malloc above, so one new counts as one
    // allocation, not two.
    noteAllocation();

    // A zero-byte request asks for one byte, so a null result can only mean failure.
    if (void* block = __libc_malloc (size == 0 ? 1 : size))
        return block;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)                  { return operator new (size); }
void operator delete (void* block) noexcept              { __libc_free (block); }
void operator delete[] (void* block) noexcept            { __libc_free (block); }
void operator delete (void* block, std::size_t) noexcept { __libc_free (block); }
void operator delete[] (void* block, std::size_t) noexcept { __libc_free (block); }

namespace
{
void installHooks() noexcept {}
} // namespace

#endif

namespace wavelot::test
{
void startCountingAllocations() noexcept
{
    // Hooks go in before the flag is set, so registering them adds nothing to the count. A nested
    // start would zero the outer count.
    installHooks();
    counted = 0;
    counting = true;
}

int stopCountingAllocations() noexcept
{
    counting = false;
    return counted;
}
} // namespace wavelot::test
