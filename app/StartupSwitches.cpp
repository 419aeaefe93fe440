#include "app/StartupSwitches.h"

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

juce::File fileToOpen (const juce::String& parameters)
{
    const auto path = unquote (parameters.trim());

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    return file.existsAsFile() ? file : juce::File();
}

juce::File missingFile (const juce::String& parameters)
{
    const auto path = unquote (parameters.trim());

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    return file.existsAsFile() ? juce::File() : file;
}
} // namespace startup
