/*
 * Runs real /bin/sh children through runChildProcess and checks what comes back: the lines handed
 * to the callback, and the ChildResult with its output, exit code and flags. Most tests go through
 * runShell, whose callback records each line and can answer false to stop the program. Scripts
 * that leave a process running print its pid as their first line, so that the test can then wait
 * for that very process to end. The last test passes a large result on to WorkerLineReader and
 * readWorkerWords, the way a worker's output is read.
 */
#include "autoedit/ChildProcess.h"
#include "autoedit/ListeningOutput.h"
#include "support/Scratch.h"

#include "support/Programs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace
{
struct Run
{
    autoedit::ChildResult result;
    juce::StringArray lines;
};

// Runs a shell one-liner; the callback keeps every line and answers false on
// the line numbered stopAt (1-based; 0: never).
Run runShell (const juce::String& script, int stopAt = 0, int exitWaitMs = 5000)
{
    Run run;
    run.result = autoedit::runChildProcess ({ "/bin/sh", "-c", script },
                                            [&] (const juce::String& line)
                                            {
                                                run.lines.add (line);
                                                // The line is added before the count is compared, so
                                                // the size is at least 1 here: stopAt 1 refuses the
                                                // first line, and the default 0 can never match.
                                                return run.lines.size() != stopAt;
                                            },
                                            exitWaitMs);
    return run;
}


// With executable false the file exists and is readable but may not be run, which gives the
// start-up test a failure other than a missing file.
juce::File writeScript (const juce::String& name, const juce::String& text, bool executable = true)
{
    auto file = wavelot::test::makeScratchSubfolder ("scripts").getChildFile (name);
    file.replaceWithText (text);
    file.setExecutePermission (executable);
    return file;
}
} // namespace

TEST (RunChildProcess, HandsOverTrimmedLinesEmptyOnesAndALastLineWithoutLineEnd)
{
    // The callback gets trimmed text: "  one " with its carriage return becomes "one", and the
    // line feed straight after it gives the empty line. The result's output keeps the space before
    // "last", as the final check shows.
    const auto run = runShell ("printf '  one \\r\\n\\ntwo\\n last'");
    EXPECT_EQ (run.lines, juce::StringArray ({ "one", "", "two", "last" }));
    EXPECT_EQ (run.result.exitCode, 0);
    EXPECT_FALSE (run.result.terminated);
    EXPECT_TRUE (run.result.output.contains ("two\n last"));
}

TEST (RunChildProcess, AFalseAnswerToTheLastUnendedLineStopsNothing)
{
    // The only line has no line end, so it can be handed over only once the output has closed. Its
    // false answer comes too late to stop anything, and the program's own exit code 4 must
    // survive.
    const auto run = runShell ("printf 'only'; exit 4", 1);
    EXPECT_EQ (run.lines, juce::StringArray ({ "only" }));
    EXPECT_FALSE (run.result.terminated);
    EXPECT_EQ (run.result.exitCode, 4);
}

TEST (RunChildProcess, AFalseAnswerOnTheFirstLineKillsTheGroup)
{
    // $! is the pid of the background sleep, not of the shell, so killing only the shell would
    // leave that process running and fail the last check.
    const auto run = runShell ("sleep 30 & echo $!; echo more; sleep 30", 1);
    EXPECT_TRUE (run.result.terminated);
    EXPECT_EQ (run.result.exitCode, -1);
    ASSERT_GE (run.lines.size(), 1);
    // "more" may already have been read together with the pid, but after a false answer no further
    // line may reach the callback.
    EXPECT_EQ (run.lines.size(), 1);
    EXPECT_TRUE (run.result.output.startsWith (run.lines[0]));
    EXPECT_TRUE (wavelot::test::waitUntilProcessEnded (run.lines[0].getIntValue()));
}

