/*
 * Hands out folders under the test's scratch folder, reads and sets permission bits, and swaps an
 * environment variable for the life of an object.
 */
#include "support/Scratch.h"

#include <cstdlib>

#include <sys/stat.h>

namespace wavelot::test
{
juce::File scratchFolder()
{
    const char* path = std::getenv ("WAVELOT_TEST_SCRATCH");
    return juce::File (juce::String::fromUTF8 (path != nullptr ? path : "/tmp"));
}

juce::File makeScratchSubfolder (const juce::String& prefix)
{
    auto folder = scratchFolder().getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

int fileMode (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    // Drops the file type bits: 0100644 becomes 0644.
    return (int) (info.st_mode & 0777);
}

void setFileMode (const juce::File& file, int mode)
{
    ::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode);
}

ScopedEnv::ScopedEnv (const char* n, const juce::String& value) : name (n)
{
    if (const char* old = std::getenv (n))
    {
        hadValue = true;
        // Copied, since the setenv below may overwrite what getenv points to.
        oldValue = old;
    }
    setenv (n, value.toRawUTF8(), 1);
}

ScopedEnv::ScopedEnv (const char* n, std::nullptr_t) : name (n)
{
    if (const char* old = std::getenv (n))
    {
        hadValue = true;
        oldValue = old;
    }
    unsetenv (n);
}

ScopedEnv::~ScopedEnv()
{
    // hadValue tells a variable set to empty text, which gets it back, from one that was unset.
    if (hadValue)
        setenv (name.c_str(), oldValue.c_str(), 1);
    else
        unsetenv (name.c_str());
}
} // namespace wavelot::test
