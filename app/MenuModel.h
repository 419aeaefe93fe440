#pragma once

#include "recording/RecordInputs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

/** The main window's menus and the Edit View's right-click menu.

    Nearly every item is a command item: its text, shortcut text, greying and
    tick come from the command manager (and so from the command table) at the
    moment the menu is built, and choosing it invokes the command through the
    manager. The theme choices, the record inputs (recordInputBase + n) and
    the effect plug-ins (pluginEffectBase + n) are plain items that carry
    their own state.
    Menus are never kept: each opening builds a fresh one.
*/
namespace MenuModel
{
/** "File", "Edit", "View", "Effects", "Generate", "Analyze", "Multitrack",
    "Transport", "Options", "Help". */
juce::StringArray menuBarNames();

/** What the plain items show. */
struct PlainItems
{
    /** 0 follow the system, 1 light, 2 dark. */
    int themeSetting = 0;

    /** The Edit View's record-input choices: display names and device input pairs, in order. */
    juce::StringArray inputNames;
    std::vector<InputPair> inputPairs;
    InputPair recordInputPair { 0, 1 };

    /** The known effect plug-ins, item ids from CommandIds::pluginEffectBase; may be empty. */
    juce::PopupMenu pluginsMenu;

    /** The Plugins submenu is enabled only in the Edit View with audio. */
    bool pluginsEnabled = false;
};

/** The text of the greyed item that stands in for an empty Plugins submenu. */
extern const char* const noPluginsText;

/** The menu at a top-level index; an index outside 0..9 gives an empty menu. */
juce::PopupMenu buildMenu (int index, juce::ApplicationCommandManager& manager, const PlainItems& plain);

/** The Edit View's right-click menu (command items only). */
juce::PopupMenu buildEditViewMenu (juce::ApplicationCommandManager& manager);
} // namespace MenuModel
