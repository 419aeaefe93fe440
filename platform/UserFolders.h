#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The per-user folder for configuration that follows the user:
    $XDG_CONFIG_HOME when set to an absolute path, else ~/.config. */
juce::File userConfigFolder();

/** The per-user folder for data kept on this machine:
    $XDG_DATA_HOME when set to an absolute path, else ~/.local/share. */
juce::File userDataFolder();

/** The user's home folder ($HOME). */
juce::File homeFolder();
} // namespace platform
