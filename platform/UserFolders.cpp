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
        return userProfileFolder().getChildFile (fallbackBelowHome);
    }
} // namespace

juce::File roamingAppDataFolder() { return xdgFolder ("XDG_CONFIG_HOME", ".config"); }

juce::File localAppDataFolder() { return xdgFolder ("XDG_DATA_HOME", ".local/share"); }

juce::File userProfileFolder()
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
