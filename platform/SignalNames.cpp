/*
 * Turns signal numbers into names: signalNameOrNull picks a string literal without allocating, and
 * signalName wraps it in a juce::String, with a text of its own for numbers that have no case.
 */
#include "platform/SignalNames.h"

#include <csignal>

namespace platform
{
const char* signalNameOrNull (int signalNumber) noexcept
{
    // A switch, not strsignal(): that one may allocate and is locale dependent.
    switch (signalNumber)
    {
        case SIGHUP:    return "SIGHUP";
        case SIGINT:    return "SIGINT";
        case SIGQUIT:   return "SIGQUIT";
        case SIGILL:    return "SIGILL";
        case SIGTRAP:   return "SIGTRAP";
        case SIGABRT:   return "SIGABRT";
        case SIGBUS:    return "SIGBUS";
        case SIGFPE:    return "SIGFPE";
        case SIGKILL:   return "SIGKILL";
        case SIGUSR1:   return "SIGUSR1";
        case SIGSEGV:   return "SIGSEGV";
        case SIGUSR2:   return "SIGUSR2";
        case SIGPIPE:   return "SIGPIPE";
        case SIGALRM:   return "SIGALRM";
        case SIGTERM:   return "SIGTERM";
        case SIGCHLD:   return "SIGCHLD";
        case SIGCONT:   return "SIGCONT";
        case SIGSTOP:   return "SIGSTOP";
        case SIGTSTP:   return "SIGTSTP";
        case SIGTTIN:   return "SIGTTIN";
        case SIGTTOU:   return "SIGTTOU";
        case SIGURG:    return "SIGURG";
        case SIGXCPU:   return "SIGXCPU";
        case SIGXFSZ:   return "SIGXFSZ";
        case SIGVTALRM: return "SIGVTALRM";
        case SIGPROF:   return "SIGPROF";
        case SIGWINCH:  return "SIGWINCH";
        case SIGIO:     return "SIGIO";
        case SIGSYS:    return "SIGSYS";
       #ifdef SIGSTKFLT
        // This macro and SIGPWR are not defined on every platform, so their cases are compiled
        // just where they exist.
        case SIGSTKFLT: return "SIGSTKFLT";
       #endif
       #ifdef SIGPWR
        case SIGPWR:    return "SIGPWR";
       #endif
        // Real-time signals and numbers that are no signal, such as 0, end here, so a caller must
        // be ready for nullptr.
        default:        return nullptr;
    }
}

juce::String signalName (int signalNumber)
{
    if (const char* name = signalNameOrNull (signalNumber))
        return name;
    // Building the String allocates, so a signal handler has to use signalNameOrNull and print the
    // number itself.
    return "signal " + juce::String (signalNumber);
}
} // namespace platform
