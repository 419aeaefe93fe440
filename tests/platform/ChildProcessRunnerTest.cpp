/*
 * Runs real shell commands through the runner and checks what comes back: the output lines, the
 * final state, the exit code or signal, and the error text. Some tests use run, which handles the
 * whole life of a program in one call; others call start and then readLine, stop or waitForExit
 * themselves, to control the timing. Elapsed-time limits well below a 30-second sleep tell a
 * prompt return from one that waited for the sleep. Detached starts and the desktop opener are
 * covered as well.
 */
#include "platform/ChildProcessRunner.h"
#include "platform/DesktopOpen.h"
#include "support/Scratch.h"

#include "support/Programs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <thread>

using platform::ChildProcessRunner;
using State = ChildProcessRunner::State;

namespace
{
// Collects each output line through run's line callback and passes null for the keep-going
// callback, so nothing here cancels the run. The result of run goes to ok, and error is filled by
// the runner.
juce::StringArray runToEnd (ChildProcessRunner& runner, const juce::StringArray& arguments, bool& ok, juce::String& error)
{
    juce::StringArray lines;
    ok = runner.run (arguments, [&] (const juce::String& line) { lines.add (line); }, nullptr, error);
    return lines;
}

} // namespace

TEST (ChildProcessRunner, ArgumentsArrivePassedAsTheyAreEmptyOnesIncluded)
{
    ChildProcessRunner runner;
    bool ok = false;
    juce::String error;
    // printf repeats its format for each remaining argument, so four arguments give four lines. A
    // dropped empty argument would lose the "[]" line, and a shell in between would split "b c" or
    // expand $HOME and `id`.
    const auto lines = runToEnd (runner, { "printf", "[%s]\\n", "a", "", "b c", "$HOME `id`" }, ok, error);
    EXPECT_TRUE (ok) << error;
    EXPECT_EQ (lines, juce::StringArray ({ "[a]", "[]", "[b c]", "[$HOME `id`]" }));
}

TEST (ChildProcessRunner, BothStreamsAreOneLineByLineStream)
{
    ChildProcessRunner runner;
    bool ok = false;
    juce::String error;
    // Covers three line endings at once: "two" comes from stderr, "three" must lose its carriage
    // return as well as the newline, and "tail" has no line end but must still be delivered.
    const auto lines = runToEnd (runner, { "sh", "-c", "echo one; echo two >&2; printf 'three\\r\\n'; printf 'tail'" }, ok, error);
    EXPECT_TRUE (ok) << error;
    EXPECT_EQ (lines, juce::StringArray ({ "one", "two", "three", "tail" }));
}

TEST (ChildProcessRunner, CouldNotStartIsNotAnExitCode)
{
    ChildProcessRunner missing;
    juce::String error;
    EXPECT_FALSE (missing.start ({ "wavelot-no-such-program" }, error));
    EXPECT_EQ (missing.getState(), State::couldNotStart);
    EXPECT_TRUE (error.contains ("could not be started")) << error;

    ChildProcessRunner notExecutable;
    // A folder exists but cannot be executed, so this start fails for another reason than the
    // missing name above and must give the same state.
    EXPECT_FALSE (notExecutable.start ({ wavelot::test::scratchFolder().getFullPathName() }, error));
    EXPECT_EQ (notExecutable.getState(), State::couldNotStart);

    ChildProcessRunner exits255;
    // Starts as true so that the check below proves run's result was really stored.
    bool ok = true;
    runToEnd (exits255, { "sh", "-c", "exit 255" }, ok, error);
    EXPECT_FALSE (ok);
    EXPECT_EQ (exits255.getState(), State::exited);
    EXPECT_EQ (exits255.getExitCode(), 255);
    EXPECT_EQ (error, "sh exited with code 255");
}

TEST (ChildProcessRunner, ACrashIsAFailureNotExitCodeZero)
{
    ChildProcessRunner runner;
    bool ok = true;
    juce::String error;
    // $$ is the shell's own process id, so the shell itself dies from the signal. The line it
    // wrote before that must still arrive.
    const auto lines = runToEnd (runner, { "sh", "-c", "echo before; kill -SEGV $$" }, ok, error);
    EXPECT_FALSE (ok);
    EXPECT_FALSE (runner.succeeded());
    EXPECT_EQ (runner.getState(), State::crashed);
    EXPECT_EQ (runner.getSignal(), SIGSEGV);
    EXPECT_EQ (error, "sh crashed (SIGSEGV)");
    EXPECT_EQ (lines, juce::StringArray ({ "before" }));
}

TEST (ChildProcessRunner, StopKillsTheWholeProcessGroup)
{
    ChildProcessRunner runner;
    juce::String error;
    // $! is the process id of the background sleep, which the test reads as the first line. The
    // wait keeps the shell alive, so both processes are running when stop is called.
    ASSERT_TRUE (runner.start ({ "sh", "-c", "sleep 30 & echo $!; wait" }, error)) << error;

    juce::String line;
    ASSERT_EQ (runner.readLine (line, 5000), ChildProcessRunner::ReadResult::line);
    const int grandchild = line.getIntValue();
    ASSERT_GT (grandchild, 0);

    runner.stop();
    EXPECT_EQ (runner.getState(), State::stopped);
    EXPECT_TRUE (wavelot::test::waitUntilProcessEnded (grandchild, 2000));
    // Reading after a stop must report the end of the output, not time out.
    EXPECT_EQ (runner.readLine (line, 1000), ChildProcessRunner::ReadResult::endOfOutput);
}

