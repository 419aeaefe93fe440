/*
 * Checks how background jobs run, finish, get cancelled and signal idleness, going through a task
 * runner as a main window would. Without a window a job runs inline and is complete on return;
 * with one it runs on its own thread, and the test must pump the message loop before a completion
 * can arrive. Completions are recorded in an Outcome on the test's stack, and jobs capture locals
 * by reference, so a test has to see its jobs end before it returns.
 */
#include "app/BackgroundTask.h"
#include "app/WindowTaskRunner.h"
#include "support/TestDisplay.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <thread>

using wavelot::test::pumpUntil;

namespace
{
// Counting calls, rather than setting a flag, tells a completion that never came from one that
// came twice.
struct Outcome
{
    int calls = 0;
    bool ok = false;
    bool cancelled = false;
};

std::function<void (bool, bool)> recordInto (Outcome& outcome)
{
    // Holds a reference, so the Outcome must outlive the job and its completion.
    return [&outcome] (bool ok, bool cancelled)
    {
        ++outcome.calls;
        outcome.ok = ok;
        outcome.cancelled = cancelled;
    };
}

/** A job through a main window's task runner, headless or not, with the
    progress window centred on the owner. */
void runJob (const juce::String& title, bool showWindow, bool headless, juce::Component* owner,
             std::function<bool (const ProgressFunction&)> job, TaskRunner::Completion completion)
{
    // The runner is a temporary that is destroyed when this statement ends, while a windowed job
    // is still going; a job must not depend on its runner staying alive.
    WindowTaskRunner (owner, headless).run (title, showWindow, std::move (job), std::move (completion));
}

// A denormal operand survives a multiplication by one unless the processor
// treats denormals as zero.
bool denormalsAreFlushed()
{
    // volatile makes the processor do the multiplication at run time; a compiler could otherwise
    // fold it and the current floating-point mode would not show.
    volatile float tiny = FLT_MIN / 4.0f;
    volatile float product = tiny * 1.0f;
    return product == 0.0f;
}

class BackgroundJob : public ::testing::Test
{
protected:
    void SetUp() override { wavelot::test::prepareTestDisplay(); }
};
} // namespace

TEST_F (BackgroundJob, WithoutWindowRunsInlineAndCompletesBeforeReturning)
{
    // Covers both ways to end up without a window: one asked for in a headless run, and none asked
    // for in a run that could show it.
    for (const bool headless : { true, false })
    {
        Outcome outcome;
        bool everRefused = false;

        runJob ("Job", headless, headless, nullptr, // a window is asked for only where it cannot be given
                [&] (const ProgressFunction& progress)
                {
                    // Values outside 0 to 1 are passed on purpose: they must not make progress
                    // return false, which a job takes as a request to stop.
                    for (float f : { -1.0f, 0.5f, 2.0f })
                        everRefused |= ! progress (f);
                    return true;
                },
                recordInto (outcome));

        EXPECT_EQ (outcome.calls, 1);
        EXPECT_TRUE (outcome.ok);
        EXPECT_FALSE (outcome.cancelled);
        EXPECT_FALSE (everRefused);
        EXPECT_EQ (BackgroundTask::getNumRunning(), 0);
    }

    // A failing job and an empty completion.
    Outcome failed;
    runJob ("Job", false, true, nullptr, [] (const ProgressFunction&) { return false; }, recordInto (failed));
    EXPECT_EQ (failed.calls, 1);
    EXPECT_FALSE (failed.ok);
    EXPECT_FALSE (failed.cancelled);

    int ran = 0;
    runJob ("Job", false, true, nullptr, [&] (const ProgressFunction&) { ++ran; return true; }, nullptr);
    EXPECT_EQ (ran, 1);
}

TEST_F (BackgroundJob, RunsWithDenormalsFlushedAndRestoresTheMode)
{
    // The test needs a thread that starts with denormals kept; otherwise the flushed results below
    // would prove nothing about the job runner.
    ASSERT_FALSE (denormalsAreFlushed());

    bool flushedInline = false, flushedOnThread = false;
    runJob ("Job", false, true, nullptr, [&] (const ProgressFunction&) { flushedInline = denormalsAreFlushed(); return true; }, nullptr);

    Outcome outcome;
    runJob ("Job", true, false, nullptr, [&] (const ProgressFunction&) { flushedOnThread = denormalsAreFlushed(); return true; },
            recordInto (outcome));
    // The flag written on the job's thread is read only after the completion has arrived, when the
    // job is over.
    ASSERT_TRUE (pumpUntil ([&] { return outcome.calls > 0; }));

    EXPECT_TRUE (flushedInline);
    EXPECT_TRUE (flushedOnThread);
    EXPECT_FALSE (denormalsAreFlushed());
}

