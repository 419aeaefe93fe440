/*
 * Runs a helper program, gathers its output and hands each line to the callback. One loop reads
 * with a short timeout, so that between lines it can notice a stop request or a program that ended
 * while something it started still holds the output open. After the loop the run ends in one of
 * three ways: stopped on request, stopped for outliving its closed output, or ended by itself with
 * its exit code or signal reported.
 */
#include "autoedit/ChildProcess.h"

#include "platform/ChildProcessRunner.h"

namespace autoedit
{
namespace
{
    using Runner = platform::ChildProcessRunner;

    constexpr int readTimeoutMs = 20;
    constexpr juce::uint32 stopCheckIntervalMs = 100;
    // How long what the program left behind may keep its output open once we
    // have killed its group (a member that left the group is beyond our reach).
    constexpr juce::uint32 leftoverOutputMs = 2000;

    void appendSentence (std::string& output, const juce::String& sentence)
    {
        // Puts the sentence on a line of its own even when the program's last output had no line
        // end.
        if (! output.empty() && output.back() != '\n')
            output += '\n';
        output += sentence.toStdString();
    }
} // namespace

ChildResult runChildProcess (const juce::StringArray& arguments, const LineCallback& onLine, int exitWaitMs,
                             size_t maxLineBytes)
{
    ChildResult result;
    Runner runner;
    runner.setMaxLineBytes (maxLineBytes);
    juce::String error;
    if (! runner.start (arguments, error))
    {
        result.output = "could not start " + arguments[0];
        return result;
    }

    std::string output;
    bool stopped = false;
    juce::uint32 programEndedAt = 0;
    auto lastStopCheck = juce::Time::getMillisecondCounter();
    juce::String line;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // The unsigned difference stays right when the millisecond counter wraps around to 0.
        if (now - lastStopCheck >= stopCheckIntervalMs)
        {
            lastStopCheck = now;
            if (juce::Thread::currentThreadShouldExit())
            {
                stopped = true;
                break;
            }
        }

        const auto read = runner.readLine (line, readTimeoutMs);
        if (read == Runner::ReadResult::line)
        {
            const bool hadLineEnd = runner.lastLineHadLineEnd();
            // A piece without a line end while the output is still open counts as part of an
            // overlong line; once the output has ended it is just an unfinished last line.
            if (! hadLineEnd && ! runner.hasOutputEnded())
                result.lineCut = true;
            output += line.toStdString();
            if (hadLineEnd)
                output += '\n';

            // Only the callback gets the trimmed text; the collected output keeps the spaces.
            // Without a callback the run simply carries on.
            const bool carryOn = onLine == nullptr || onLine (line.trim());
            // The answer to a last line without a line end comes after the
            // output has closed: there is nothing left to stop.
            const bool lastUnendedLine = ! hadLineEnd && runner.hasOutputEnded();
            if (! carryOn && ! lastUnendedLine)
            {
                stopped = true;
                break;
            }
            continue;
        }
        if (read == Runner::ReadResult::endOfOutput)
            break;

        // Zero means the program has not been seen to end, which is why the time stored below is
        // at least 1.
        if (programEndedAt == 0)
        {
            if (runner.waitForExit (0))
            {
                // The program has ended but something it started holds the
                // output open: end that, then read what is left.
                programEndedAt = juce::jmax<juce::uint32> (1, juce::Time::getMillisecondCounter());
                runner.killRemainingGroup();
            }
        }
        else if (juce::Time::getMillisecondCounter() - programEndedAt >= leftoverOutputMs)
        {
            // Giving up on the leftover output does not count as a stop: stopped remains false, so
            // the code below still goes on to the exit result.
            break;
        }
    }

    if (stopped)
    {
        runner.stop();
        result.terminated = true;
        result.output = juce::String::fromUTF8 (output.data(), (int) output.size());
        return result;
    }

    if (! runner.waitForExit (juce::jmax (0, exitWaitMs)))
    {
        // Here exitCode stays -1 and terminated stays false, which tells this case from a
        // requested stop.
        runner.stop();
        appendSentence (output, juce::File::createFileWithoutCheckingPath (arguments[0]).getFileName()
                                    + " was still running " + juce::String (exitWaitMs)
                                    + " ms after closing its output and was stopped");
        result.output = juce::String::fromUTF8 (output.data(), (int) output.size());
        return result;
    }

    runner.killRemainingGroup();

    if (runner.getState() == Runner::State::exited)
    {
        result.exitCode = runner.getExitCode();
    }
    else
    {
        // A program killed by signal 9 reports 137.
        result.exitCode = 128 + runner.getSignal();
        appendSentence (output, runner.describeOutcome());
    }
    result.output = juce::String::fromUTF8 (output.data(), (int) output.size());
    return result;
}
} // namespace autoedit
