#include "platform/ExecutableFiles.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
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
