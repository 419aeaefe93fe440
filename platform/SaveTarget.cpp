#include "platform/SaveTarget.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
juce::File resolveSaveTarget (const juce::File& target)
{
    auto file = target;

    // As many links as the kernel follows in one path; a loop ends here too,
    // and the save then fails on the link itself.
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat info;
        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return file;

        char buffer[PATH_MAX];
        const auto size = ::readlink (file.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
        if (size <= 0)
            return file;

        const auto linked = juce::String::fromUTF8 (buffer, (int) size);
        file = linked.startsWithChar ('/') ? juce::File (linked) : file.getParentDirectory().getChildFile (linked);
    }

    return file;
}

bool isReadOnlyFile (const juce::File& file)
{
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    if (::geteuid() == 0)
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;

    return ::access (file.getFullPathName().toRawUTF8(), W_OK) != 0;
}
} // namespace platform
