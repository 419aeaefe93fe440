/*
 * Brings one scan to a single verdict, held in `outcome`: it stays empty while all is well, and a
 * text put in it during reading ends the loop, has the helper stopped and becomes the log line.
 * Descriptions gather in a local array and reach the caller only after the helper has closed its
 * output and exited successfully, so a file yields all of its descriptions or none.
 */
#include "plugins/PluginScanner.h"

#include "platform/ChildProcessRunner.h"
#include "platform/ExecutableFiles.h"

PluginScanner::PluginScanner (juce::File programToRun, int silenceLimit)
    : program (std::move (programToRun)), silenceLimitMs (silenceLimit)
{
}

juce::File PluginScanner::defaultProgram()
{
    return platform::runningProgramFolder().getChildFile ("wavelot-plugin-scan");
}

bool PluginScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                        juce::OwnedArray<juce::PluginDescription>& result,
                                        const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::String outcome;
    platform::ChildProcessRunner runner;
    const auto noAnswer = "no answer in " + juce::String (silenceLimitMs / 1000.0, 1) + " s";

    auto fail = [&fileOrIdentifier] (const juce::String& why)
    {
        juce::Logger::writeToLog ("Plugin scan failed: " + fileOrIdentifier + ": " + why);
        return false;
    };

    if (! runner.start ({ program.getFullPathName(), fileOrIdentifier }, outcome))
        return fail (outcome);

    // Read until the output closes; every slice checks the scan's cancel.
    auto lastOutput = juce::Time::getMillisecondCounter();

    while (outcome.isEmpty())
    {
        juce::String line;
        const auto read = runner.readLine (line, 200);

        if (read == platform::ChildProcessRunner::ReadResult::endOfOutput)
            break;

        if (read == platform::ChildProcessRunner::ReadResult::timedOut)
        {
            // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps
            // to zero.
            if (shouldExit())
                outcome = "the scan was stopped";
            else if (juce::Time::getMillisecondCounter() - lastOutput >= (juce::uint32) silenceLimitMs)
                outcome = noAnswer;

            continue;
        }

        // Taken before the blank-line test, so an empty line also restarts the silence limit.
        lastOutput = juce::Time::getMillisecondCounter();

        if (line.trim().isEmpty())
            continue;

        auto description = std::make_unique<juce::PluginDescription>();
        const auto xml = juce::parseXML (line);

        // A description for another format is refused just like broken XML.
        if (xml == nullptr || ! description->loadFromXml (*xml)
            || description->pluginFormatName != format.getName())
            outcome = "unreadable output: " + line.substring (0, 80);
        else
            found.add (description.release());
    }

    // Closed output is not yet an exit: the helper gets up to another silenceLimitMs to end, so
    // one that hangs while shutting down fails too.
    if (outcome.isNotEmpty())
        runner.stop();
    else if (! runner.waitForExit (silenceLimitMs))
    {
        runner.stop();
        outcome = noAnswer;
    }
    else if (! runner.succeeded())
        outcome = runner.describeOutcome();

    if (outcome.isNotEmpty())
        return fail (outcome);

    result.addCopiesOf (found);
    return true;
}
