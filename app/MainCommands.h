#pragma once

#include "app/AppShell.h"
#include "app/CommandDispatch.h"
#include "app/CommandWindows.h"
#include "app/EditViewLink.h"
#include "editor/EditorServices.h"

class EffectsController;
class FileList;
class FilesController;
class MultitrackController;
class PluginsController;
class RecordingController;
class Session;
class TransportPanel;
class WaveformView;

/** The main component's commands as the framework sees them: the command
    manager with its key mappings, the one command target, the menu bar
    model and the Edit View's right-click menu, over the command registry
    and its dispatcher. It owns what the commands work through: the Edit
    View's link to the services (EditViewLink), the application's side of
    the shell's commands (AppShell), and the windows the commands open with
    the clipboards (CommandWindows).

    The main component owns one: once every command is registered, this
    object registers itself as the command manager's first target (see
    registerCommands); it listens to keys anywhere inside the main
    component and shows the right-click menu of the waveform.
    The main component shows this model in its own menu bar.
    Message thread only.
*/
class MainCommands : public juce::ApplicationCommandTarget,
                     public juce::MenuBarModel,
                     private juce::ChangeListener
{
public:
    /** What the commands work on: the services (with the player and the
        command registry), the live document, the session, the recorder,
        the main component's views and panels, and the feature controllers
        they ask. */
    struct Parts
    {
        EditorServices& services;
        AudioDocument& document;
        Session& session;
        RecordingController& recording;
        WaveformView& waveformView;
        TransportPanel& transportPanel;
        FileList& fileList;
        FilesController& files;
        MultitrackController& multitrack;

        /** The theme setting the View menu ticks (0 system, 1 light, 2 dark). */
        int& themeSetting;

        /** Puts the user-interface clock at the active pace (the input monitor moves the meter). */
        std::function<void()> wakeClock;

        /** Reports how a start of playback went (see EditViewLink::Parts). */
        std::function<void (PlaybackController::Start)> reportStart;
    };

    explicit MainCommands (const Parts& parts);
    ~MainCommands() override;

    CommandDispatcher& getDispatcher() noexcept                        { return dispatcher; }

    /** Gives the command manager the registered commands, makes this its
        first target and applies keys.xml: called once the registry holds
        every command, since keys.xml may only name registered ones. */
    void registerCommands();

    juce::ApplicationCommandManager& getCommandManager() noexcept      { return commandManager; }

    /** The commands' windows and the clipboards. */
    CommandWindows& getWindows() noexcept                              { return windows; }

    /** The Edit View's host the document, view and transport commands, the
        effects and the plug-in effect work through. */
    EditViewLink& getEditView() noexcept                               { return link; }

    /** The recorder, the plug-in effects, the update check and the application, as the shell's commands reach them. */
    AppShell& getShell() noexcept                                      { return shell; }

    /** The effects and the plug-ins Mix Paste and the plug-in menu go to;
        the main component gives them once they are made (they are made on
        these commands) and takes them back before they go. Until then there
        is no remembered Mix Paste and no plug-in. */
    void setFeatures (EffectsController* effectsToUse, PluginsController* pluginsToUse) noexcept;

    /** Shows the Edit View's right-click menu at the mouse. */
    void showEditViewMenu();

    /** Makes the menus and the command states read the editor again. */
    void refreshMenus();

    //==========================================================================
    // ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    // MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The main window's content: what the commands' windows and boxes belong to. */
    juce::Component& window() const noexcept                           { return parts.services.window; }

    Parts parts;

    juce::ApplicationCommandManager commandManager;
    EditViewLink link;                  // before the windows and the dispatcher, which work through it
    AppShell shell;
    CommandWindows windows;             // before the dispatcher: its Edit View commands use the clipboards
    CommandDispatcher dispatcher;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainCommands)
    JUCE_DECLARE_NON_COPYABLE (MainCommands)
};
