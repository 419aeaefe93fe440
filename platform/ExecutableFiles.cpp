#include "platform/ExecutableFiles.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
juce::File runningProgram()
{
    // The kernel's link names the file the process was started from. The
    // framework's answer is the name as typed (argv[0]) taken from the
    // current folder, which for a bare name found through PATH is a file
    // that is not there.
    char target[PATH_MAX];
    const auto length = ::readlink ("/proc/self/exe", target, sizeof (target) - 1);
    if (length <= 0)
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    auto path = juce::String::fromUTF8 (target, (int) length);

    // A program file replaced while it runs (a rebuild) is named with this
    // mark; its folder is still the program's.
    const juce::String replaced (" (deleted)");
    if (path.endsWith (replaced) && ! juce::File (path).exists())
        path = path.dropLastCharacters (replaced.length());

    return juce::File (path);
}

juce::File runningProgramFolder()
{
    return runningProgram().getParentDirectory();
}

bool isExecutableFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    struct stat info;
    if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
    return ::access (path.toRawUTF8(), X_OK) == 0;
}

juce::File findExecutableOnPath (const juce::String& name)
{
    if (name.isEmpty() || name.containsChar ('/'))
        return {};

    const char* path = std::getenv ("PATH");
    if (path == nullptr)
        return {};

    for (const auto& folder : juce::StringArray::fromTokens (juce::String::fromUTF8 (path), ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (name);
        if (isExecutableFile (candidate))
            return candidate;
    }
    return {};
}
} // namespace platform
