#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The names a normal start of the editor is given on its command line, and
    what becomes of each: the terminal's arguments one by one, as the shell
    split them (a file name with blanks is one argument, "*.wav" many). */
namespace startup
{
/** What standard error says of an unknown option. */
juce::String unknownOptionText (const juce::String& option);

/** The exit code of a start refused for its command line. */
constexpr int commandLineRefused = 2;

/** The file names among a normal start's arguments: all of them, less the
    first "--". */
juce::StringArray fileNamesIn (const juce::StringArray& arguments);

/** The file a name stands for: the name itself when it is an absolute path,
    else the name taken from the current working folder. */
juce::File fileNamed (const juce::String& name);

/** The longest message a second start sends: the running editor takes up
    to 64 KiB. */
constexpr int handOverBytes = 60000;

/** What a second start hands to the editor that already runs, each name
    resolved to a full path first (the running editor's working folder is
    another): nothing for no name, the path alone for one name (as a single
    path has always travelled), a JSON array of the paths for several,
    ending in the number of names left out when they are more than fit
    into maxBytes. */
juce::String handOverMessage (const juce::StringArray& names, int maxBytes = handOverBytes);

/** What a second start's message holds. */
struct HandOver
{
    juce::StringArray names;
    int namesLeftOut = 0;
};

/** Reads a second start's message: the paths of a JSON array and the
    number of names it left out; a full path is one path, taken whole;
    anything else is one path trimmed and unquoted (as another sender may
    pad or quote it); no name when it is empty. */
HandOver readHandOver (const juce::String& message);

/** The names of one start and what becomes of each. The editor opens one
    file from the command line: the first name that is an existing file.
    Every other name is said not to be opened, with why. */
class NamedFiles
{
public:
    enum class Outcome
    {
        opened,
        notFound,
        isAFolder,
        notTheFirst
    };

    struct Name
    {
        juce::File file;
        Outcome outcome;
    };

    /** namesLeftOut counts names a second start had and could not hand
        over: they are said not to be opened. */
    explicit NamedFiles (const juce::StringArray& names, int namesLeftOut = 0);

    /** The file to open; an empty File when no name is an existing file. */
    juce::File getFileToOpen() const;

    const std::vector<Name>& getNames() const noexcept    { return names; }

    /** What the user is told of the names that were not opened: a line for
        those that could not be found ("<name> could not be found"), one for
        the folders ("<name> is a folder, not an audio file") and one for the
        files after the first, each naming at most five and counting the
        rest. Empty when every name was opened. */
    juce::StringArray notOpenedLines() const;

    /** The log's line for each name that was not opened, with its full path. */
    juce::StringArray logLines() const;

private:
    std::vector<Name> names;
    int leftOut = 0;
};
} // namespace startup
