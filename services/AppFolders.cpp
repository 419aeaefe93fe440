/*
 * Works out the per-user folders for settings, data and logs. The log folder hangs off the data
 * folder, so a scratch folder set for a test run moves both, while the settings folder stays where
 * it is.
 */
#include "services/AppFolders.h"

#include "platform/DesktopOpen.h"
#include "platform/PrivateFiles.h"
#include "platform/UserFolders.h"

#include <cstdlib>

namespace wavelot::detail
{
juce::String environmentValue (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

} // namespace wavelot::detail

juce::File settingsFolder()
{
    auto folder = platform::userConfigFolder().getChildFile ("Wavelot");
    platform::createPrivateFolder (folder);
    return folder;
}

namespace
{
// Set once, before the first use, by a crash-test run; read afterwards.
juce::File& scratchDataFolder()
{
    static juce::File folder;
    return folder;
}
} // namespace

juce::File dataFolder()
{
    // An empty File means no scratch folder was set.
    auto folder = scratchDataFolder() != juce::File() ? scratchDataFolder()
                                                      : platform::userDataFolder().getChildFile ("Wavelot");
    platform::createPrivateFolder (folder);
    return folder;
}

void useScratchDataFolder (const juce::File& folder)
{
    // Paths handed out earlier don't change, so this must come before the first use of
    // dataFolder().
    scratchDataFolder() = folder;
}

juce::File logFolder()
{
    return dataFolder().getChildFile ("Logs");
}

void revealLogFolder()
{
    const auto folder = logFolder();
    platform::createPrivateFolder (folder);
    // Making the folder may have failed, so it is opened only if it exists.
    if (folder.isDirectory())
        platform::openInDesktop (folder.getFullPathName());
}
