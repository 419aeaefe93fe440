#pragma once

#include <cstddef>
#include <cstdint>

/** The operating-system side of the crash report: catching the fatal
    signals, walking the stack, naming code addresses and writing the report
    out. Every function here but catchFatalSignals and
    installAlternateSignalStack is safe to call inside a signal handler. */
namespace platform
{
/** Called on a fatal signal with its number and the interrupted machine
    context (nullptr when there is none). */
using FatalSignalHandler = void (*) (int signalNumber, void* context);

/** Gives the calling thread an alternate stack for signal handlers, so a
    stack overflow on it can still be reported. Does nothing when the thread
    has one already. */
void installAlternateSignalStack();

/** Sends the fatal signals (bad memory access, bus error, arithmetic fault,
    illegal instruction, abort, bad system call) to handler, on the alternate
    stack. A fault inside the handler enters it again instead of ending the
    process silently. Also loads the stack unwinder, which allocates on first
    use, so the handler is never its first caller. */
void catchFatalSignals (FatalSignalHandler handler);

/** Gives the signal back its default action, so raising it ends the process
    as it would without a handler. */
void restoreDefaultAction (int signalNumber);

/** restoreDefaultAction, then raises the signal. */
void raiseWithDefaultAction (int signalNumber);

/** Ends the process at once with the exit code, running no exit handlers. */
[[noreturn]] void exitImmediately (int code);

/** Fills frames with the return addresses of the calling stack, innermost
    first; returns how many were written. */
int captureBacktrace (void** frames, int capacity);

/** What the dynamic loader knows about a code address. Names point into the
    loader's own tables; any of them may be null. */
struct CodeLocation
{
    const char* modulePath = nullptr;   // the file of the loaded module holding the address
    const void* moduleBase = nullptr;   // where that module starts in memory
    const char* symbolName = nullptr;   // nearest exported symbol below the address, mangled
    const void* symbolAddress = nullptr;
};

/** Looks the address up; false when no loaded module holds it. */
bool locateCode (const void* address, CodeLocation& location);

/** The address of the instruction that faulted, from the machine context a
    FatalSignalHandler gets; nullptr when unknown. */
const void* faultingInstruction (void* context);

/** Appends the bytes to the file (created when missing); does nothing when
    it cannot be opened. */
void appendToFile (const char* path, const char* text, std::size_t length);

/** Writes the bytes to standard error. */
void writeToStandardError (const char* text, std::size_t length);

/** Seconds since 1970-01-01 UTC from the real-time clock. */
long long secondsSinceEpoch();

/** The local time zone's offset from UTC now, in seconds. Not for use in a
    signal handler: it may read the time-zone database. */
long utcOffsetSecondsNow();
} // namespace platform
