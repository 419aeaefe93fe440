#include "services/FileReplace.h"

#include "services/LeftoverFiles.h"
#include "platform/PartialFile.h"

#include <optional>

#include <cerrno>
#include <climits>
#include <string>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <random>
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
struct Temporary
{
    int fd = -1;
    juce::File file;
};

// Six letters and digits, as mkstemp would choose them.
juce::String randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::uniform_int_distribution<int> pick (0, (int) sizeof (letters) - 2);
    juce::String suffix;
    for (int i = 0; i < 6; ++i)
        suffix += juce::String::charToString ((juce::juce_wchar) letters[pick (source)]);
    return suffix;
}

/** Makes a new temporary file, named stem + six letters and digits, with
    the permission given (less the umask), and locks it. With recorded, its name is recorded before
    the file is made, so that a kill at any moment leaves no temporary that
    the next start cannot find; the record is kept (written again should a
    cleaner have dropped it while the file was not there yet). */
Temporary makeTemporary (const juce::String& stem, mode_t permission, bool recorded, std::unique_ptr<PartialFileRecord>& record)
{
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const juce::File candidate (stem + randomSuffix());
        const auto* path = candidate.getFullPathName().toRawUTF8();

        record.reset();
        if (recorded)
            record = std::make_unique<PartialFileRecord> (candidate);

        const int fd = ::open (path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permission);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            record.reset();
            return {};
        }

        // Held until the file has its new name: a cleaner leaves a held
        // temporary alone. One may have taken the name before the lock:
        // the file is kept only while the name still leads to it.
        ::flock (fd, LOCK_EX);
        struct stat mine, named;
        if (::fstat (fd, &mine) != 0 || ::lstat (path, &named) != 0
            || mine.st_ino != named.st_ino || mine.st_dev != named.st_dev)
        {
            ::close (fd);
            continue;
        }

        if (record != nullptr)
            record->keep();
        return { fd, candidate };
    }

    record.reset();
    return {};
}
} // namespace

bool replaceFileContent (const juce::File& target, const void* data, size_t size, bool keepExistingMode,
                         bool recordWhileWriting)
{
    const auto file = realTarget (target);
    const auto folder = file.getParentDirectory();

    // The program's own files are the user's alone. A document the user
    // saves keeps the mode of the file it replaces; a new one is made as any
    // new file of theirs is, 0666 less their umask, so that a folder shared
    // with colleagues shares it as it shares the audio saved beside it. The
    // temporary file of a replacement stays private until it takes the mode.
    const auto privateMode = (mode_t) (S_IRUSR | S_IWUSR);
    mode_t creationMode = privateMode;
    std::optional<mode_t> finalMode = privateMode;
    struct stat existing;
    if (keepExistingMode)
    {
        if (::stat (file.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
            finalMode = existing.st_mode & 07777;
        else
        {
            creationMode = 0666;
            finalMode.reset();
        }
    }

    std::unique_ptr<PartialFileRecord> record;
    const auto stem = folder.getFullPathName() + "/." + file.getFileName() + ".";
    const auto temporary = makeTemporary (stem, creationMode, recordWhileWriting, record);
    if (temporary.fd < 0)
        return false;

    const int fd = temporary.fd;
    const auto path = temporary.file.getFullPathName().toStdString();

    const bool written = (! finalMode.has_value() || ::fchmod (fd, *finalMode) == 0)
                      && writeAll (fd, static_cast<const char*> (data), size)
                      && ::fsync (fd) == 0;

    if (! written || ::rename (path.c_str(), file.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (path.c_str());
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
    return isReplaceTemporaryName (temporary.getFileName()) && platform::removeFileNoWriterHolds (temporary);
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
