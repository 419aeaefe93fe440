/*
 * Each crash in these tests happens in a forked child, because the handler ends the process it
 * reports on. runCrashingChild gives the child its own data folder, starts logging there, lets the
 * body die and returns the wait status, standard error, log text and log mode. crashBlockOf then
 * cuts the report out of that text, checkBlockShape tests its fixed parts and reasonOf picks the
 * line that tells the cases apart. The last three tests need no crash: they call moduleAndOffset,
 * crashHeader and CrashText in the test process itself.
 */
#include "services/CrashHandler.h"
#include "services/Logging.h"
#include "services/ProductInfo.h"
#include "services/StampedLogger.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <climits>
#include <dlfcn.h>
#include <regex>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct ChildOutcome
{
    // The raw value from waitpid, to be read with WIFEXITED, WEXITSTATUS and WIFSIGNALED. It stays
    // 0 when no pipe could be made, which reads as a normal exit with code 0 and so fails the
    // cases.
    int status = 0;
    juce::String standardError;
    // Stays empty unless exactly one log file is found.
    juce::String logText;
    unsigned logMode = 0; // the permission bits of the log file
};

/** Runs body in a forked child that starts the run log in a data folder of
    its own and is expected to die in body. The parent collects the exit
    status, what the child wrote to standard error and its log file. */
ChildOutcome runCrashingChild (const std::function<void()>& body)
{
    const auto root = wavelot::test::makeScratchSubfolder ("crash");
    // Set before the fork, so that the child inherits it and logs below root, where the parent
    // looks afterwards.
    wavelot::test::ScopedEnv data ("XDG_DATA_HOME", root.getFullPathName());

    int errPipe[2];
    if (pipe (errPipe) != 0)
        return {};

    // Text still in the stdio buffers would be copied into the child by fork and could then be
    // printed twice.
    std::fflush (nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        ::close (errPipe[0]);
        ::dup2 (errPipe[1], STDERR_FILENO);
        const rlimit noCore { 0, 0 };
        setrlimit (RLIMIT_CORE, &noCore); // a test crash must not leave a core file
        startLogging ({});
        // Nothing may catch what the body throws (the test framework would):
        // leaving a noexcept function is an uncaught exception.
        [&]() noexcept { body(); }();
        _exit (0); // not reached when the body crashes
    }

    ::close (errPipe[1]);
    juce::MemoryOutputStream err;
    char buffer[4096];
    ssize_t n;
    // Read to the end before waitpid: a child that fills the pipe would block for ever if the
    // parent only waited. The end is seen once no write end is open, which is why the parent
    // closes its own copy first.
    while ((n = ::read (errPipe[0], buffer, sizeof (buffer))) > 0)
        err.write (buffer, (size_t) n);
    ::close (errPipe[0]);

    ChildOutcome outcome;
    waitpid (pid, &outcome.status, 0);
    outcome.standardError = err.toString();
    const auto logs = root.getChildFile ("Wavelot/Logs").findChildFiles (juce::File::findFiles, false, "Wavelot_*.log");
    if (logs.size() == 1)
    {
        outcome.logText = logs[0].loadFileAsString();
        struct stat info {};
        if (::stat (logs[0].getFullPathName().toRawUTF8(), &info) == 0)
            outcome.logMode = info.st_mode & 07777;
    }
    return outcome;
}

// The block keeps its marker, including the line break in front of it. Text without a marker comes
// back whole, so a missing report shows up in the checks that follow.
juce::String crashBlockOf (const juce::String& text)
{
    return text.fromLastOccurrenceOf ("\n==================== CRASH ====================\n", true, false);
}

juce::String reasonOf (const juce::String& block)
{
    // The line after the date line.
    juce::StringArray lines;
    lines.addLines (block);
    return lines.size() > 3 ? lines[3] : juce::String();
}

void checkBlockShape (const juce::String& block)
{
    const auto text = block.toStdString();
    EXPECT_TRUE (std::regex_search (text, std::regex (
        "^\n={20} CRASH ={20}\n\\d{1,2} [A-Z][a-z]{2} \\d{4} \\d{1,2}:\\d{2}:\\d{2}  Wavelot (.+) on Linux\n"
        "[^\n]+\n\nStack backtrace:\n"))) << text;
    // The program names itself by the version text the About box shows.
    EXPECT_TRUE (block.contains ("  Wavelot " + versionText() + " on Linux\n")) << text;
    EXPECT_TRUE (block.contains ("\nFrames (module + offset):\n0: "));
    // The closing rule is as wide as the banner: 20 + 7 (" CRASH ") + 20 = 47.
    EXPECT_TRUE (block.endsWith ("\n" + juce::String::repeatedString ("=", 47) + "\n"));
}

void writeThroughNull()
{
    crashOnPurpose();
}

