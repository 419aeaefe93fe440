#include "app/CommandLineFiles.h"

#include "app/StartupSwitches.h"

namespace startup
{
namespace
{
/** How many of the files after the first are named before "and N more". */
constexpr int namedAtMost = 5;

bool isKnownOption (const juce::String& argument)
{
    return argument == "--help" || argument == "-h" || argument == "--version";
}

juce::String listOf (const juce::StringArray& items)
{
    if (items.size() <= 1)
        return items.joinIntoString ({});

    const int shown = items.size() > namedAtMost + 1 ? namedAtMost : items.size() - 1;
    juce::StringArray head;
    for (int i = 0; i < shown; ++i)
        head.add (items[i]);

    const int rest = items.size() - shown;
    return head.joinIntoString (", ") + " and " + (rest == 1 ? items[shown] : juce::String (rest) + " more");
}
} // namespace

juce::String findUnknownOption (const juce::StringArray& arguments)
{
    if (isTestRun (arguments.joinIntoString (" ")))
        return {};

    for (const auto& argument : arguments)
    {
        if (argument == "--")
            break;
        if (argument.length() > 1 && argument.startsWithChar ('-') && ! isKnownOption (argument))
            return argument;
    }
    return {};
}

juce::String unknownOptionText (const juce::String& option)
{
    return "Wavelot: unknown option " + option + "\n"
           "Wavelot --help lists what it takes on the command line.\n";
}

juce::StringArray fileNamesIn (const juce::StringArray& arguments)
{
    auto names = arguments;
    if (const int end = arguments.indexOf ("--"); end >= 0)
        names.remove (end);
    return names;
}

juce::File fileNamed (const juce::String& name)
{
    return juce::File::isAbsolutePath (name) ? juce::File (name)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (name);
}

juce::String handOverMessage (const juce::StringArray& names)
{
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return fileNamed (names[0]).getFullPathName();

    juce::Array<juce::var> paths;
    for (const auto& name : names)
        paths.add (fileNamed (name).getFullPathName());
    return juce::JSON::toString (juce::var (paths), true);
}

juce::StringArray namesInHandOver (const juce::String& message)
{
    const auto text = message.trim();
    if (text.isEmpty())
        return {};

    // A full path begins with "/": a message that begins with "[" is a list.
    if (text.startsWithChar ('['))
    {
        const auto parsed = juce::JSON::parse (text);
        if (const auto* paths = parsed.getArray())
        {
            juce::StringArray names;
            for (const auto& path : *paths)
                if (path.isString())
                    names.add (path.toString());
            return names;
        }
    }

    return juce::StringArray (unquote (text));
}

//==============================================================================
NamedFiles::NamedFiles (const juce::StringArray& namesGiven)
{
    bool chosen = false;
    for (const auto& name : namesGiven)
    {
        const auto file = fileNamed (name);
        Outcome outcome = Outcome::notFound;
        if (file.isDirectory())
            outcome = Outcome::isAFolder;
        else if (file.existsAsFile())
            outcome = chosen ? Outcome::notTheFirst : Outcome::opened;
        chosen = chosen || outcome == Outcome::opened;
        names.push_back ({ file, outcome });
    }
}

juce::File NamedFiles::getFileToOpen() const
{
    for (const auto& name : names)
        if (name.outcome == Outcome::opened)
            return name.file;
    return {};
}

juce::StringArray NamedFiles::notOpenedLines() const
{
    juce::StringArray lines, later;
    for (const auto& name : names)
    {
        const auto shown = name.file.getFileName();
        switch (name.outcome)
        {
            case Outcome::notFound:    lines.add (shown + " could not be found"); break;
            case Outcome::isAFolder:   lines.add (shown + " is a folder, not an audio file"); break;
            case Outcome::notTheFirst: later.add (shown); break;
            case Outcome::opened:      break;
        }
    }

    if (! later.isEmpty())
        lines.add (listOf (later) + (later.size() == 1 ? " was" : " were")
                   + " not opened: Wavelot opens only the first file named, " + getFileToOpen().getFileName() + ".");
    return lines;
}

juce::StringArray NamedFiles::logLines() const
{
    juce::StringArray lines;
    for (const auto& name : names)
    {
        const auto path = name.file.getFullPathName();
        switch (name.outcome)
        {
            case Outcome::notFound:    lines.add ("Open failed: " + path + ": could not be found"); break;
            case Outcome::isAFolder:   lines.add ("Open failed: " + path + ": is a folder"); break;
            case Outcome::notTheFirst: lines.add ("Not opened: " + path + ": only the first file named is opened"); break;
            case Outcome::opened:      break;
        }
    }
    return lines;
}
} // namespace startup
