#pragma once

#include <juce_core/juce_core.h>

/** How the editor reads its command line: once, from the program's
    arguments one by one as the shell split them (CommandLine). A switch is
    a whole argument; "--" ends the switches and options, and what follows
    it is file names (CommandLineFiles.h). */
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

/** Drops the first character when it is a double or single quote, and then
    also the last when that is one: a script may hand a test switch its path
    in quotes of its own. */
juce::String unquote (const juce::String& text);

/** The two numbers of "--recovertest": the first argument as a signed
    64-bit integer, the second as a decimal number stored as a float; each 0
    when missing or not a number. */
void readRecoverTestNumbers (const juce::StringArray& arguments, juce::int64& length, float& sample);

/** What a start asks of the terminal alone, answered before any display is
    opened or a running editor is asked: the arguments "--help" (or "-h")
    and "--version". */
enum class TerminalRequest
{
    none,
    help,
    version
};

/** One start's command line, read once from its arguments (the program's
    name left out). */
class CommandLine
{
public:
    CommandLine() = default;
    explicit CommandLine (const juce::StringArray& arguments);

    /** --help (or -h) or --version: the first of them among the arguments
        before "--" and before a test switch (whose own arguments are its
        own). */
    TerminalRequest getTerminalRequest() const noexcept       { return request; }

    /** The test switch of the run: of the whole arguments before "--" that
        are switches, the first in the order of Switch ("--crashtest" before
        "--recovertest" when both are given), whatever their order on the
        command line; none for a normal start. */
    Switch getSwitch() const noexcept                         { return which; }

    /** True for a run started with one of the test switches. Only such a run
        may run beside an editor that is already open. */
    bool isTestRun() const noexcept                           { return which != Switch::none; }

    /** The arguments after the switch, each unquoted, less the first "--"
        among them (a test file whose name begins with "-" follows it). */
    const juce::StringArray& getSwitchArguments() const noexcept    { return switchArguments; }

    /** The switch's first argument as a file, taken from the current
        working folder when relative; an empty File when there is none. */
    juce::File getSwitchFile (int index = 0) const;

    /** The first argument before "--" that looks like an option ("-V",
        "--foo") but is none the editor knows; empty when there is none or
        the run is a test run (whose arguments are its own). */
    const juce::String& getUnknownOption() const noexcept     { return unknownOption; }

    /** The file names of a normal start: every argument, less the first
        "--". */
    const juce::StringArray& getFileNames() const noexcept    { return fileNames; }

    /** The arguments for the log: joined by blanks, one with a blank in
        double quotes. */
    juce::String logText() const;

private:
    juce::StringArray arguments, switchArguments, fileNames;
    TerminalRequest request = TerminalRequest::none;
    Switch which = Switch::none;
    juce::String unknownOption;
};

/** The "--help" text: how to start the editor and every switch it reads. */
juce::String helpText();

/** The "--version" text: "Wavelot 0.7.3 (2ve0035)". */
juce::String versionLine();
} // namespace startup
