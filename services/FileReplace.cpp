#include "services/FileReplace.h"

#include "services/LeftoverFiles.h"

#include <cerrno>
#include <climits>
#include <string>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** The path the content really goes to: symbolic links followed, up to a
    bounded depth so a loop of links cannot hang the write. A dangling link is
    followed to the file it names. */
juce::File realTarget (const juce::File& target)
{
    auto file = target;

    for (int depth = 0; depth < 40 && file.isSymbolicLink(); ++depth)
    {
        char buffer[PATH_MAX];
        const auto length = ::readlink (file.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
        if (length <= 0)
            break;

        const auto linked = juce::String::fromUTF8 (buffer, (int) length);
        file = juce::File::isAbsolutePath (linked) ? juce::File (linked)
                                                   : file.getParentDirectory().getChildFile (linked);
    }

    return file;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= (size_t) written;
    }
    return true;
}

void syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

bool replaceFileContent (const juce::File& target, const void* data, size_t size, bool keepExistingMode,
                         bool recordWhileWriting)
{
    const auto file = realTarget (target);
    const auto folder = file.getParentDirectory();

    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat existing;
    if (keepExistingMode && ::stat (file.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
        mode = existing.st_mode & 07777;

    // mkstemp makes the file with permission 0600 and a name nobody else can take.
    auto pattern = folder.getChildFile ("." + file.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return false;

    // Held until the file has its new name: a cleaner leaves a held temporary alone.
    ::flock (fd, LOCK_EX);
    std::unique_ptr<PartialFileRecord> record;
    if (recordWhileWriting)
        record = std::make_unique<PartialFileRecord> (juce::File (juce::String::fromUTF8 (pattern.c_str())));

    const bool written = ::fchmod (fd, mode) == 0
                      && writeAll (fd, static_cast<const char*> (data), size)
                      && ::fsync (fd) == 0;

    if (! written || ::rename (pattern.c_str(), file.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (pattern.c_str());
        ::close (fd);
        return false;
    }

    ::close (fd);
    syncFolder (folder);
    return true;
}

bool isReplaceTemporaryName (const juce::String& fileName)
{
    // "." + a name + "." + mkstemp's six letters and digits, exactly.
    const auto suffix = fileName.fromLastOccurrenceOf (".", false, false);
    return fileName.startsWithChar ('.') && fileName.length() > 8 && suffix.length() == 6
        && fileName.lastIndexOfChar ('.') > 1
        && suffix.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

bool removeUnheldReplaceTemporary (const juce::File& temporary)
{
    if (! isReplaceTemporaryName (temporary.getFileName()) || temporary.isSymbolicLink())
        return false;

    const auto path = temporary.getFullPathName();
    const int opened = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        return false;

    // A replacement that still runs holds its lock: its file stays.
    const bool removed = ::flock (opened, LOCK_EX | LOCK_NB) == 0 && ::unlink (path.toRawUTF8()) == 0;
    ::close (opened);
    return removed;
}

int removeReplaceLeftovers (const juce::File& target)
{
    const auto file = realTarget (target);
    const auto prefix = "." + file.getFileName() + ".";
    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, ".*", juce::File::findFiles))
    {
        const auto candidate = entry.getFile();
        const auto name = candidate.getFileName();

        if (name.startsWith (prefix) && name.length() == prefix.length() + 6 && removeUnheldReplaceTemporary (candidate))
            ++removed;
    }

    return removed;
}

bool replaceFileText (const juce::File& target, const juce::String& text, bool keepExistingMode,
                      bool recordWhileWriting)
{
    const auto* utf8 = text.toRawUTF8();
    return replaceFileContent (target, utf8, text.getNumBytesAsUTF8(), keepExistingMode, recordWhileWriting);
}

juce::String jsonFileText (const juce::var& value)
{
    // One pass over the bytes: a snapshot of large documents runs to
    // megabytes, and replacing line ends in place copies the text each time.
    const auto utf8 = juce::JSON::toString (value, false, 15).toStdString();
    std::string text;
    text.reserve (utf8.size() + utf8.size() / 8);

    for (const char c : utf8)
    {
        if (c == '\r')
            continue;
        if (c == '\n')
            text += '\r';
        text += c;
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

int jsonNestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)        escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"')  inString = false;
        }
        else if (c == '"')              inString = true;
        else if (c == '[' || c == '{')  deepest = juce::jmax (deepest, ++depth);
        else if (c == ']' || c == '}')  --depth;
    }
    return deepest;
}

juce::var parseJsonWithin (const juce::String& text, int maxDepth)
{
    if (jsonNestingDepth (text) > maxDepth)
        return {};

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return {};
    return parsed;
}