// Read on every call, so the compiler sees a way out and the stack still overflows.
volatile bool keepRecursing = true;

// The addition after the call keeps it from being a tail call that could become a loop, and the
// volatile padding makes each frame larger than 1 KiB. A stack of 8 MiB is therefore used up in
// fewer than 8192 calls.
[[gnu::noinline]] int recurseForever (volatile int depth)
{
    volatile char padding[1024];
    padding[0] = (char) depth;
    return keepRecursing ? recurseForever (depth + 1) + padding[0] : 0;
}
} // namespace

TEST (CrashHandler, ANullWriteWithoutLetThroughEndsWithCodeThreeAndAReport)
{
    const auto outcome = runCrashingChild ([]
    {
        // With this call the process exits with code 3 after the report; without it the signal
        // itself ends the process, as the next test shows.
        disableLetCrashThrough();
        juce::Logger::writeToLog ("Crash log test: crashing on purpose");
        writeThroughNull();
    });

    ASSERT_TRUE (WIFEXITED (outcome.status));
    EXPECT_EQ (WEXITSTATUS (outcome.status), 3);

    const auto block = crashBlockOf (outcome.logText);
    checkBlockShape (block);
    EXPECT_TRUE (reasonOf (block).startsWith ("Signal SIGSEGV (11) at wavelot_tests_services + 0x")) << reasonOf (block);
    // The crash block is the last text of the log, and standard error got the same.
    EXPECT_TRUE (outcome.logText.contains ("Crash log test: crashing on purpose\r\n\n=====")) << outcome.logText;
    EXPECT_EQ (crashBlockOf (outcome.standardError), block);
}

// The reason names the module in which the signal struck. The null write faults in the test
// program's own code, while abort and kill raise their signals from inside libc.
TEST (CrashHandler, SignalsEndTheProcessAsThemselvesWhenLetThrough)
{
    struct Case { const char* name; std::function<void()> crash; int signal; const char* reason; };
    const Case cases[] = {
        { "null write", [] { writeThroughNull(); },        SIGSEGV, "Signal SIGSEGV (11) at wavelot_tests_services + 0x" },
        { "abort",      [] { std::abort(); },              SIGABRT, "Signal SIGABRT (6) at libc.so.6 + 0x" },
        { "kill",       [] { ::kill (getpid(), SIGBUS); }, SIGBUS,  "Signal SIGBUS (7) at libc.so.6 + 0x" },
    };

    for (const auto& c : cases)
    {
        const auto outcome = runCrashingChild (c.crash);
        ASSERT_TRUE (WIFSIGNALED (outcome.status)) << c.name;
        EXPECT_EQ (WTERMSIG (outcome.status), c.signal) << c.name;

        const auto block = crashBlockOf (outcome.logText);
        checkBlockShape (block);
        EXPECT_TRUE (reasonOf (block).startsWith (c.reason)) << c.name << ": " << reasonOf (block);
    }
}

TEST (CrashHandler, AStackOverflowIsReportedFromTheAlternateStack)
{
    const auto outcome = runCrashingChild ([]
    {
        disableLetCrashThrough();
        // A handler running on the exhausted stack would fault again at once, so exit code 3 and a
        // whole block show that it had another stack to run on.
        recurseForever (0);
    });

    ASSERT_TRUE (WIFEXITED (outcome.status));
    EXPECT_EQ (WEXITSTATUS (outcome.status), 3);
    const auto block = crashBlockOf (outcome.logText);
    checkBlockShape (block);
    EXPECT_TRUE (reasonOf (block).startsWith ("Signal SIGSEGV (11) at wavelot_tests_services + 0x")) << reasonOf (block);
}

// An exception leaving the child's noexcept lambda goes to std::terminate, so these cases end with
// SIGABRT and not with the signal of a fault. A bare std::terminate has no exception to describe,
// hence the shortest reason.
TEST (CrashHandler, UncaughtExceptionsAreNamedAndEndThroughAbort)
{
    struct Case { std::function<void()> crash; juce::String reason; };
    const Case cases[] = {
        { [] { throw std::runtime_error ("boom"); }, "Uncaught exception: boom" },
        { [] { throw 42; },                           "Uncaught exception (not a std::exception)" },
        { [] { std::terminate(); },                   "Uncaught exception" },
    };

    for (const auto& c : cases)
    {
        const auto outcome = runCrashingChild (c.crash);
        ASSERT_TRUE (WIFSIGNALED (outcome.status)) << c.reason;
        EXPECT_EQ (WTERMSIG (outcome.status), SIGABRT) << c.reason;

        const auto block = crashBlockOf (outcome.logText);
        checkBlockShape (block);
        EXPECT_EQ (reasonOf (block), c.reason);
        // Only one report, even though abort() raises a signal we also handle.
        EXPECT_EQ (outcome.logText.indexOf ("CRASH"), outcome.logText.lastIndexOf ("CRASH"));
    }
}

