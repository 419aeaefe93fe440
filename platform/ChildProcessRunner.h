#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

namespace platform
{
/** Runs a helper program and reads what it prints.

    The program gets its arguments as a vector (no shell, empty arguments kept),
    standard input from /dev/null, and one pipe that carries both its standard
    output and its standard error, read line by line. It runs in a process group
    of its own, so stop() also ends whatever it started. "Could not start" is
    told apart from any exit code, and a program killed by a signal counts as
    failed, never as exit code 0.

    One thread drives a runner (start, readLine, waitForExit, run); stop() may
    also be called from another thread. The destructor stops a program that is
    still running. */
class ChildProcessRunner
{
public:
    enum class State
    {
        notStarted,
        couldNotStart,
        running,
        exited,   // ended by itself; see getExitCode()
        crashed,  // ended by a signal it did not ask for; see getSignal()
        stopped   // ended by stop()
    };

    enum class ReadResult { line, timedOut, endOfOutput };

    ChildProcessRunner() = default;
    ~ChildProcessRunner();

    /** Starts arguments[0] (looked up on PATH when it has no slash) with the
        other entries as its arguments. On failure the state is couldNotStart
        and the message says why. */
    bool start (const juce::StringArray& arguments, juce::String& errorMessage);

    /** Waits at most timeoutMs for the next line of output (without its line
        end; a last line without a line end counts too). */
    ReadResult readLine (juce::String& line, int timeoutMs);

    /** Waits at most timeoutMs (negative: no limit) for the program to end;
        true once it has ended. */
    bool waitForExit (int timeoutMs);

    /** Kills the program's whole process group and waits for the program. */
    void stop();

    /** Once the program has ended, kills whatever is left of its process group
        (something it started that still runs, perhaps holding the output open). */
    void killRemainingGroup();

    /** A line longer than this (1 MiB unless set) is handed over in pieces
        of this size, each without a line end, rather than growing without
        bound. A program whose one-line result grows with its input gets a
        limit sized by that input. */
    void setMaxLineBytes (size_t bytes)     { maxLineBytes = std::max<size_t> (1, bytes); }
    size_t getMaxLineBytes() const          { return maxLineBytes; }

    /** Whether the line readLine() gave last ended with a line feed; false for
        a last line without one and for a piece of an overlong line. */
    bool lastLineHadLineEnd() const         { return lastLineEnded; }

    /** True once readLine() has seen the output close. */
    bool hasOutputEnded() const             { return outputEnded; }

    /** Starts the program, hands every output line to onLine and waits for the
        end. shouldContinue is asked at least every 200 ms; when it answers
        false the program is stopped. Returns true only when the program exited
        with code 0; otherwise the message says what happened. */
    bool run (const juce::StringArray& arguments,
              const std::function<void (const juce::String&)>& onLine,
              const std::function<bool()>& shouldContinue,
              juce::String& errorMessage);

    State getState() const;
    bool isRunning() const                  { return getState() == State::running; }
    bool succeeded() const                  { return getState() == State::exited && exitCode == 0; }
    int getExitCode() const                 { return exitCode; }  // when exited
    int getSignal() const                   { return signalNumber; } // when crashed or stopped
    int getProcessId() const                { return pid; }

    /** A sentence about how the program ended, such as "whisper-cli exited with code 2". */
    juce::String describeOutcome() const;

private:
    bool tryReap();
    bool reap (int timeoutMs);
    bool takeLine (juce::String& line, bool evenWithoutLineEnd);
    void closePipe();

    juce::String programName;
    std::atomic<int> pid { 0 };
    int pipeFd = -1;
    std::string pending;
    size_t maxLineBytes = size_t (1) << 20;
    size_t scannedBytes = 0; // bytes of pending known to hold no line feed
    bool outputEnded = false;
    bool lastLineEnded = false;
    std::atomic<State> state { State::notStarted };
    std::atomic<bool> stopRequested { false };
    int exitCode = -1;
    int signalNumber = 0;
    int startErrno = 0;
    mutable std::mutex reapLock;

    JUCE_DECLARE_NON_COPYABLE (ChildProcessRunner)
};

/** Starts a program that runs on by itself (a file browser, a web browser):
    argument vector, no shell, its own process group, nothing waited for.
    The program is reaped in the background when it ends. */
bool startDetachedProcess (const juce::StringArray& arguments, juce::String& errorMessage);
} // namespace platform