TEST_F (BackgroundJob, WindowedJobRunsOnItsOwnThreadAndCompletesOnTheMessageThread)
{
    Outcome outcome;
    // Atomic because the job's thread writes it; the flag below is plain, as the completion is
    // expected on this thread.
    std::atomic<bool> ranOffMessageThread { false };
    bool completionOnMessageThread = false;

    runJob ("Opening call.wav", true, false, nullptr,
            [&] (const ProgressFunction& progress)
            {
                ranOffMessageThread = ! juce::MessageManager::getInstance()->isThisTheMessageThread();
                // Eleven steps of 5 ms, with progress from 0.0 to 1.0, keep the job going for at
                // least 55 ms.
                for (int i = 0; i <= 10; ++i)
                {
                    if (! progress ((float) i / 10.0f))
                        return false;
                    juce::Thread::sleep (5);
                }
                return true;
            },
            [&] (bool ok, bool cancelled)
            {
                completionOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                recordInto (outcome) (ok, cancelled);
            });

    // The call returns at once, with the window up and modal.
    EXPECT_EQ (outcome.calls, 0);
    // The message loop has not been pumped since the start, so the completion can't have been
    // delivered yet and these checks don't race with a quick job.
    EXPECT_EQ (BackgroundTask::getNumRunning(), 1);
    auto* window = BackgroundTask::getNewestWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Opening call.wav");
    EXPECT_TRUE (window->isCurrentlyModal());

    ASSERT_TRUE (pumpUntil ([&] { return outcome.calls > 0; }));
    EXPECT_TRUE (outcome.ok);
    EXPECT_FALSE (outcome.cancelled);
    EXPECT_TRUE (ranOffMessageThread.load());
    EXPECT_TRUE (completionOnMessageThread);
    EXPECT_EQ (BackgroundTask::getNumRunning(), 0);
    EXPECT_EQ (BackgroundTask::getNewestWindow(), nullptr);
}

TEST_F (BackgroundJob, CancelledJobKeepsItsWindowUntilItReturnsAndReportsCancelled)
{
    Outcome outcome;
    std::atomic<bool> sawCancel { false };
    std::atomic<bool> mayReturn { false };

    runJob ("Slow job", true, false, nullptr,
            [&] (const ProgressFunction& progress)
            {
                // Cancelling reaches the job as a false return from progress; nothing interrupts
                // it from outside.
                while (progress (0.5f))
                    juce::Thread::sleep (10);

                sawCancel = true;
                // Winding down takes a while; the job even claims success.
                while (! mayReturn)
                    juce::Thread::sleep (5);
                // Returns true despite the cancel, to show that cancelling wins: the completion
                // must still get ok false and cancelled true.
                return true;
            },
            recordInto (outcome));

    // Gives the window and the job time to get going, so that Cancel is pressed on a job in
    // progress.
    wavelot::test::pumpFor (150);
    BackgroundTask::pressCancelOnAll();
    ASSERT_TRUE (pumpUntil ([&] { return sawCancel.load(); }));

    // Long after the framework would have given up on it, the job is still
    // winding down: its window stays modal and nothing was reported.
    wavelot::test::pumpFor (400);
    EXPECT_EQ (outcome.calls, 0);
    ASSERT_NE (BackgroundTask::getNewestWindow(), nullptr);
    EXPECT_TRUE (BackgroundTask::getNewestWindow()->isCurrentlyModal());

    // Releases the job only now, so the checks above are sure to have seen it still running.
    mayReturn = true;
    ASSERT_TRUE (pumpUntil ([&] { return outcome.calls > 0; }));
    EXPECT_FALSE (outcome.ok);
    EXPECT_TRUE (outcome.cancelled);
    EXPECT_EQ (BackgroundTask::getNumRunning(), 0);
}

TEST_F (BackgroundJob, WhenIdleWaitsForTheLastJobIncludingOneStartedByACompletion)
{
    int idleCalls = 0;
    // The count must already be 1 on the next line, without pumping, which shows the callback runs
    // inside the call.
    BackgroundTask::whenIdle ([&] { ++idleCalls; });
    EXPECT_EQ (idleCalls, 1); // nothing running: at once

    Outcome first, second;
    std::atomic<bool> releaseFirst { false };

    runJob ("First", true, false, nullptr,
            [&] (const ProgressFunction& progress)
            {
                // Also stops when progress returns false, so a cancel can end this job even if the
                // test never sets the flag.
                while (! releaseFirst && progress (0.0f))
                    juce::Thread::sleep (5);
                return true;
            },
            [&] (bool ok, bool cancelled)
            {
                recordInto (first) (ok, cancelled);
                // Like opening dropped files in turn: the next job starts here.
                runJob ("Second", true, false, nullptr, [] (const ProgressFunction&) { juce::Thread::sleep (50); return true; },
                        recordInto (second));
            });

    // Registered while only the first job exists. The check inside it fails if idleness is
    // announced in the gap between the first completion and the end of the second job.
    BackgroundTask::whenIdle ([&] { ++idleCalls; EXPECT_EQ (second.calls, 1); });
    wavelot::test::pumpFor (100);
    // The first job is still held back by its flag, so 100 ms of pumping must not bring the second
    // idle call.
    EXPECT_EQ (idleCalls, 1);

    releaseFirst = true;
    ASSERT_TRUE (pumpUntil ([&] { return idleCalls == 2; }));
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
}

TEST_F (BackgroundJob, CancelAllAndWaitStopsTheJobsAndDropsTheirCompletions)
{
    Outcome outcome;
    std::atomic<bool> returned { false };
    int idleCalls = 0;

    runJob ("Job", true, false, nullptr,
            [&] (const ProgressFunction& progress)
            {
                while (progress (0.1f))
                    juce::Thread::sleep (10);
                // Winding down for 100 ms after the cancel separates waiting from merely asking: a
                // call that didn't wait would come back with returned still false.
                juce::Thread::sleep (100);
                returned = true;
                return true;
            },
            recordInto (outcome));
    BackgroundTask::whenIdle ([&] { ++idleCalls; });

    BackgroundTask::cancelAllAndWait();
    // Checked without pumping first, so the job must have ended by the time cancelAllAndWait
    // returned.
    EXPECT_TRUE (returned.load());
    EXPECT_EQ (BackgroundTask::getNumRunning(), 0);

    // Pumping gives a completion or idle callback left in the message queue its chance to run; the
    // zero counts after it show that both were dropped, not just late.
    wavelot::test::pumpFor (200);
    EXPECT_EQ (outcome.calls, 0);
    EXPECT_EQ (idleCalls, 0);
}
