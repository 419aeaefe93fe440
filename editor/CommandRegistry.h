#pragma once

#include "editor/CommandContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

/** One command as it is registered: id, name (its short name and its
    description), the category the key editor groups it by, its default
    keys, when it is enabled and ticked (none: always enabled, never
    ticked), and what it does (none: nothing yet). */
struct CommandRegistration
{
    using Rule = std::function<bool (int id, const CommandContext&)>;

    int id = 0;
    const char* name = "";
    const char* category = "";
    std::vector<juce::KeyPress> keys;
    Rule enabled;
    Rule ticked;
    std::function<void()> action;
};

/** The editor's commands, one registration each, and the plain menu items
    (themes, record inputs, plug-in effects) that have an action but no row
    and no keys. The registered commands are listed in the one order the key
    editor shows them in, whatever order they were added in; one the order
    leaves out is listed all the same, after the others. Looking a
    command up, asking its state and running it all go through here.
    Message thread only.
*/
class CommandRegistry
{
public:
    using Action = std::function<void()>;

    /** Registers a command (one registration per id; a second is refused). */
    void add (CommandRegistration registration);

    /** Gives a registered command the action that runs it, in place of the
        one it had; nothing for an id that is not registered. */
    void setAction (int id, Action action);

    /** Takes a registered command's action away: it then does nothing. */
    void removeAction (int id);

    /** A plain menu item's action (replacing an earlier one). */
    void setItem (int id, Action action);

    /** Takes away the plain items from first to last, both included. */
    void removeItems (int first, int last);

    /** The registration of a command, or nullptr for an id that is not registered. */
    const CommandRegistration* find (int id) const;

    /** Appends the id of every registered command, in registration order
        (see all). */
    void appendAll (juce::Array<juce::CommandID>& ids) const;

    /** Every registered command: those of registrationOrder in that order,
        then any it leaves out, in the order they were added. */
    std::vector<const CommandRegistration*> all() const;

    /** A command's state: its rule, and while recording every command
        outside the allowed ones greyed out. An id that is not registered
        is greyed out. */
    CommandState state (int id, const CommandContext& context) const;

    /** Fills the framework's command info: texts, category, default keys, state. */
    void fillInfo (int id, juce::ApplicationCommandInfo& info, const CommandContext& context) const;

    /** True when the command or plain item has an action. */
    bool hasAction (int id) const;

    /** Runs the action of a command or a plain item: false when it has none. */
    bool run (int id) const;

    /** Adds a part of the context the rules read: the shell's (the
        document, the view, the recorder), the windows' and each feature's,
        filled in the order the sources were added. */
    using StateSource = std::function<void (CommandContext&)>;
    void addStateSource (StateSource source);

    /** Lets every state source fill its part of the context. */
    void fillState (CommandContext& context) const;

    /** Takes every action and state source away (commands and items),
        keeping the rows, so that nothing runs into or asks a feature that
        is going. */
    void clearActions();

private:
    std::map<int, CommandRegistration> commands;
    std::vector<int> added;
    std::map<int, Action> items;
    std::vector<StateSource> stateSources;
};

/** The ids of the registered commands in the order they are registered
    (the order the key editor shows categories and commands in). */
const std::vector<int>& registrationOrder();

/** True for the commands that may run while a recording is going on: those
    that stop it or look around without touching the audio. */
bool recordingAllowedCommands (int id);
