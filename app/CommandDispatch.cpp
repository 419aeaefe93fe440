#include "app/CommandDispatch.h"

#include <algorithm>
#include <limits>

const char* const CommandDispatcher::stopRecordingFirst = "Stop recording first (Space)";

CommandDispatcher::CommandDispatcher (CommandHost& owner, CommandRegistry& registryToUse)
    : host (owner), editCommands (owner.getEditView()), registry (registryToUse)
{
}

void CommandDispatcher::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    auto context = host.makeCommandContext();
    registry.fillState (context);
    registry.fillInfo (id, info, context);
}

bool CommandDispatcher::perform (int id)
{
    if (host.isRecording() && ! recordingAllowedCommands (id))
    {
        host.getEditView().setStatus (stopRecordingFirst);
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
    if (host.getCommandManager().getCommandForID (itemId) != nullptr)
        return;

    dispatchCommand (itemId);
}

juce::PopupMenu CommandDispatcher::getMenuForIndex (int index)
{
    MenuModel::PlainItems plain;
    plain.themeSetting = host.getThemeSetting();

    if (index == 3)
    {
        plain.pluginsMenu = host.buildPluginsMenu();
        auto& editView = host.getEditView();
        plain.pluginsEnabled = editView.getCurrentView() == EditorView::edit && editView.getDocument().isLoaded();
        registerPluginItems (plain.pluginsMenu);
    }

    if (index == 8)
    {
        plain.inputNames = host.getRecordInputNames();
        plain.inputPairs = host.getRecordInputPairs();
        plain.recordInputPair = host.getRecordInputPair();
        registerRecordInputItems (plain.inputNames, plain.inputPairs);
    }

    return MenuModel::buildMenu (index, host.getCommandManager(), plain);
}

void CommandDispatcher::registerPluginItems (const juce::PopupMenu& pluginsMenu)
{
    // Entry n of the menu as built opens plug-in n; an item of an older build goes.
    registry.removeItems (CommandIds::pluginEffectBase, std::numeric_limits<int>::max());

    for (juce::PopupMenu::MenuItemIterator it (pluginsMenu, true); it.next();)
    {
        const int id = it.getItem().itemID;

        if (id >= CommandIds::pluginEffectBase)
            registry.setItem (id, [this, n = id - CommandIds::pluginEffectBase] { host.openPluginEffect (n); });
    }
}

void CommandDispatcher::registerRecordInputItems (const juce::StringArray& names, const std::vector<InputPair>& pairs)
{
    // Input n of the menu as built records from the pair it showed.
    registry.removeItems (CommandIds::recordInputBase, CommandIds::firstEditView - 1);

    const int n = std::min (names.size(), (int) pairs.size());

    for (int i = 0; i < n; ++i)
        registry.setItem (CommandIds::recordInputBase + i, [this, name = names[i], pair = pairs[(size_t) i]]
        {
            host.setRecordInputPair (pair);
            host.getEditView().setStatus ("Edit View records from " + name);
            host.getEditView().refreshMenus();
        });
}

juce::PopupMenu CommandDispatcher::makeEditViewMenu()
{
    return MenuModel::buildEditViewMenu (host.getCommandManager());
}

//==============================================================================
void CommandDispatcher::dispatchCommand (int id)
{
    registry.run (id);
}

//==============================================================================
void CommandDispatcher::jumpToUndoStep (int n)
{
    auto& editView = host.getEditView();
    auto& document = editView.getDocument();

    if (! document.isLoaded())
        return;

    editView.applyEdit ([&] { moveToUndoStep (document, n); });
    editView.setStatus (undoJumpStatus (document, n));
}

void moveToUndoStep (AudioDocument& document, int n)
{
    while (document.getUndoNames().size() > n && document.canUndo())
        document.undo();

    while (document.getUndoNames().size() < n && ! document.getRedoNames().isEmpty())
        document.redo();
}

juce::String undoJumpStatus (const AudioDocument& document, int n)
{
    if (n == 0)
        return "Back to the file as opened";

    return "Back to: " + document.getUndoNames()[n - 1];
}
