/*
 * Routes fatal signals to one process-wide handler and supplies the low-level calls such a handler
 * needs to describe the crash and end the process. catchFatalSignals stores the handler in an
 * atomic and registers onFatalSignal, which forwards the signal number and machine context to it.
 * Signal actions apply to the whole process, but an alternate stack belongs to one thread, so
 * installAlternateSignalStack has to run on each thread whose stack overflow should be reported.
 * Output to a file and to standard error both goes through writeAll.
 */
#include "platform/CrashSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS };

std::atomic<FatalSignalHandler> installedHandler { nullptr };

void onFatalSignal (int signalNumber, siginfo_t*, void* context)
{
    if (auto handler = installedHandler.load())
        handler (signalNumber, context);
}

void writeAll (int fd, const char* text, std::size_t length)
{
    // write() may take only part of the text, so the loop moves on by n. An interrupted call is
    // retried; any other error, or a result of zero, drops the rest silently.
    while (length > 0)
    {
        const auto n = ::write (fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= (std::size_t) n;
    }
}
} // namespace

void installAlternateSignalStack()
{
    stack_t current {};
    if (sigaltstack (nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
        return;

    // Big enough for the unwinder and the dynamic loader's lookups.
    const long minimum = sysconf (_SC_SIGSTKSZ);
    // sysconf gives -1 when it has no value, and SIGSTKSZ then steps in; a minimum of 8192 still
    // yields 262144 bytes.
    const std::size_t size = (std::size_t) std::max<long> (minimum > 0 ? minimum : SIGSTKSZ, 256 * 1024);
    stack_t stack {};
    stack.ss_sp = std::malloc (size); // kept for the life of the thread
    stack.ss_size = size;
    // Freed only when the kernel refused it: once registered, the block must stay allocated.
    if (stack.ss_sp != nullptr && sigaltstack (&stack, nullptr) != 0)
        std::free (stack.ss_sp);
}

void catchFatalSignals (FatalSignalHandler handler)
{
    // Stored before any signal action is set, so onFatalSignal finds it from the first signal on.
    installedHandler = handler;

    void* warmUp[4];
    backtrace (warmUp, 4);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    sigemptyset (&action.sa_mask);
    // SA_NODEFER: a fault inside the handler enters it again, where the
    // handler can end the process itself, instead of the kernel killing it
    // without a word.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (int signalNumber : fatalSignals)
        sigaction (signalNumber, &action, nullptr);
}

void restoreDefaultAction (int signalNumber)
{
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset (&defaultAction.sa_mask);
    sigaction (signalNumber, &defaultAction, nullptr);
}

void raiseWithDefaultAction (int signalNumber)
{
    // Without this, the raise would enter onFatalSignal again.
    restoreDefaultAction (signalNumber);
    raise (signalNumber);
}

void exitImmediately (int code)
{
    _exit (code);
}

int captureBacktrace (void** frames, int capacity)
{
    return backtrace (frames, capacity);
}

bool locateCode (const void* address, CodeLocation& location)
{
    Dl_info info {};
    // On failure location keeps whatever the caller had in it.
    if (address == nullptr || dladdr (address, &info) == 0)
        return false;

    location.modulePath = info.dli_fname;
    location.moduleBase = info.dli_fbase;
    location.symbolName = info.dli_sname;
    location.symbolAddress = info.dli_saddr;
    return true;
}

const void* faultingInstruction (void* context)
{
    if (context == nullptr)
        return nullptr;
    const auto* uc = static_cast<const ucontext_t*> (context);
   #if defined (__x86_64__)
    return reinterpret_cast<const void*> (uc->uc_mcontext.gregs[REG_RIP]);
   #elif defined (__aarch64__)
    return reinterpret_cast<const void*> (uc->uc_mcontext.pc);
   #else
    (void) uc;
    return nullptr;
   #endif
}

void appendToFile (const char* path, const char* text, std::size_t length)
{
    const int fd = ::open (path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll (fd, text, length);
    ::close (fd);
}

void writeToStandardError (const char* text, std::size_t length)
{
    writeAll (STDERR_FILENO, text, length);
}

long long secondsSinceEpoch()
{
    timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);
    return (long long) now.tv_sec;
}

long utcOffsetSecondsNow()
{
    // The offset includes daylight saving: two hours ahead of UTC gives 7200, five hours behind
    // gives -18000.
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    if (localtime_r (&now, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}
} // namespace platform
