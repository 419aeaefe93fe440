#pragma once

#include <juce_core/juce_core.h>

/** The theme setting: 0 follows the desktop's dark mode, 1 is light, 2 is
    dark. It is kept in "theme.txt" in the settings folder as one digit
    without a line end. */

/** The theme file in the settings folder. */
juce::File themeSettingFile();

/** The setting in theme.txt: its leading whole number (no digits: 0),
    clamped to 0..2; a missing or unreadable file gives 0. */
int readThemeSetting();

/** The setting a text stands for, by the same rule. */
int parseThemeSetting (const juce::String& text);

/** Writes the setting (clamped to 0..2) through a temporary file beside
    theme.txt that then replaces it. False when it could not be written. */
bool writeThemeSetting (int setting);

/** Whether a setting means the dark variant: 2 yes, 0 as the desktop says,
    anything else no. */
bool isDarkTheme (int setting);

/** Loads the palette for the setting and re-colours everything that is open:
    the default look-and-feel when it is a WavelotLook, every document window's
    background, and every component on the desktop. Neither reads nor writes
    theme.txt. Message thread only. */
void applyTheme (int setting);
