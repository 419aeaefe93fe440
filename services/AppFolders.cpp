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

juce::String versionTextFor (const juce::String& buildId)
{
    auto text = versionNumber();
    if (buildId.isNotEmpty())
        text << " (" << buildId << ")";
    return text;
}
} // namespace wavelot::detail

juce::File settingsFolder()
{
    auto folder = platform::roamingAppDataFolder().getChildFile ("Wavelot");
    platform::createPrivateFolder (folder);
    return folder;
}

juce::File dataFolder()
{
    const auto override = wavelot::detail::environmentValue ("WAVELOT_TEMP_DIR");
    if (override.isNotEmpty())
        return juce::File (override).getParentDirectory();

    auto folder = platform::localAppDataFolder().getChildFile ("Wavelot");
    platform::createPrivateFolder (folder);
    return folder;
}

juce::File logFolder()
{
    return dataFolder().getChildFile ("Logs");
}

juce::String versionNumber()
{
    return "0.7.3";
}

juce::String versionText()
{
    return wavelot::detail::versionTextFor ("2ve0035");
}

void revealLogFolder()
{
    const auto folder = logFolder();
    platform::createPrivateFolder (folder);
    if (folder.isDirectory())
        platform::openInDesktop (folder.getFullPathName());
}