TEST (RunChildProcess, ExitCodesAndDeathBySignal)
{
    struct Case { const char* script; int exitCode; const char* lastOutputLine; };
    // A death by signal is reported as 128 plus the signal number, with a crash line added to the
    // output; $$ makes the shell itself the victim. Exit code 255 must stay 255, apart from the -1
    // that marks a killed program.
    const Case cases[] = {
        { "exit 0", 0, "" },
        { "echo x; exit 3", 3, "x" },
        { "exit 255", 255, "" },
        { "echo before; kill -ABRT $$", 128 + SIGABRT, "sh crashed (SIGABRT)" },
        { "kill -SEGV $$", 128 + SIGSEGV, "sh crashed (SIGSEGV)" },
    };
    for (const auto& c : cases)
    {
        const auto run = runShell (c.script);
        EXPECT_EQ (run.result.exitCode, c.exitCode) << c.script;
        EXPECT_FALSE (run.result.terminated) << c.script;
        // The output is trimmed at its end first, so that the final line feed does not count as an
        // empty last line.
        EXPECT_EQ (juce::StringArray::fromLines (run.result.output.trimEnd()).strings.getLast(), juce::String (c.lastOutputLine)) << c.script;
    }
}

TEST (RunChildProcess, AProgramThatHangsAfterClosingItsOutputIsKilledAndFails)
{
    // The shell closes both of its output streams and lives on, so the end of the output arrives
    // long before the end of the process. The 300 ms wait then runs out, well before the sleep
    // does.
    const auto run = runShell ("echo $$; exec >&- 2>&-; sleep 30", 0, 300);
    EXPECT_EQ (run.result.exitCode, -1);
    // terminated stays false although the program was killed: it marks a stop that was asked for,
    // not one after a timeout.
    EXPECT_FALSE (run.result.terminated);
    ASSERT_EQ (run.lines.size(), 1);
    EXPECT_TRUE (run.result.output.endsWith ("sh was still running 300 ms after closing its output and was stopped"))
        << run.result.output;
    EXPECT_TRUE (wavelot::test::waitUntilProcessEnded (run.lines[0].getIntValue()));
}

TEST (RunChildProcess, WhatTheProgramLeftHoldingItsOutputIsKilledWhenItEnds)
{
    // The background sleep inherits the output pipe and keeps it open after the shell has ended.
    // Waiting for the pipe to close would take 30 s; instead the leftover is killed and the
    // shell's exit code 0 is kept.
    const auto run = runShell ("sleep 30 & echo $!; echo done");
    EXPECT_EQ (run.result.exitCode, 0);
    EXPECT_FALSE (run.result.terminated);
    ASSERT_EQ (run.lines.size(), 2);
    EXPECT_EQ (run.lines[1], "done");
    EXPECT_TRUE (wavelot::test::waitUntilProcessEnded (run.lines[0].getIntValue()));
}

TEST (RunChildProcess, TenMegabytesArriveWhole)
{
    const int lines = 100000;
    // Each line is 99 zeros and a line feed, 100 bytes, so 100,000 lines make 10,000,000 bytes.
    // The byte count would show a loss inside a line that the line count misses.
    const auto run = runShell ("i=0; line=$(printf '%099d' 0); while [ $i -lt " + juce::String (lines)
                               + " ]; do echo $line; i=$((i+1)); done");
    EXPECT_EQ (run.result.exitCode, 0);
    EXPECT_EQ (run.lines.size(), lines);
    EXPECT_EQ (run.result.output.getNumBytesAsUTF8(), (size_t) lines * 100);
}

TEST (RunChildProcess, AProgramThatCannotStartSaysSoAndNeverCallsBack)
{
    // This file exists and is executable, yet starting it fails because the interpreter on its
    // first line is missing: looking for the file beforehand would not be enough.
    const auto missingInterpreter = writeScript ("needs-nothing", "#!/no/such/interpreter\necho hi\n");
    const auto notExecutable = writeScript ("not-executable", "#!/bin/sh\necho hi\n", false);
    for (const auto& program : { juce::String ("/no/such/program"), missingInterpreter.getFullPathName(),
                                 notExecutable.getFullPathName() })
    {
        int calls = 0;
        const auto result = autoedit::runChildProcess ({ program, "x" }, [&] (const juce::String&) { ++calls; return true; });
        EXPECT_EQ (result.output, "could not start " + program);
        EXPECT_EQ (result.exitCode, -1);
        EXPECT_FALSE (result.terminated);
        EXPECT_EQ (calls, 0);
    }
}

