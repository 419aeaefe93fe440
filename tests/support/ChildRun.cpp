/*
 * Runs a piece of work in a forked child, so that a crash, a hang or a limit overrun ends the
 * child and not the test process. The child sets its limits, runs the work, sends its text through
 * a pipe and exits with the work's code. The parent alternates between emptying the pipe and
 * polling for the child's end, then turns wait status and resource usage into a ChildOutcome.
 */
#include <cmath>
#include "support/ChildRun.h"

#include "platform/BackgroundFileDeleter.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wavelot::test
{
bool runsUnderAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

juce::String ChildOutcome::describe() const
{
    if (timedOut)
        return "no answer within the time limit";
    if (signal != 0)
        return "signal " + juce::String (signal) + " (" + juce::String (strsignal (signal)) + ")";
    return "exit " + juce::String (exitCode);
}

ChildOutcome runInChild (const std::function<int (juce::String& text)>& work, const ChildLimits& limits)
{
    ChildOutcome outcome;

    int channel[2];
    if (pipe (channel) != 0)
    {
        // exitCode keeps its default of -1 here, so succeeded() is false although no child ran.
        outcome.text = "no pipe";
        return outcome;
    }

    const pid_t child = fork();
    if (child < 0)
    {
        close (channel[0]);
        close (channel[1]);
        outcome.text = "no fork";
        return outcome;
    }

    if (child == 0)
    {
        close (channel[0]);

        if (limits.memoryBytes > 0 && ! runsUnderAddressSanitizer())
        {
            const rlimit memory { (rlim_t) limits.memoryBytes, (rlim_t) limits.memoryBytes };
            setrlimit (RLIMIT_AS, &memory);
        }
        if (limits.cpuSeconds > 0.0)
        {
            const auto whole = (rlim_t) std::ceil (limits.cpuSeconds);
            // The soft limit raises SIGXCPU, and the hard limit one second later leaves room for
            // that signal to be the one reported. Limits are whole seconds: 1.2 gives a soft limit
            // of 2 and a hard limit of 3.
            const rlimit cpu { whole, whole + 1 };
            setrlimit (RLIMIT_CPU, &cpu);
            // Signal dispositions survive a fork, so the default is restored to let the signal end
            // the child.
            std::signal (SIGXCPU, SIG_DFL);
        }
        if (limits.fileBytes > 0)
        {
            const rlimit files { (rlim_t) limits.fileBytes, (rlim_t) limits.fileBytes };
            setrlimit (RLIMIT_FSIZE, &files);
            std::signal (SIGXFSZ, SIG_DFL);
        }

        juce::String text;
        const int code = work (text);
        const auto* utf8 = text.toRawUTF8();
        for (size_t done = 0, size = std::strlen (utf8); done < size;)
        {
            const auto n = write (channel[1], utf8 + done, size - done);
            if (n <= 0)
                break;
            done += (size_t) n;
        }
        close (channel[1]);
        // _exit runs no destructors: files the work let go of go first.
        platform::drainFileDeletions();
        _exit (code);
    }

    close (channel[1]);
    // With a non-blocking read, drain returns as soon as the pipe is empty, and the loop below can
    // get to its deadline check.
    fcntl (channel[0], F_SETFL, O_NONBLOCK);

    juce::MemoryOutputStream text;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + limits.seconds * 1000.0;
    int status = 0;
    rusage usage {};

    auto drain = [&]
    {
        char buffer[4096];
        for (ssize_t n; (n = read (channel[0], buffer, sizeof (buffer))) > 0;)
            text.write (buffer, (size_t) n);
    };

    for (;;)
    {
        // Emptying the pipe every round matters for long texts: a full pipe would block the child
        // in write, and it would never exit.
        drain();
        const pid_t done = wait4 (child, &status, WNOHANG, &usage);
        if (done == child)
            break;

        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            kill (child, SIGKILL);
            // After SIGKILL this wait may block; it reaps the child and fills in usage.
            wait4 (child, &status, 0, &usage);
            outcome.timedOut = true;
            break;
        }
        usleep (1000);
    }

    // Picks up text written between the last drain and the child's exit.
    drain();
    close (channel[0]);
    outcome.text = text.toString();
    // Linux gives ru_maxrss in kilobytes.
    outcome.peakMemoryBytes = (juce::int64) usage.ru_maxrss * 1024;
    outcome.cpuSeconds = (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
                       + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) / 1.0e6;

    // A timed-out child died from our own SIGKILL, so signal stays 0 and timedOut alone tells the
    // story.
    if (! outcome.timedOut)
    {
        if (WIFEXITED (status))
            outcome.exitCode = WEXITSTATUS (status);
        else if (WIFSIGNALED (status))
            outcome.signal = WTERMSIG (status);
    }
    return outcome;
}
} // namespace wavelot::test
