#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace wavelot::test
{
/** Limits for a piece of work run in a child process. */
struct ChildLimits
{
    double seconds = 20.0;         // wall-clock time before the child is killed
    juce::int64 memoryBytes = 0;   // address space (0: none; never applied under AddressSanitizer)
    juce::int64 fileBytes = 0;     // largest file the child may write (0: none)
    double cpuSeconds = 0.0;       // processor time before the child is stopped with SIGXCPU (0: none)
};

/** How the child ended. */
struct ChildOutcome
{
    bool timedOut = false;
    int exitCode = -1;   // when it exited
    int signal = 0;      // when a signal ended it
    juce::String text;   // what the work reported
    juce::int64 peakMemoryBytes = 0; // the child's largest resident size
    double cpuSeconds = 0.0;         // processor time the child used

    bool succeeded() const noexcept { return ! timedOut && signal == 0 && exitCode == 0; }

    /** "exit 3", "signal 11 (SIGSEGV)", "no answer within the time limit". */
    juce::String describe() const;
};

/** True when this build runs under AddressSanitizer (which reserves more
    address space than any memory limit allows). */
bool runsUnderAddressSanitizer();

/** Forks, applies the limits in the child and runs work there; work returns
    the child's exit code and may fill in text for the parent. The child ends
    with _exit, so no destructors of the parent's objects run in it. A child
    that is still running at the time limit is killed. */
ChildOutcome runInChild (const std::function<int (juce::String& text)>& work, const ChildLimits& limits);
} // namespace wavelot::test
