#pragma once

#include "editor/CommandContext.h"
#include "editor/CommandRegistry.h"
#include "ui/CommandIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** One registered command: id, name (its short name and its description),
    the category the key editor groups it by, and its default keys. */
struct CommandInfo
{
    int id = 0;
    const char* name = "";
    const char* category = "";
    std::vector<juce::KeyPress> keys;
};

/** When commands are enabled and when ticked: the ids the rule names, and
    the two tests (none: always enabled, never ticked). */
struct CommandRule
{
    std::vector<int> ids;
    std::function<bool (int, const CommandContext&)> enabled;
    std::function<bool (int, const CommandContext&)> ticked;
};

/** A default key: the key code with the modifiers (the framework's ModifierKeys flags). */
juce::KeyPress commandKey (int keyCode, int modifiers = 0);

/** A feature's own part of the command table: its commands' rows (id,
    name, category, default keys) and the rules of their states. Each
    feature controller gives its part (its static commandRows()); the table
    joins them with the shell's and the Edit View's own rows. */
struct CommandRows
{
    std::vector<CommandInfo> rows;
    std::vector<CommandRule> rules;
};

/** The registered commands, in the order they are registered (which is
    the order the key editor shows categories and commands in). Built once,
    on first use. */
const std::vector<CommandInfo>& commandTable();

/** The row of an id, or nullptr for an id that is not registered. */
const CommandInfo* findCommand (int id);

/** Appends the id of every registered command, in registration order. */
void appendAllCommands (juce::Array<juce::CommandID>& ids);

/** The enabling and ticking rules. Every registered id is named by exactly
    one rule. A command that is not registered is greyed out, and while
    recording every command outside the allowed 24 is greyed out too. */
CommandState commandState (int id, const CommandContext& context);

/** The same, for a command of the given registry. */
CommandState commandState (const CommandRegistry& registry, int id, const CommandContext& context);

/** The ids each rule names, rule by rule (for checking that every id has one rule). */
std::vector<std::vector<int>> commandStateRuleIds();

/** Registers every row of the table with its rule (and no action yet). */
void registerCommandTable (CommandRegistry& registry);

/** A registry holding every row of the table with its rule and no action:
    the features then give their commands' actions. */
CommandRegistry makeCommandRegistry();

//==============================================================================
/** keys.xml in the settings folder (beside theme.txt). */
juce::File keysFile();

/** Applies a keys.xml (the framework's key-mapping XML of differences from
    the defaults) to a mapping set. A file that is missing, does not parse,
    or holds anything but mappings of registered commands to valid keys is
    ignored as a whole, leaving the mapping set as it was. */
bool loadKeyMappings (juce::KeyPressMappingSet& mappings, const juce::File& file);

/** Writes the differences from the default keys to the file, through a
    temporary file beside it, in the framework's default XML text format.
    False when it could not be written (the old file then stays). */
bool saveKeyMappings (const juce::KeyPressMappingSet& mappings, const juce::File& file);
