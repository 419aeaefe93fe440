/*
 * Joins the framework's command manager, key handling and menu bar to the dispatcher, which
 * supplies the menus and carries out the commands. The constructor attaches the key and change
 * listeners, but commands exist for the manager only after registerCommands has run. From then on
 * a command reaches perform and goes on to the dispatcher by its id. Changes in the document or
 * session come back as a command status update, which makes the menus read their state again.
 */
#include "app/MainCommands.h"

#include "editview/WaveformView.h"
#include "multitrack/Session.h"

// Members are built in the order of their declaration, so link receives windows, and windows
// receives dispatcher, before those objects are constructed. Their constructors may keep the
// references but must not call through them.
MainCommands::MainCommands (const Parts& partsToUse)
    : parts (partsToUse),
      link ({ partsToUse.services, partsToUse.document, windows, partsToUse.files,
              partsToUse.fileList, partsToUse.waveformView, partsToUse.reportStart }),
      shell ({ partsToUse.services, partsToUse.recording, partsToUse.themeSetting, partsToUse.wakeClock }),
      windows ({ partsToUse.services, link, dispatcher, commandManager, partsToUse.session, partsToUse.transportPanel }),
      dispatcher ({ link, shell, partsToUse.services.shell, commandManager, partsToUse.services.commands })
{
    // Watching the manager makes the menu bar follow its status changes, which is why
    // changeListenerCallback has to notify the manager only.
    setApplicationCommandManagerToWatch (&commandManager);
    window().addKeyListener (commandManager.getKeyMappings());

    parts.waveformView.onContextMenu = [this] { showEditViewMenu(); };
    parts.document.addChangeListener (this);
    parts.session.addChangeListener (this);
}

MainCommands::~MainCommands()
{
    parts.document.removeChangeListener (this);
    parts.session.removeChangeListener (this);
    parts.waveformView.onContextMenu = nullptr;
    window().removeKeyListener (commandManager.getKeyMappings());

    // Closed here, while the link, the shell and the dispatcher still exist.
    windows.closeAll();

    // The MenuBarModel base outlives the commandManager member, so it has to let go of the manager
    // before that member is destroyed.
    setApplicationCommandManagerToWatch (nullptr);
    commandManager.setFirstCommandTarget (nullptr);
}

void MainCommands::registerCommands()
{
    // The windows' part of the context the rules read.
    parts.services.commands.addStateSource ([this] (CommandContext& context)
    {
        context.cueListOpen = windows.isCueListOpen();
        context.undoHistoryVisible = windows.isUndoHistoryVisible();
    });

    // The manager calls back into getAllCommands and getCommandInfo here and gives each new
    // command its default keys. The saved mappings must therefore be loaded afterwards, or the
    // defaults would be laid over them.
    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);

    // A keys.xml that is missing or damaged leaves the default keys.
    loadKeyMappings (*commandManager.getKeyMappings(), keysFile());
}

void MainCommands::setFeatures (EffectsController* effectsToUse, PluginsController* pluginsToUse) noexcept
{
    shell.setPlugins (pluginsToUse);
    windows.setEffects (effectsToUse);
}

void MainCommands::showEditViewMenu()
{
    // The target area is a single pixel at the pointer, so the menu opens there and not along the
    // edge of the whole waveform. The call returns at once, before anything is chosen.
    const auto mouse = juce::Desktop::getMousePosition();
    dispatcher.makeEditViewMenu().showMenuAsync (juce::PopupMenu::Options()
                                                     .withTargetComponent (&parts.waveformView)
                                                     .withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 }));
}

//==============================================================================
juce::ApplicationCommandTarget* MainCommands::getNextCommandTarget()         { return nullptr; }
void MainCommands::getAllCommands (juce::Array<juce::CommandID>& ids)        { dispatcher.getAllCommands (ids); }

void MainCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    dispatcher.getCommandInfo (id, info);
}

bool MainCommands::perform (const InvocationInfo& info)
{
    return dispatcher.perform (info.commandID);
}

juce::StringArray MainCommands::getMenuBarNames()                            { return dispatcher.getMenuBarNames(); }

juce::PopupMenu MainCommands::getMenuForIndex (int index, const juce::String&)
{
    return dispatcher.getMenuForIndex (index);
}

void MainCommands::menuItemSelected (int itemId, int)
{
    dispatcher.menuItemSelected (itemId);
}

//==============================================================================
void MainCommands::refreshMenus()
{
    // Both calls only post an update, so the menus are read again later on the message thread, and
    // several calls in a row merge into one.
    menuItemsChanged();
    commandManager.commandStatusChanged();
}

//==============================================================================
void MainCommands::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Cursor, selection, cues, undo and channel choice all change what the menus show.
    commandManager.commandStatusChanged();
}
