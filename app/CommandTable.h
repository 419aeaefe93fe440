#pragma once

#include "editor/CommandContext.h"
#include "editor/CommandRegistry.h"
#include "ui/CommandIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AutoEditController;
class BatchCommands;
class CommandDispatcher;
class EffectsController;
class ExchangeController;
class FilesController;
class MicCheckController;
class MultitrackController;
class PluginsController;
class SessionController;

/** A default key: the key code with the modifiers (the framework's ModifierKeys flags). */
juce::KeyPress commandKey (int keyCode, int modifiers = 0);

/** The action that runs fn on the target, or none for a null target: a
    registry filled without a feature holds that feature's commands with
    their rules, and they do nothing. */
template <typename Target, typename Fn>
CommandRegistry::Action actionOn (Target* target, Fn fn)
{
    if (target == nullptr)
        return nullptr;

    return [target, fn] { fn (*target); };
}

/** What the registered commands run on: the shell (the dispatcher, which
    also runs the Edit View's commands) and each feature. A null part
    registers its commands with no action. */
struct CommandTargets
{
    CommandDispatcher* shell = nullptr;
    FilesController* files = nullptr;
    SessionController* sessions = nullptr;
    ExchangeController* exchange = nullptr;
    BatchCommands* batch = nullptr;
    MicCheckController* micCheck = nullptr;
    MultitrackController* multitrack = nullptr;
    AutoEditController* autoEdit = nullptr;
    EffectsController* effects = nullptr;
    PluginsController* plugins = nullptr;
};

/** Registers every command, each part by its owner (id, name, category,
    default keys, state rule and action in one place). The registry lists
    them in registration order whatever order the parts come in. */
void registerAllCommands (CommandRegistry& registry, const CommandTargets& targets);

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
