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

juce::File dataFolder()
{
    const auto override = wavelot::detail::environmentValue ("WAVELOT_TEMP_DIR");
    if (override.isNotEmpty())
        return juce::File (override).getParentDirectory();

    auto folder = platform::userDataFolder().getChildFile ("Wavelot");
    platform::createPrivateFolder (folder);
    return folder;
}

juce::File logFolder()
{
    return dataFolder().getChildFile ("Logs");
}

void revealLogFolder()
{
    const auto folder = logFolder();
    platform::createPrivateFolder (folder);
    if (folder.isDirectory())
        platform::openInDesktop (folder.getFullPathName());
}
