#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace autoedit
{
/** How a helper program run ended. */
struct ChildResult
{
    /** The exit code; 128 + the signal for a program killed by a signal it did
        not get from us; -1 when it could not be started or was stopped. */
    int exitCode = -1;

    /** Everything it wrote on standard output and standard error, interleaved
        as read, with a closing sentence when it crashed or had to be killed;
        or "could not start " + the program when it did not start. */
    juce::String output;

    /** The runner stopped it: the callback answered false or the calling
        thread was asked to stop. */
    bool terminated = false;

    /** A line was longer than the run's line limit and reached the callback
        in pieces: a one-line result read from it is not whole. */
    bool lineCut = false;
};

/** Gets one line of output (trimmed, without its line end, empty lines too);
    answering false asks the runner to stop the program. */
using LineCallback = std::function<bool (const juce::String& line)>;

/** Runs arguments[0] with the other entries as its arguments (a vector, no
    shell) and blocks until it has ended or been stopped.

    The calling thread's stop request (juce::Thread::currentThreadShouldExit)
    is read at least every 200 ms and stops the program like a false answer
    does. A program still running exitWaitMs after closing its output is killed
    and fails. When the program has ended, whatever it started that still runs
    is killed too, so nothing goes on using its work folder. A line longer
    than maxLineBytes reaches onLine in pieces and sets lineCut. */
ChildResult runChildProcess (const juce::StringArray& arguments, const LineCallback& onLine, int exitWaitMs = 5000,
                             size_t maxLineBytes = size_t (1) << 20);
} // namespace autoedit
