/*
 * Finds the user's config, data and home folders from environment variables, read anew on each
 * call; a variable that is unset or holds no absolute path gives way to a folder below home or,
 * for home itself, to JUCE's own lookup.
 */
#include "platform/UserFolders.h"

#include <cstdlib>

namespace platform
{
namespace
{
    // XDG says a relative value is invalid and must be ignored.
    juce::File xdgFolder (const char* variable, const char* fallbackBelowHome)
    {
        if (const char* value = std::getenv (variable))
        {
            const auto path = juce::String::fromUTF8 (value);
            if (juce::File::isAbsolutePath (path))
                return juce::File (path);
        }
        // Goes through homeFolder, so a changed $HOME moves this fallback too.
        return homeFolder().getChildFile (fallbackBelowHome);
    }
} // namespace

juce::File userConfigFolder() { return xdgFolder ("XDG_CONFIG_HOME", ".config"); }

juce::File userDataFolder() { return xdgFolder ("XDG_DATA_HOME", ".local/share"); }

juce::File homeFolder()
{
    if (const char* home = std::getenv ("HOME"))
    {
        const auto path = juce::String::fromUTF8 (home);
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace platform
