/*
 * Routes commands and menu choices to the registry and supplies the document's and shell's state
 * that the command rules read. A command passes the recording check in perform and is then run by
 * its id; menu items unknown to the command manager go straight to the registry. The plug-in and
 * record-input items are registered while their menu is being built, so an id means what that menu
 * showed. The undo jump at the end moves through the history one step at a time.
 */
#include "app/CommandDispatch.h"

#include <algorithm>
#include <limits>

const char* const CommandDispatcher::stopRecordingFirst = "Stop recording first (Space)";

// The source captures this, so the dispatcher must still exist whenever the registry fills a
// context.
CommandDispatcher::CommandDispatcher (const Parts& partsToUse)
    : parts (partsToUse), editCommands (partsToUse.editView), registry (partsToUse.registry)
{
    // The first part of the context the rules read; the windows' and the features' sources follow.
    registry.addStateSource ([this] (CommandContext& context) { fillState (context); });
}

void CommandDispatcher::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    // Built afresh for each query, so a command's info follows the state at that moment and
    // nothing cached has to be refreshed.
    CommandContext context;
    registry.fillState (context);
    registry.fillInfo (id, info, context);
}

void CommandDispatcher::fillState (CommandContext& c)
{
    auto& document = parts.editView.getDocument();
    const auto& clipboards = parts.editView.getClipboards();

    c.view = parts.editView.getViews().currentView();
    c.audio = document.isLoaded();
    c.documentSelection = document.hasSelection();
    c.channels = document.getNumChannels();
    c.editChannels = document.getEditChannels();
    c.documentHasCues = ! document.getCues().empty();
    c.documentCanUndo = document.canUndo();
    c.documentCanRedo = ! document.getRedoNames().isEmpty();
    c.currentClipboardEmpty = clipboards.getCurrent().isEmpty();
    c.currentClipboard = clipboards.getCurrentIndex();
    c.spectralView = parts.editView.isSpectralView();

    c.recording = isRecording();
    c.monitoring = parts.shell.isMonitoring();
    c.automaticUpdateChecks = parts.shell.getAutomaticUpdateChecks();
}

// Returns true on every path, for a refused or unknown command too, so the caller takes it as
// handled.
bool CommandDispatcher::perform (int id)
{
    if (isRecording() && ! recordingAllowedCommands (id))
    {
        parts.editView.getStatusLine().setStatus (stopRecordingFirst);
        return true;
    }

    // A command nobody registered does nothing.
    if (registry.find (id) == nullptr)
        return true;

    dispatchCommand (id);

    return true;
}

void CommandDispatcher::menuItemSelected (int itemId)
{
    // JUCE's popup menu already invokes the items that belong to the command manager. Running them
    // here as well would perform the command twice.
    if (parts.commandManager.getCommandForID (itemId) != nullptr)
        return;

    dispatchCommand (itemId);
}

juce::PopupMenu CommandDispatcher::getMenuForIndex (int index)
{
    MenuModel::PlainItems plain;
    plain.themeSetting = parts.shell.getThemeSetting();

    // The plug-in menu is built when this index is asked for, and its items are registered from
    // that same menu, so the two can't differ.
    if (index == 3)
    {
        plain.pluginsMenu = parts.shell.buildPluginsMenu();
        auto& editView = parts.editView;
        plain.pluginsEnabled = editView.getViews().currentView() == EditorView::edit && editView.getDocument().isLoaded();
        registerPluginItems (plain.pluginsMenu);
    }

    if (index == 8)
    {
        plain.inputNames = parts.shell.getRecordInputNames();
        plain.inputPairs = parts.shell.getRecordInputPairs();
        plain.recordInputPair = parts.shell.getRecordInputPair();
        registerRecordInputItems (plain.inputNames, plain.inputPairs);
    }

    return MenuModel::buildMenu (index, parts.commandManager, plain);
}

void CommandDispatcher::registerPluginItems (const juce::PopupMenu& pluginsMenu)
{
    // Entry n of the menu as built opens plug-in n; an item of an older build goes.
    registry.removeItems (CommandIds::pluginEffectBase, std::numeric_limits<int>::max());

    // The true makes the iterator enter sub-menus, so plug-ins grouped in them are found too.
    for (juce::PopupMenu::MenuItemIterator it (pluginsMenu, true); it.next();)
    {
        const int id = it.getItem().itemID;

        // Lower ids, such as the 0 of a separator, are not plug-ins. An id of pluginEffectBase + 2
        // opens plug-in 2.
        if (id >= CommandIds::pluginEffectBase)
            registry.setItem (id, [this, n = id - CommandIds::pluginEffectBase] { parts.shell.openPluginEffect (n); });
    }
}

void CommandDispatcher::registerRecordInputItems (const juce::StringArray& names, const std::vector<InputPair>& pairs)
{
    // Input n of the menu as built records from the pair it showed.
    registry.removeItems (CommandIds::recordInputBase, CommandIds::firstEditView - 1);

    // The shorter list decides, so an input without both a name and a pair gets no action.
    const int n = std::min (names.size(), (int) pairs.size());

    // Name and pair are captured by value: the chosen item keeps the pair it was shown with, even
    // if the list of inputs changes later.
    for (int i = 0; i < n; ++i)
        registry.setItem (CommandIds::recordInputBase + i, [this, name = names[i], pair = pairs[(size_t) i]]
        {
            parts.shell.setRecordInputPair (pair);
            parts.editView.getStatusLine().setStatus ("Edit View records from " + name);
            parts.editView.getShell().refreshMenus();
        });
}

juce::PopupMenu CommandDispatcher::makeEditViewMenu()
{
    return MenuModel::buildEditViewMenu (parts.commandManager);
}

//==============================================================================
void CommandDispatcher::dispatchCommand (int id)
{
    registry.run (id);
}

//==============================================================================
void CommandDispatcher::jumpToUndoStep (int n)
{
    auto& editView = parts.editView;
    auto& document = editView.getDocument();

    if (! document.isLoaded())
        return;

    // The whole jump runs inside one applyEdit call, however many undo or redo steps it takes.
    editView.getEdits().applyEdit (document, [&] { moveToUndoStep (document, n); });
    editView.getStatusLine().setStatus (undoJumpStatus (document, n));
}

void moveToUndoStep (AudioDocument& document, int n)
{
    // n is the number of steps left done. With five done and n = 2, this undoes three times and
    // the redo loop has nothing to do. With two done, three to redo and n = 9, the redo loop stops
    // at five because nothing is left.
    while (document.getUndoNames().size() > n && document.canUndo())
        document.undo();

    while (document.getUndoNames().size() < n && ! document.getRedoNames().isEmpty())
        document.redo();
}

juce::String undoJumpStatus (const AudioDocument& document, int n)
{
    // Zero steps done has no name to show. Otherwise the last step done is at index n - 1, so n =
    // 3 reads the third name.
    if (n == 0)
        return "Back to the file as opened";

    return "Back to: " + document.getUndoNames()[n - 1];
}
