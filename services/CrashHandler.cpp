#include "services/CrashHandler.h"

#include "platform/CrashSignals.h"
#include "platform/ExecutableFiles.h"
#include "platform/SignalNames.h"
#include "services/ProductInfo.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <exception>

std::atomic<bool> letCrashThrough { true };

namespace
{
// Everything the handler needs is prepared here beforehand, because the
// handler itself may only use async-signal-safe calls: no allocation, no
// locks, no stdio, no time-zone lookup.
std::atomic<bool> crashInProgress { false };
std::atomic<bool> handlersInstalled { false };
std::atomic<long> utcOffsetSeconds { 0 };

char logFilePath[4096];
char versionLine[256];
char executableName[256];

constexpr int maxBacktraceFrames = 128;
constexpr int maxListedFrames = 62;

// Outside the functions, so no guarded first-use initialisation runs inside
// the handler. The signal handler and the terminate handler each have their
// own, since a fatal signal may arrive while an uncaught exception is reported.
void* signalFrames[maxBacktraceFrames];
CrashText signalReason, signalBlock;
void* terminateFrames[maxBacktraceFrames];
CrashText terminateReason, terminateBlock;

void copyText (char* target, size_t capacity, const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const size_t n = std::min (utf8.size(), capacity - 1);
    std::memcpy (target, utf8.data(), n);
    target[n] = 0;
}

void refreshUtcOffset()
{
    utcOffsetSeconds = platform::utcOffsetSecondsNow();
}

const char* fileNamePart (const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

// "5 Mar 2025 14:03:09" in local time, from the clock and the offset noted
// before the crash (the time-zone database cannot be read in a signal handler).
void appendLocalTime (CrashText& text)
{
    const long long seconds = platform::secondsSinceEpoch() + utcOffsetSeconds.load();
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    if (secondOfDay < 0)
    {
        secondOfDay += 86400;
        --days;
    }

    // Civil date from a count of days since 1970-01-01 (proleptic Gregorian).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const int day = (int) (dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = (int) (mp < 10 ? mp + 3 : mp - 9);
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    static const char* const monthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    text.appendDecimal (day).append (" ").append (monthNames[month - 1]).append (" ").appendDecimal (year).append (" ");
    text.appendDecimal (secondOfDay / 3600).append (":")
        .appendTwoDigits ((int) (secondOfDay / 60 % 60)).append (":")
        .appendTwoDigits ((int) (secondOfDay % 60));
}

void appendSignalName (CrashText& text, int signalNumber)
{
    if (const char* name = platform::signalNameOrNull (signalNumber))
        text.append (name);
    else
        text.append ("signal");
    text.append (" (").appendDecimal (signalNumber).append (")");
}

void buildBlock (CrashText& text, const char* reason, void* const* frames, int count)
{
    text.clear();
    crashHeader (text, reason);
    crashBacktrace (text, frames, count);
    crashFrames (text, frames, std::min (count, maxListedFrames));
    crashFooter (text);
}

} // namespace

//==============================================================================
void disableLetCrashThrough()
{
    letCrashThrough = false;
}

void setCrashLogFile (const juce::File& logFile)
{
    copyText (logFilePath, sizeof (logFilePath), logFile == juce::File() ? juce::String() : logFile.getFullPathName());
    refreshUtcOffset();
}

void installCrashHandlers()
{
    platform::installAlternateSignalStack();
    refreshUtcOffset();

    if (handlersInstalled.exchange (true))
        return;

    copyText (versionLine, sizeof (versionLine), versionText() + " on " + juce::SystemStats::getOperatingSystemName());
    copyText (executableName, sizeof (executableName),
              platform::runningProgram().getFileName());

    // A fault inside the handler enters it again and ends the process with
    // code 3 (see onCrashSignal).
    platform::catchFatalSignals (onCrashSignal);

    std::set_terminate (onTerminate);
}

void crashOnPurpose()
{
    // A write through a plain null pointer is undefined behaviour, and the
    // optimiser is free to delete it together with every call that leads to it.
    volatile int* volatile address = nullptr;
    *address = 0;
}

//==============================================================================
void moduleAndOffset (CrashText& text, const void* address)
{
    platform::CodeLocation location;
    if (platform::locateCode (address, location) && location.moduleBase != nullptr)
    {
        const char* name = location.modulePath != nullptr ? fileNamePart (location.modulePath) : "";
        if (*name == 0)
            name = executableName; // the main program may be listed without a name
        if (*name != 0)
        {
            text.append (name).append (" + 0x")
                .appendHex ((std::uint64_t) ((const char*) address - (const char*) location.moduleBase));
            return;
        }
    }
    text.append ("0x").appendHex ((std::uint64_t) (std::uintptr_t) address);
}

void crashHeader (CrashText& text, const char* reason)
{
    text.append ("\n==================== CRASH ====================\n");
    appendLocalTime (text);
    text.append ("  Wavelot ").append (versionLine).append ("\n");
    text.append (reason).append ("\n\nStack backtrace:\n");
}

void crashBacktrace (CrashText& text, void* const* frames, int count)
{
    // One line per frame whose symbol the dynamic loader knows. Names stay
    // mangled: demangling allocates.
    for (int i = 0; i < count; ++i)
    {
        platform::CodeLocation location;
        if (! platform::locateCode (frames[i], location) || location.symbolName == nullptr
            || location.symbolAddress == nullptr)
            continue;

        text.appendDecimal (i).append (": ");
        if (location.modulePath != nullptr && *fileNamePart (location.modulePath) != 0)
            text.append (fileNamePart (location.modulePath)).append (": ");
        text.append (location.symbolName).append (" + 0x")
            .appendHex ((std::uint64_t) ((const char*) frames[i] - (const char*) location.symbolAddress))
            .append ("\r\n");
    }
}

void crashFrames (CrashText& text, void* const* frames, int count)
{
    text.append ("\nFrames (module + offset):\n");
    for (int i = 0; i < count; ++i)
    {
        text.appendDecimal (i).append (": ");
        moduleAndOffset (text, frames[i]);
        text.append ("\n");
    }
}

void crashFooter (CrashText& text)
{
    text.append ("===============================================\n");
}

void writeCrashText (const char* text, size_t length)
{
    if (logFilePath[0] != 0)
        platform::appendToFile (logFilePath, text, length);
    platform::writeToStandardError (text, length);
}

//==============================================================================
void onCrashSignal (int signalNumber, void* context)
{
    if (crashInProgress.exchange (true))
        platform::exitImmediately (3);

    auto& frames = signalFrames;
    const int count = platform::captureBacktrace (frames, maxBacktraceFrames);

    auto& reason = signalReason;
    reason.clear();
    reason.append ("Signal ");
    appendSignalName (reason, signalNumber);
    if (const void* place = platform::faultingInstruction (context))
    {
        reason.append (" at ");
        moduleAndOffset (reason, place);
    }
    auto& block = signalBlock;
    buildBlock (block, reason.terminated(), frames, count);
    writeCrashText (block.data(), block.size());

    if (! letCrashThrough)
        platform::exitImmediately (3);

    // End the way the signal would have ended the process without us, so the
    // parent sees the real cause.
    platform::raiseWithDefaultAction (signalNumber);
}

void onTerminate()
{
    auto& reason = terminateReason;
    reason.clear();
    reason.append ("Uncaught exception");
    if (auto current = std::current_exception())
    {
        try
        {
            std::rethrow_exception (current);
        }
        catch (const std::exception& e)
        {
            reason.append (": ").append (e.what());
        }
        catch (...)
        {
            reason.append (" (not a std::exception)");
        }
    }
    auto& frames = terminateFrames;
    const int count = platform::captureBacktrace (frames, maxBacktraceFrames);
    auto& block = terminateBlock;
    buildBlock (block, reason.terminated(), frames, count);
    writeCrashText (block.data(), block.size());

    crashInProgress = true;
    // abort() raises SIGABRT; let it end the process as the runtime intends
    // instead of reaching our own handler as a second crash.
    platform::restoreDefaultAction (SIGABRT);
    std::abort();
}
