/*
 * Runs programs, polls a process until it ends and writes a shell script that records its call.
 */
#include "support/Programs.h"

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace wavelot::test
{
juce::String runProgram (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut))
        return {};

    // Read to the end before waiting: a child facing a full pipe would never exit.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    return process.getExitCode() == 0 ? output : juce::String();
}

bool waitUntilProcessEnded (int pid, int timeoutMs)
{
    const auto hasEnded = [pid]
    {
        if (::kill (pid, 0) != 0)
            return true;
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        // A zombie still answers signal 0, so its state letter decides. The name in brackets may
        // hold brackets itself, hence the last one: "42 (a) b) Z 1" leaves "Z 1".
        return stat.fromLastOccurrenceOf (")", false, false).trim().startsWithChar ('Z');
    };

    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        if (hasEnded())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    // One more look after the last sleep, and the only one when timeoutMs is 0.
    return hasEnded();
}

bool writeRecordingOpener (const juce::File& folder, const juce::File& record)
{
    const auto opener = folder.getChildFile ("xdg-open");
    // The rename makes the record appear whole, so a waiting test never reads half of it.
    return opener.replaceWithText ("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + record.getFullPathName() + ".tmp\"\n"
                                   "mv \"" + record.getFullPathName() + ".tmp\" \"" + record.getFullPathName() + "\"\n",
                                   false, false, "\n")
        && ::chmod (opener.getFullPathName().toRawUTF8(), 0755) == 0;
}
} // namespace wavelot::test
