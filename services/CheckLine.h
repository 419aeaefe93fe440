#pragma once

#include <juce_core/juce_core.h>

/** The output of the console test runs: one line per check, then the count
    of failures, and the exit code that follows from it. */

/** One check line without its line end: the label padded with blanks to 52
    characters (a longer label is not cut), a blank, "OK  " or "FAIL", two
    blanks and the detail. */
juce::String checkLine (bool passed, const juce::String& label, const juce::String& detail);

/** Prints the check line and a line feed on standard output, and adds one to
    failures when the check did not pass. */
void printCheck (int& failures, bool passed, const juce::String& label, const juce::String& detail);

/** The closing line without its line end: "3 failure(s)". */
juce::String failureCountLine (int failures);

/** Prints the closing line and a line feed on standard output. */
void printFailureCount (int failures);

/** The process exit code of a test run: 1 when a check failed, else 0. */
int exitCodeForFailures (int failures);
