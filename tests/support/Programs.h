#pragma once

#include <juce_core/juce_core.h>

namespace wavelot::test
{
/** Runs a program with arguments (no shell) and gives its standard output;
    empty when it could not start or exited with an error. */
juce::String runProgram (const juce::StringArray& arguments);

/** Waits up to timeoutMs for a process to stop running: gone, or a zombie
    that nothing has reaped yet. */
bool waitUntilProcessEnded (int pid, int timeoutMs = 5000);

/** Writes an executable stand-in for xdg-open into folder that records, in
    record, how many arguments it got and the first, as "count|first". */
bool writeRecordingOpener (const juce::File& folder, const juce::File& record);
} // namespace wavelot::test
