#pragma once

#include "app/CommandTable.h"
#include "app/ShellHost.h"
#include "editor/EditorShell.h"
#include "app/MenuModel.h"
#include "editview/EditCommands.h"

class MultitrackController;

/** Turns command ids into actions, and answers the framework's questions
    about commands and menus for the main component, which forwards its
    command-target and menu-bar overrides here.

    Three doors lead in: perform (a registered command chosen from a menu or
    pressed on the keyboard, or called directly), menuItemSelected (every
    menu choice; only the plain items go on from there) and dispatchCommand
    (buttons). All three run the one action the CommandRegistry holds for
    the id: the shell's and the Edit View's commands are registered with
    theirs by registerCommands, the features' by the features, and the
    record inputs and plug-in effects each get one when the menu that lists
    them is built. Message thread only.
*/
class CommandDispatcher
{
public:
    /** What the dispatcher and the shell's commands work on. The registry
        holds the commands and their actions; it belongs to the dispatcher's
        owner, which clears its actions before the dispatcher and the
        features go. The dispatcher adds its part of the context the rules
        read (fillState) as the registry's first state source. */
    struct Parts
    {
        EditViewHost& editView;             // the document, views, transport, status line and menus
        ShellHost& shell;                   // the application, plug-ins, update check and recorder
        EditorShell& editor;                // whether a recording runs
        juce::ApplicationCommandManager& commandManager;
        CommandRegistry& registry;
    };

    explicit CommandDispatcher (const Parts& parts);

    /** Registers the shell's own commands and the Edit View's, with their
        rules and, for a dispatcher, their actions (the shell's on its parts,
        the Edit View's in its own commands), and the theme items. In the
        Multitrack View Select Entire Wave and Delete Selection go to the
        multitrack controller, and New and Close run New Session. */
    static void registerCommands (CommandRegistry& registry, CommandDispatcher* target,
                                  MultitrackController* multitrack);

    /** The refusal every command outside the allowed 24 meets while recording. */
    static const char* const stopRecordingFirst;

    //==========================================================================
    // The command target's part.

    void getAllCommands (juce::Array<juce::CommandID>& ids) const  { registry.appendAll (ids); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info);

    /** Performs a registered command. While recording a command outside the
        allowed set is refused with stopRecordingFirst on the status line; a
        command that is not registered does nothing. Always true. */
    bool perform (int commandId);

    /** Runs the action the registry holds for a command or a plain menu
        item, by itself; a plain item has one once its menu has been built. */
    void dispatchCommand (int commandId);

    //==========================================================================
    // The menu bar model's part.

    juce::StringArray getMenuBarNames() const                      { return MenuModel::menuBarNames(); }
    juce::PopupMenu getMenuForIndex (int index);
    juce::PopupMenu makeEditViewMenu();

    /** Plain items go to dispatchCommand; command items run through the manager by themselves. */
    void menuItemSelected (int itemId);

    //==========================================================================
    /** Moves the live document to exactly n undo steps (as far as its stacks
        allow) as one edit, and reports where it is. Nothing without audio. */
    void jumpToUndoStep (int n);

    EditCommands& getEditCommands() noexcept                        { return editCommands; }

    /** The registered commands with the actions the features gave: every
        command the dispatcher runs is run through it. */
    CommandRegistry& getRegistry() noexcept                         { return registry; }

    EditViewHost& getEditView() noexcept                            { return parts.editView; }
    ShellHost& getShell() noexcept                                  { return parts.shell; }
    bool isRecording() const noexcept                               { return parts.editor.isRecording(); }
    juce::ApplicationCommandManager& getCommandManager() noexcept   { return parts.commandManager; }

    /** Fills the context's part that the document, the view, the
        clipboards, the recorder and the update check answer. */
    void fillState (CommandContext& context);

private:
    /** Gives each entry of the Plugins submenu as just built (pluginEffectBase + n)
        the action that opens plug-in n, in place of those of the last build. */
    void registerPluginItems (const juce::PopupMenu& pluginsMenu);

    /** Gives each record input of the Options menu as just built (recordInputBase + n)
        the action that makes it the Edit View's input, in place of those of the last build. */
    void registerRecordInputItems (const juce::StringArray& names, const std::vector<InputPair>& pairs);

    Parts parts;
    EditCommands editCommands;
    CommandRegistry& registry;
};

/** Undoes or redoes until the document holds n undo steps or a stack runs out. */
void moveToUndoStep (AudioDocument& document, int n);

/** "Back to the file as opened" for 0, else "Back to: " and the name of step n. */
juce::String undoJumpStatus (const AudioDocument& document, int n);
