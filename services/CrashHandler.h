#pragma once

#include "services/CrashText.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** The crash report: when the program dies of a fatal signal (a bad memory
    access, a stack overflow, a division by zero, an abort) or of an exception
    nothing caught, a crash block is appended to the run's log file and written
    to standard error before the process ends.

    Exit codes: a fatal signal ends the process by that same signal, or with
    code 3 when letCrashThrough is false; a second crash while a report is being
    written ends it with code 3; an uncaught exception ends it through abort(). */

/** True (the default) lets a fatal signal end the process as it would without
    a handler once the report is written; false ends it with exit code 3. */
extern std::atomic<bool> letCrashThrough;

/** Sets letCrashThrough to false (the crash-log test does, to get code 3). */
void disableLetCrashThrough();

/** Installs the handlers for fatal signals (on an alternate stack for the
    calling thread, so a stack overflow there is reported too) and the
    terminate handler. Safe to call more than once. */
void installCrashHandlers();

/** The file the crash block is appended to; an empty path means standard
    error only. Also refreshes the clock's time-zone offset used by reports. */
void setCrashLogFile (const juce::File& logFile);

/** Writes to address 0, as the crash-log test does on purpose. Written so
    the compiler can neither drop the write nor the call. */
void crashOnPurpose();

/** The handler of fatal signals; context is the interrupted machine context. */
void onCrashSignal (int signalNumber, void* context);

/** The terminate handler: reports an uncaught exception, then aborts. */
[[noreturn]] void onTerminate();

/** The parts of the crash block; each appends to text and is safe inside a
    signal handler. */
void crashHeader (CrashText& text, const char* reason);
void crashBacktrace (CrashText& text, void* const* frames, int count);
void crashFrames (CrashText& text, void* const* frames, int count);
void crashFooter (CrashText& text);

/** The file name of the loaded module holding the address, " + 0x" and the
    distance from the module's start; "0x" and the address when no module holds it. */
void moduleAndOffset (CrashText& text, const void* address);

/** Appends the block to the log file (when one is set and can be opened) and
    writes it to standard error. Takes no lock and allocates nothing. */
void writeCrashText (const char* text, size_t length);