TEST (RunChildProcess, ArgumentsArriveUnchanged)
{
    juce::StringArray arguments ({ "with space", "\"quoted\" 'single'", "$(id)", "`id`", "a;b|c&d", "*" });
    arguments.add (juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x80\x99")));
    juce::StringArray command;
    command.add ("/bin/sh");
    command.add ("-c");
    command.add ("for a in \"$@\"; do printf '%s\\n' \"$a\"; done");
    // With sh -c the first word after the script becomes $0. Without this filler word "with space"
    // would take that place and be missing from "$@".
    command.add ("sh");
    command.addArray (arguments);
    juce::StringArray lines;
    const auto result = autoedit::runChildProcess (command, [&] (const juce::String& l) { lines.add (l); return true; });
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (lines, arguments);
}

TEST (RunChildProcess, AStopRequestToTheCallingThreadStopsASilentProgram)
{
    struct Worker : juce::Thread
    {
        Worker() : juce::Thread ("runner test") {}
        void run() override
        {
            result = autoedit::runChildProcess ({ "/bin/sh", "-c", "sleep 30" }, [] (const juce::String&) { return true; });
            finished = true;
        }
        autoedit::ChildResult result;
        // Atomic because the test thread reads it while the worker may still be running. The
        // result has no such guard and is read only after the thread has ended.
        std::atomic<bool> finished { false };
    };

    Worker worker;
    worker.startThread();
    // Gives the child time to start. It prints nothing, so the callback is never asked and only
    // the thread's exit flag can end the run.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_FALSE (worker.finished);
    worker.signalThreadShouldExit();
    // The limit of 20 s is shorter than the child's sleep of 30 s, so a run that merely waited for
    // the child would fail here.
    ASSERT_TRUE (worker.waitForThreadToExit (20000));
    EXPECT_TRUE (worker.finished);
    EXPECT_TRUE (worker.result.terminated);
    EXPECT_EQ (worker.result.exitCode, -1);
}

TEST (RunChildProcess, AWorkerResultOfSeveralMegabytesReachesTheReaderWholeAndAnOverlongOneIsReported)
{
    // A worker-like program: progress lines, then one result line of about
    // 6 MB holding 100,000 words (what some 9 hours of talk would give).
    const juce::String script =
        "echo 'progress 0.000 loading' >&2; echo 'using CPU' >&2; "
        "awk 'BEGIN { printf \"{\\\"words\\\":[\"; for (i = 0; i < 100000; i++) "
        "{ if (i) printf \",\"; printf \"{\\\"text\\\":\\\"word%d\\\",\\\"start\\\":%.3f,\\\"end\\\":%.3f,\\\"conf\\\":0.9}\", i, i * 0.3, i * 0.3 + 0.2 } "
        "print \"]}\" }'";
    // Word i starts at i * 0.3 s, so the last one ends at 29999.9 s, just inside this length.
    const double seconds = 30000.0;

    autoedit::WorkerLineReader reader;
    const auto whole = autoedit::runChildProcess ({ "/bin/sh", "-c", script },
                                                  [&] (const juce::String& line) { return reader (line, {}); }, 5000,
                                                  autoedit::workerResultLineLimit (seconds));
    EXPECT_EQ (whole.exitCode, 0);
    EXPECT_FALSE (whole.lineCut);
    EXPECT_GT (reader.resultLine.length(), 5000000);
    const auto words = autoedit::readWorkerWords (juce::JSON::parse (reader.resultLine), seconds);
    ASSERT_EQ (words.size(), 100000u);
    EXPECT_EQ (words.back().text, "word99999");

    // The same line over a 1 MiB limit is flagged: its first piece alone
    // would read as a shorter word list.
    autoedit::WorkerLineReader shortReader;
    // No limit is passed here, so the default applies; the reader is left with exactly 1,048,576
    // characters of the line.
    const auto cut = autoedit::runChildProcess ({ "/bin/sh", "-c", script },
                                                [&] (const juce::String& line) { return shortReader (line, {}); });
    EXPECT_TRUE (cut.lineCut);
    EXPECT_EQ (shortReader.resultLine.length(), 1 << 20);
}
