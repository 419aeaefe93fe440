/*
 * Sorts the names a start was given into the one file to open and those to report, and packs names
 * into a single message for an editor that already runs. handOverMessage writes that message and
 * readHandOver takes it apart again, into the names and left-out count that NamedFiles'
 * constructor accepts. Both handOverMessage and NamedFiles resolve names through fileNamed, so a
 * relative name depends on the working folder of the process that resolves it first. NamedFiles
 * settles each outcome once, when built, and its other methods just read them.
 */
#include "app/CommandLineFiles.h"

#include "app/StartupSwitches.h"

namespace startup
{
namespace
{
/** How many names a note lists before "and N more". */
constexpr int namedAtMost = 5;

/** "a.wav", "a.wav and b.wav", "a.wav, b.wav, ... e.wav and 7 more": at most
    five names, then how many more (unlisted counts among them). */
juce::String listOf (const juce::StringArray& items, int unlisted = 0)
{
    const int total = items.size() + unlisted;
    // With one item and nothing unlisted this is the bare name; with no items it is a count, such
    // as "1 more".
    if (total <= 1)
        return items.isEmpty() ? juce::String (total) + " more" : items[0];

    // Six names are listed in full, since "and 1 more" would take the place of the sixth name: 6
    // gives shown = 5 and the last name as tail. 12 names give 5 shown and "7 more".
    const int shown = total > namedAtMost + 1 ? juce::jmin (namedAtMost, items.size()) : juce::jmin (total - 1, items.size());
    juce::StringArray head;
    for (int i = 0; i < shown; ++i)
        head.add (items[i]);

    const int rest = total - shown;
    // The last place goes to a name only if one is still unused. Two items with one unlisted give
    // shown = 2, rest = 1 and the tail "1 more".
    const auto tail = rest == 1 && shown < items.size() ? items[shown] : juce::String (rest) + " more";
    return head.isEmpty() ? tail : head.joinIntoString (", ") + " and " + tail;
}
} // namespace

juce::String unknownOptionText (const juce::String& option)
{
    return "Wavelot: unknown option " + option + "\n"
           "Wavelot --help lists what it takes on the command line.\n";
}

juce::StringArray fileNamesIn (const juce::StringArray& arguments)
{
    auto names = arguments;
    // A second "--" stays in the list and counts as a file name.
    if (const int end = arguments.indexOf ("--"); end >= 0)
        names.remove (end);
    return names;
}

juce::File fileNamed (const juce::String& name)
{
    return juce::File::isAbsolutePath (name) ? juce::File (name)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (name);
}

juce::String handOverMessage (const juce::StringArray& names, int maxBytes)
{
    if (names.isEmpty())
        return {};
    // A single path goes out as plain text, whatever its length: maxBytes is not applied to it.
    if (names.size() == 1)
        return fileNamed (names[0]).getFullPathName();

    // The list is cut where the message would grow too long, and says how
    // many names it left out.
    juce::Array<juce::var> paths;
    size_t bytes = 24;   // the brackets and the count of names left out
    for (const auto& name : names)
    {
        const auto path = fileNamed (name).getFullPathName();
        // The size is that of the quoted and escaped JSON text, not of the bare path: "/a/b.wav"
        // takes 10 bytes with its quotes, 12 with the separator.
        const auto size = juce::JSON::toString (juce::var (path)).getNumBytesAsUTF8() + 2;   // and ", "
        // Stopping at the first path that does not fit keeps the sent names an unbroken run from
        // the start, so the first file named stays first.
        if (bytes + size > (size_t) maxBytes)
            break;
        bytes += size;
        paths.add (path);
    }
    // The count goes in as a number, not a string, which is how readHandOver tells it from a path.
    if (paths.size() < names.size())
        paths.add (names.size() - paths.size());
    return juce::JSON::toString (juce::var (paths), true);
}

HandOver readHandOver (const juce::String& message)
{
    HandOver handed;

    // A full path, as a start of ours sends one name, is taken whole: a
    // name may begin or end with a blank.
    if (message.startsWithChar ('/'))
    {
        handed.names.add (message);
        return handed;
    }

    const auto text = message.trim();
    if (text.isEmpty())
        return handed;

    // A full path begins with "/": a message that begins with "[" is a list.
    if (text.startsWithChar ('['))
    {
        // Text that begins with "[" but does not parse as an array falls through and is taken as
        // one path.
        const auto parsed = juce::JSON::parse (text);
        if (const auto* items = parsed.getArray())
        {
            for (const auto& item : *items)
            {
                // Strings are paths and whole numbers add to the count, a negative one adding 0;
                // other kinds of item are passed over.
                if (item.isString())
                    handed.names.add (item.toString());
                else if (item.isInt() || item.isInt64())
                    handed.namesLeftOut += juce::jmax (0, (int) item);
            }
            return handed;
        }
    }

    handed.names.add (unquote (text));
    return handed;
}

//==============================================================================
NamedFiles::NamedFiles (const juce::StringArray& namesGiven, int namesLeftOut)
    : leftOut (juce::jmax (0, namesLeftOut))
{
    bool chosen = false;
    // For a missing name, a folder, a.wav and b.wav the outcomes are notFound, isAFolder, opened
    // and notTheFirst. A second a.wav would be notTheFirst too: duplicates are not merged.
    for (const auto& name : namesGiven)
    {
        const auto file = fileNamed (name);
        Outcome outcome = Outcome::notFound;
        if (file.isDirectory())
            outcome = Outcome::isAFolder;
        else if (file.existsAsFile())
            outcome = chosen ? Outcome::notTheFirst : Outcome::opened;
        // Once set this stays set, so at most one name is ever marked opened, which getFileToOpen
        // relies on.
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
    juce::StringArray missing, folders, later;
    for (const auto& name : names)
    {
        const auto shown = name.file.getFileName();
        switch (name.outcome)
        {
            case Outcome::notFound:    missing.add (shown); break;
            case Outcome::isAFolder:   folders.add (shown); break;
            case Outcome::notTheFirst: later.add (shown); break;
            case Outcome::opened:      break;
        }
    }

    juce::StringArray lines;
    if (! missing.isEmpty())
        lines.add (listOf (missing) + " could not be found");
    if (! folders.isEmpty())
        lines.add (listOf (folders) + (folders.size() == 1 ? " is a folder, not an audio file" : " are folders, not audio files"));

    // Names left out by the sender join the later files here, as their paths are unknown. With
    // none later and leftOut = 3 the line starts "3 more were not opened".
    if (const int notOpened = later.size() + leftOut; notOpened > 0)
    {
        // The reason is given only when some file was opened; otherwise there is no first file to
        // name and the line ends after "not opened".
        const auto opened = getFileToOpen();
        lines.add (listOf (later, leftOut) + (notOpened == 1 ? " was" : " were") + " not opened"
                   + (opened == juce::File() ? juce::String (".")
                                             : ": Wavelot opens only the first file named, " + opened.getFileName() + "."));
    }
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
    if (leftOut > 0)
        lines.add ("Not opened: " + juce::String (leftOut) + " more names, more than a second start hands over");
    return lines;
}
} // namespace startup
