/*
 * Turns the program's argument list into the facts a start acts on: a test switch with its own
 * arguments, a terminal request, an unknown option and the file names. The CommandLine constructor
 * does the parsing in three passes over the arguments before "--", and its getters only hand back
 * or convert what was stored. The pass for unknown options comes last because it runs only when
 * the first pass found no switch.
 */
#include "app/StartupSwitches.h"

#include "app/CommandLineFiles.h"
#include "services/ProductInfo.h"

namespace startup
{
namespace
{
// The order is the priority: the constructor stops at the first entry it finds among the
// arguments. A new Switch must be added here as well as in switchText, or it is never recognised.
// Switch::none stays out, since its empty text would match an empty argument.
constexpr Switch searchOrder[] = { Switch::crashLogTest, Switch::crashTest, Switch::recoverTest,
                                   Switch::guideShots, Switch::autoEditTest, Switch::selfTest };

bool isQuote (juce::juce_wchar c) noexcept
{
    return c == '"' || c == '\'';
}

bool isSwitch (const juce::String& argument)
{
    for (auto which : searchOrder)
        if (argument == switchText (which))
            return true;
    return false;
}

TerminalRequest terminalRequestOf (const juce::String& argument)
{
    if (argument == "--help" || argument == "-h")
        return TerminalRequest::help;
    if (argument == "--version")
        return TerminalRequest::version;
    return TerminalRequest::none;
}
} // namespace

juce::String switchText (Switch which)
{
    switch (which)
    {
        case Switch::crashLogTest: return "--crashlogtest";
        case Switch::crashTest:    return "--crashtest";
        case Switch::recoverTest:  return "--recovertest";
        case Switch::guideShots:   return "--guideshots";
        case Switch::autoEditTest: return "--autoedittest";
        case Switch::selfTest:     return "--selftest";
        case Switch::none:         break;
    }
    return {};
}

juce::String unquote (const juce::String& text)
{
    auto result = text;

    // The two quotes need not be the same character, and a closing quote without an opening one
    // stays: 'a.wav" gives a.wav, but a.wav" is unchanged.
    if (result.isNotEmpty() && isQuote (result[0]))
    {
        result = result.substring (1);

        // A text that was a single quote is empty by now, so there is no last character to test.
        if (result.isNotEmpty() && isQuote (result.getLastCharacter()))
            result = result.dropLastCharacters (1);
    }

    return result;
}

void readRecoverTestNumbers (const juce::StringArray& arguments, juce::int64& length, float& sample)
{
    length = arguments.size() > 0 ? arguments[0].getLargeIntValue() : 0;
    sample = arguments.size() > 1 ? (float) arguments[1].getDoubleValue() : 0.0f;
}

//==============================================================================
CommandLine::CommandLine (const juce::StringArray& argumentsGiven)
    : arguments (argumentsGiven), fileNames (fileNamesIn (argumentsGiven))
{
    // Switches and options come before "--"; a switch is a whole argument,
    // so a file name that holds a switch's text is still a file name.
    const int dashes = arguments.indexOf ("--");
    const juce::StringArray options (arguments.begin(), dashes >= 0 ? dashes : arguments.size());

    for (auto candidate : searchOrder)
    {
        // The outer loop runs over the switches, not the arguments, so "--selftest --crashtest"
        // gives crashTest, with no arguments of its own.
        if (const int at = options.indexOf (switchText (candidate)); at >= 0)
        {
            which = candidate;
            // The position found in options is also valid in arguments, as options is its leading
            // part. Copying from the full list keeps what follows "--": "--selftest -- -a.wav"
            // first gives "--" and "-a.wav", then only "-a.wav" once the separator is removed.
            juce::StringArray own (arguments.begin() + at + 1, arguments.size() - at - 1);
            if (const int end = own.indexOf ("--"); end >= 0)
                own.remove (end);
            for (const auto& argument : own)
                switchArguments.add (unquote (argument));
            break;
        }
    }

    for (const auto& argument : options)
    {
        // Each turn overwrites request, so it holds the result of the argument the loop stopped
        // at, or none if it ran to the end. "--selftest --help" stops at the switch with none,
        // while "--help --selftest" gives help, although the switch is stored too.
        request = terminalRequestOf (argument);
        if (request != TerminalRequest::none || isSwitch (argument))
            break;
    }

    // A test run's arguments are its own.
    if (which == Switch::none)
    {
        for (const auto& argument : options)
        {
            // A lone "-" is too short to count as an option, and the known terminal requests are
            // passed over. The first match is kept, so "--version -x -y" gives "-x".
            if (argument.length() > 1 && argument.startsWithChar ('-') && terminalRequestOf (argument) == TerminalRequest::none)
            {
                unknownOption = argument;
                break;
            }
        }
    }
}

juce::File CommandLine::getSwitchFile (int index) const
{
    // An index past the end gives an empty string from StringArray, so a missing argument needs no
    // range check and ends as an empty File.
    const auto path = switchArguments[index];
    return path.isEmpty() ? juce::File() : fileNamed (path);
}

juce::String CommandLine::logText() const
{
    juce::StringArray shown;
    for (const auto& argument : arguments)
        shown.add (argument.containsChar (' ') ? argument.quoted ('"') : argument);
    return shown.joinIntoString (" ");
}

juce::String helpText()
{
    // The switch names are written out here rather than taken from switchText, so a renamed or
    // added switch has to be changed in both places.
    return "Usage: Wavelot [FILE]\n"
           "       Wavelot --selftest [FILE] | --autoedittest FILE | --guideshots AUDIO FOLDER\n"
           "       Wavelot --crashtest FILE | --recovertest LENGTH SAMPLE | --crashlogtest\n"
           "\n"
           "Wavelot edits spoken-word audio for radio and podcasts. It opens FILE, an\n"
           "audio file (a relative path is taken from the current folder); when Wavelot\n"
           "is already running, the file opens in that editor. Of several files, it\n"
           "opens the first and says which others were not opened.\n"
           "\n"
           "The test runs make no window, print their results and exit with 0\n"
           "when everything passed, 1 when something failed:\n"
           "  --selftest [FILE]            the self tests, on FILE (speech) when given\n"
           "  --autoedittest FILE          Auto Edit on FILE: what it heard, the cuts it\n"
           "                               plans, and their score against FILE.json when\n"
           "                               that exists; WAVELOT_AE_SHOT=PNG also writes a\n"
           "                               picture of the review\n"
           "  --guideshots AUDIO FOLDER    the user guide's pictures of AUDIO, written\n"
           "                               into FOLDER\n"
           "  --crashtest FILE             edits FILE, writes the recovery files and\n"
           "                               crashes on purpose (exit code 3)\n"
           "  --recovertest LENGTH SAMPLE  restores what --crashtest left and checks the\n"
           "                               length and the sample it printed\n"
           "  --crashlogtest               crashes on purpose to check the crash report\n"
           "                               in the log (exit code 3)\n"
           "--crashtest and --recovertest need WAVELOT_TEMP_DIR set to a scratch folder.\n"
           "\n"
           "  -h, --help                   show this help and exit\n"
           "  --version                    show the version and exit\n"
           "  --                           ends the options: a FILE whose name begins\n"
           "                               with \"-\" follows it\n"
           "Any other option is refused, with exit code 2.\n"
           "\n"
           "The editor needs a graphical display (DISPLAY); the test runs do not.\n";
}

juce::String versionLine()
{
    return "Wavelot " + versionText() + "\n";
}
} // namespace startup
