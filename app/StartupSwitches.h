#pragma once

#include <juce_core/juce_core.h>

/** How the editor reads its command line. The framework hands the arguments
    over as one parameter string; the test switches are found as
    case-sensitive substrings anywhere in it, in a fixed order. Without a
    switch the arguments are file names, each of its own (CommandLineFiles.h). */
namespace startup
{
/** The command-line test runs, in the order they are looked for. */
enum class Switch
{
    none,
    crashLogTest,   // "--crashlogtest"
    crashTest,      // "--crashtest"
    recoverTest,    // "--recovertest"
    guideShots,     // "--guideshots"
    autoEditTest,   // "--autoedittest"
    selfTest        // "--selftest"
};

/** The switch's text, "--selftest" and so on; empty for none. */
juce::String switchText (Switch which);

/** The first switch found in the order above ("--crashtest" before
    "--recovertest" when both are present), whatever their order on the
    command line; none when the string holds no switch. */
Switch findSwitch (const juce::String& parameters);

/** True for a run started with one of the test switches. Only such a run
    may run beside an editor that is already open: a file path that merely
    contains "test" starts the editor normally and is handed to the running
    one. */
bool isTestRun (const juce::String& parameters);

/** The text after the first occurrence of the switch, trimmed of white
    space at both ends; empty when the switch is absent. */
juce::String textAfter (const juce::String& parameters, Switch which);

/** Drops the first character when it is a double or single quote, and then
    also the last when that is one. */
juce::String unquote (const juce::String& text);

/** The tokens of the "--guideshots" argument: split at blanks, tabs and line
    ends, double-quoted strings kept together, empty tokens dropped, each
    token unquoted. */
juce::StringArray splitTokens (const juce::String& text);

/** The two numbers of "--recovertest": the text split at single blanks (no
    quote handling, empty pieces dropped); the first piece as a signed 64-bit
    integer, the second as a decimal number stored as a float; each 0 when
    missing or not a number. */
void readRecoverTestNumbers (const juce::String& text, juce::int64& length, float& sample);

/** The file a parameter string names when the whole string is read as one
    path (as a second start hands one file over): the string trimmed and
    unquoted, taken from the current working folder when it is a relative
    path (as a terminal user types it); an empty File when the string is
    empty. */
juce::File commandLineFile (const juce::String& parameters);

/** commandLineFile when it names an existing file that is not a folder; an
    empty File otherwise. */
juce::File fileToOpen (const juce::String& parameters);

/** The file that the parameters name, when it is not there (or is a
    folder): the editor says "<name> could not be found". Empty when the
    parameters name no file or the file exists. */
juce::File missingFile (const juce::String& parameters);

/** What a start asks of the terminal alone, answered before any display is
    opened or a running editor is asked: the arguments "--help" (or "-h")
    and "--version", looked for among the arguments before a test switch
    (whose own arguments are its own). */
enum class TerminalRequest
{
    none,
    help,
    version
};

TerminalRequest findTerminalRequest (const juce::StringArray& arguments);

/** The "--help" text: how to start the editor and every switch it reads. */
juce::String helpText();

/** The "--version" text: "Wavelot 0.7.3 (2ve0035)". */
juce::String versionLine();
} // namespace startup
