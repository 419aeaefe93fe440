#include "app/StartupSwitches.h"

#include "app/CommandLineFiles.h"
#include "services/ProductInfo.h"

namespace startup
{
namespace
{
constexpr Switch searchOrder[] = { Switch::crashLogTest, Switch::crashTest, Switch::recoverTest,
                                   Switch::guideShots, Switch::autoEditTest, Switch::selfTest };

bool isQuote (juce::juce_wchar c) noexcept
{
    return c == '"' || c == '\'';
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

Switch findSwitch (const juce::String& parameters)
{
    for (auto which : searchOrder)
        if (parameters.contains (switchText (which)))
            return which;

    return Switch::none;
}

bool isTestRun (const juce::String& parameters)
{
    return findSwitch (parameters) != Switch::none;
}

juce::String textAfter (const juce::String& parameters, Switch which)
{
    const auto text = switchText (which);
    const int index = text.isEmpty() ? -1 : parameters.indexOf (text);

    if (index < 0)
        return {};

    return parameters.substring (index + text.length()).trim();
}

juce::String unquote (const juce::String& text)
{
    auto result = text;

    if (result.isNotEmpty() && isQuote (result[0]))
    {
        result = result.substring (1);

        if (result.isNotEmpty() && isQuote (result.getLastCharacter()))
            result = result.dropLastCharacters (1);
    }

    return result;
}

juce::StringArray splitTokens (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \t\r\n", "\"");

    juce::StringArray result;
    for (const auto& token : tokens)
        if (token.isNotEmpty())
            result.add (unquote (token));

    return result;
}

void readRecoverTestNumbers (const juce::String& text, juce::int64& length, float& sample)
{
    juce::StringArray pieces;
    pieces.addTokens (text, " ", "");
    pieces.removeEmptyStrings();

    length = pieces.size() > 0 ? pieces[0].getLargeIntValue() : 0;
    sample = pieces.size() > 1 ? (float) pieces[1].getDoubleValue() : 0.0f;
}

juce::File commandLineFile (const juce::String& parameters)
{
    const auto path = unquote (parameters.trim());

    return path.isEmpty() ? juce::File() : fileNamed (path);
}

juce::File fileToOpen (const juce::String& parameters)
{
    const auto file = commandLineFile (parameters);
    return file.existsAsFile() ? file : juce::File();
}

juce::File missingFile (const juce::String& parameters)
{
    const auto file = commandLineFile (parameters);
    return file == juce::File() || file.existsAsFile() ? juce::File() : file;
}

TerminalRequest findTerminalRequest (const juce::StringArray& arguments)
{
    for (const auto& argument : arguments)
    {
        if (argument == "--help" || argument == "-h")
            return TerminalRequest::help;
        if (argument == "--version")
            return TerminalRequest::version;
        if (findSwitch (argument) != Switch::none)
            break;
    }
    return TerminalRequest::none;
}

juce::String helpText()
{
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