TEST (CrashHandler, TheReportIsWrittenAfterAFullLogAndWithoutALogFile)
{
    const auto afterFullLog = runCrashingChild ([]
    {
        disableLetCrashThrough();
        const auto line = juce::String::repeatedString ("x", 1 << 20);
        // Nine lines of 1 MiB each pass the log's limit of eight, so the notice is already the
        // last line when the crash comes.
        for (int i = 0; i < 9; ++i)
            juce::Logger::writeToLog (line);
        writeThroughNull();
    });
    EXPECT_EQ (WEXITSTATUS (afterFullLog.status), 3);
    EXPECT_TRUE (afterFullLog.logText.contains (StampedLogger::logFullLine() + "\r\n\n==================== CRASH"));

    const auto withoutLogFolder = runCrashingChild ([]
    {
        disableLetCrashThrough();
        // With the folder gone there is no place for a file, so standard error is the only copy
        // left to check.
        currentLogFile().getParentDirectory().deleteRecursively();
        writeThroughNull();
    });
    EXPECT_EQ (WEXITSTATUS (withoutLogFolder.status), 3);
    EXPECT_TRUE (withoutLogFolder.logText.isEmpty());
    checkBlockShape (crashBlockOf (withoutLogFolder.standardError));

    // A log file deleted during the run is made again for the report, as
    // private as the log itself.
    const auto withoutLogFile = runCrashingChild ([]
    {
        disableLetCrashThrough();
        currentLogFile().deleteFile();
        writeThroughNull();
    });
    EXPECT_EQ (WEXITSTATUS (withoutLogFile.status), 3);
    checkBlockShape (crashBlockOf (withoutLogFile.logText));
    EXPECT_EQ (withoutLogFile.logMode, 0600u);
    EXPECT_EQ (afterFullLog.logMode, 0600u);
}

TEST (CrashHandler, ModuleAndOffset)
{
    auto text = [] (const void* address)
    {
        CrashText t;
        moduleAndOffset (t, address);
        return juce::String (t.terminated());
    };

    installCrashHandlers(); // notes the program's own name
    Dl_info info {};
    const void* own = reinterpret_cast<const void*> (&crashOnPurpose);
    ASSERT_NE (dladdr (own, &info), 0);
    // The offset is the function's address less the address its module was loaded at, so it does
    // not change with where the program is loaded.
    EXPECT_EQ (text (own), "wavelot_tests_services + 0x"
                           + juce::String::toHexString ((juce::pointer_sized_int) ((const char*) own - (const char*) info.dli_fbase)));
    EXPECT_TRUE (text (reinterpret_cast<const void*> (&::write)).startsWith ("libc.so.6 + 0x"));
    // No module covers this address, so it is printed bare.
    EXPECT_EQ (text (reinterpret_cast<const void*> (0x10)), "0x10");
}

TEST (CrashHandler, HeaderCarriesTheLocalTimeInTheLongForm)
{
    const auto before = juce::Time::getCurrentTime().toString (true, true, true, true);
    CrashText t;
    crashHeader (t, "why");
    const auto after = juce::Time::getCurrentTime().toString (true, true, true, true);

    const auto header = juce::String (t.terminated());
    const auto timeLine = header.fromFirstOccurrenceOf ("=\n", false, false).upToFirstOccurrenceOf ("  Wavelot", false, false);
    // The clock may pass a second while the header is made, so the time before and the time after
    // are both accepted.
    EXPECT_TRUE (timeLine == before || timeLine == after) << timeLine << " / " << before;
    EXPECT_TRUE (header.endsWith ("\nwhy\n\nStack backtrace:\n"));
}

TEST (CrashText, NumbersAndOverflow)
{
    CrashText t;
    // LLONG_MIN has no positive counterpart in its type, so simply negating it would overflow. The
    // two-digit calls pad with a zero and join up: 7 and 12 give "0712".
    t.appendDecimal (0).append (" ").appendDecimal (-42).append (" ").appendDecimal (LLONG_MIN)
     .append (" ").appendHex (0).append (" ").appendHex (0xdeadbeefULL).append (" ").appendTwoDigits (7).appendTwoDigits (12);
    EXPECT_STREQ (t.terminated(), "0 -42 -9223372036854775808 0 deadbeef 0712");

    CrashText full;
    for (size_t i = 0; i < CrashText::capacity + 10; ++i)
        full.append ("x");
    EXPECT_EQ (full.size(), CrashText::capacity);
    // Ten characters too many are dropped. In a full buffer the terminator takes the place of the
    // last character, so the string is one shorter than size() says.
    EXPECT_EQ (std::strlen (full.terminated()), CrashText::capacity - 1);
}