TEST (ChildProcessRunner, CancellingARunStopsItPromptly)
{
    ChildProcessRunner runner;
    juce::String error;
    int calls = 0;
    juce::StringArray lines;
    const auto started = juce::Time::getMillisecondCounter();
    // The second callback answers whether to go on: ++calls < 3 is true on calls one and two and
    // false on the third, which stops the run long before the sleep is over.
    const bool ok = runner.run ({ "sh", "-c", "echo working; sleep 30" },
                                [&] (const juce::String& l) { lines.add (l); },
                                [&] { return ++calls < 3; }, error);
    EXPECT_FALSE (ok);
    EXPECT_EQ (runner.getState(), State::stopped);
    EXPECT_EQ (error, "sh was stopped");
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
}

TEST (ChildProcessRunner, ARunEndsWhenTheProgramEndsEvenIfAChildOfItHoldsTheOutput)
{
    ChildProcessRunner runner;
    bool ok = false;
    juce::String error;
    const auto started = juce::Time::getMillisecondCounter();
    // The background sleep inherits the shell's output and keeps it open for 30 seconds. A runner
    // that waited for the output to close would miss the 5-second limit below, so the end of the
    // shell itself has to end the run.
    const auto lines = runToEnd (runner, { "sh", "-c", "sleep 30 & echo done" }, ok, error);
    EXPECT_TRUE (ok) << error;
    EXPECT_EQ (lines, juce::StringArray ({ "done" }));
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
    ::kill (-runner.getProcessId(), SIGKILL); // the leftover sleep
}

TEST (ChildProcessRunner, LinesAreReadAsTheyComeWithATimeout)
{
    ChildProcessRunner runner;
    juce::String error, line;
    ASSERT_TRUE (runner.start ({ "sh", "-c", "echo first; sleep 0.3; echo second" }, error));
    EXPECT_EQ (runner.readLine (line, 5000), ChildProcessRunner::ReadResult::line);
    EXPECT_EQ (line, "first");
    // The 20 ms timeout falls inside the 300 ms pause between the two lines. A timeout is not an
    // end: the next, longer read still gets "second".
    EXPECT_EQ (runner.readLine (line, 20), ChildProcessRunner::ReadResult::timedOut);
    EXPECT_EQ (runner.readLine (line, 5000), ChildProcessRunner::ReadResult::line);
    EXPECT_EQ (line, "second");
    EXPECT_EQ (runner.readLine (line, 5000), ChildProcessRunner::ReadResult::endOfOutput);
    EXPECT_TRUE (runner.waitForExit (5000));
    EXPECT_TRUE (runner.succeeded());
}

TEST (ChildProcessRunner, DetachedStartsAndTheDesktopOpenerGetOneArgument)
{
    juce::String error;
    EXPECT_FALSE (platform::startDetachedProcess ({ "wavelot-no-such-program" }, error));
    EXPECT_TRUE (error.contains ("could not be started")) << error;

    // A stand-in xdg-open that records the argument it was given.
    const auto folder = wavelot::test::makeScratchSubfolder ("opener");
    const auto record = folder.getChildFile ("argument.txt");
    ASSERT_TRUE (wavelot::test::writeRecordingOpener (folder, record));
    // The scratch folder comes first in the search path, so its xdg-open is found before an
    // installed one, while the system folders still supply the usual tools.
    wavelot::test::ScopedEnv path ("PATH", folder.getFullPathName() + ":/usr/bin:/bin");

    // The space, $(...) and backquotes would be split or expanded if a shell handled the target;
    // the record must hold them unchanged.
    const juce::String target = "/tmp/a folder/$(touch pwned) `id`.wav";
    ASSERT_TRUE (platform::openInDesktop (target));
    // The opener runs on its own, so the test polls for its record for up to 500 x 10 ms, about 5
    // seconds.
    for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_EQ (record.loadFileAsString(), "1|" + target);
    EXPECT_FALSE (platform::openInDesktop ({}));
}

TEST (ChildProcessRunner, ALineOfSeveralMegabytesArrivesWholeUnderItsLimitAndInMarkedPiecesOverIt)
{
    // 6,000,000 bytes of one line, then a short one.
    const juce::StringArray program { "sh", "-c", "head -c 6000000 /dev/zero | tr '\\0' x; echo; echo after" };

    ChildProcessRunner sized;
    // 16 << 20 is 16,777,216 bytes, well above the 6,000,000 of the long line, so it must arrive
    // in one read.
    sized.setMaxLineBytes (size_t (16) << 20);
    juce::String error, line;
    ASSERT_TRUE (sized.start (program, error)) << error;
    ASSERT_EQ (sized.readLine (line, 10000), ChildProcessRunner::ReadResult::line);
    EXPECT_EQ (line.length(), 6000000);
    EXPECT_TRUE (sized.lastLineHadLineEnd());
    ASSERT_EQ (sized.readLine (line, 10000), ChildProcessRunner::ReadResult::line);
    EXPECT_EQ (line, "after");
    EXPECT_TRUE (sized.waitForExit (5000));

    // No limit is set here, so the runner's default applies; the lengths expected below put it at
    // 1 MiB.
    ChildProcessRunner small;
    ASSERT_TRUE (small.start (program, error)) << error;
    std::vector<int> lengths;
    std::vector<bool> ends;
    while (small.readLine (line, 10000) == ChildProcessRunner::ReadResult::line)
    {
        lengths.push_back (line.length());
        ends.push_back (small.lastLineHadLineEnd());
    }
    const int mib = 1 << 20;
    // Five full pieces of 1,048,576 make 5,242,880, leaving 757,120 for the sixth; the final 5 is
    // "after". Only the sixth piece and "after" finish a line, so a reader can join pieces until
    // lastLineHadLineEnd is true.
    EXPECT_EQ (lengths, (std::vector<int> { mib, mib, mib, mib, mib, 6000000 - 5 * mib, 5 }));
    EXPECT_EQ (ends, (std::vector<bool> { false, false, false, false, false, true, true }));
}
