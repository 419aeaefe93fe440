#pragma once

#include <juce_core/juce_core.h>

/** The run log: one file per run in the log folder, named "Wavelot_" and the
    start time ("%Y-%m-%d_%H-%M-%S") with ".log" ("_2", "_3" ... before ".log"
    when taken), written through StampedLogger as the framework's logger. */

/** The first step of start-up: keeps the 9 newest older logs, opens this
    run's log, makes its logger the current one, installs the crash handlers
    and logs the start lines. command line: the arguments without the program
    name. When the log cannot be written, lines are lost and start-up goes on. */
void startLogging (const juce::String& commandLine);

/** The last step of shutdown: logs "Exit", clears the framework's logger and
    deletes ours. Does nothing when no log was started. The crash handlers stay
    and still append to the last log file. */
void stopLogging();

/** The ordering used to prune old logs: true when a was last written later
    than b (a file whose time cannot be read counts as written in 1970). */
bool logFilesNewestFirst (const juce::File& a, const juce::File& b);

/** This run's log file; empty before startLogging. */
juce::File currentLogFile();

namespace wavelot::detail
{
/** "Wavelot 0.7.3 (2ve0035) starting (x86_64)" and, when there are
    arguments, two blanks, "args: " and the command line. */
juce::String logStartLine (const juce::String& commandLine);

/** "OS: ..., 64-bit  CPU: ... x8  RAM: ... MB  Language: en-US". */
juce::String logMachineLine();

/** Deletes all but the keep newest "Wavelot_*.log" files directly in folder. */
void pruneOldLogs (const juce::File& folder, int keep);

/** The file name for a run started at the given local time. */
juce::File newLogFile (const juce::File& folder, juce::Time startTime);
} // namespace wavelot::detail
