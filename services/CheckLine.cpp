#include "services/CheckLine.h"

#include <cstdio>

namespace
{
constexpr int labelWidth = 52;

void printLine (const juce::String& line)
{
    const auto text = line + "\n";
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stdout);
    // Flushed per line so the lines stay in order with anything a check
    // writes to standard error, and survive a crash in a later check.
    std::fflush (stdout);
}
} // namespace

juce::String checkLine (bool passed, const juce::String& label, const juce::String& detail)
{
    // Padded by characters, not bytes, so a label with "é" keeps the column.
    auto line = label;
    if (line.length() < labelWidth)
        line << juce::String::repeatedString (" ", labelWidth - line.length());
    line << " " << (passed ? "OK  " : "FAIL") << "  " << detail;
    return line;
}

void printCheck (int& failures, bool passed, const juce::String& label, const juce::String& detail)
{
    printLine (checkLine (passed, label, detail));
    if (! passed)
        ++failures;
}

juce::String failureCountLine (int failures)
{
    return juce::String (failures) + " failure(s)";
}

void printFailureCount (int failures)
{
    printLine (failureCountLine (failures));
}

int exitCodeForFailures (int failures)
{
    return failures != 0 ? 1 : 0;
}
