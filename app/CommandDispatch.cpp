#include "app/CommandDispatch.h"

#include "ui/Theme.h"
#include "ui/TimeRuler.h"

#include <algorithm>
#include <limits>

const char* const CommandDispatcher::stopRecordingFirst = "Stop recording first (Space)";

CommandDispatcher::CommandDispatcher (CommandHost& owner, CommandRegistry& registryToUse)
    : host (owner), editCommands (owner), registry (registryToUse)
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
        host.setStatus (stopRecordingFirst);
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
        plain.pluginsEnabled = host.getCurrentView() == EditorView::edit && host.getDocument().isLoaded();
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
            host.setStatus ("Edit View records from " + name);
            host.refreshMenus();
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
void CommandDispatcher::selectWholeFile()
{
    auto& document = host.getDocument();
    document.setSelectionStart (0);
    document.setSelectionEnd (document.getLength());
    document.setCursor (0);
    document.setEditChannels (3);
    document.sendChangeMessage();
}

void CommandDispatcher::selectTheVisibleRange()
{
    auto positions = host.getTargetPositions();
    positions.selStart = positions.viewStart;
    positions.selEnd = positions.viewEnd;
    positions.cursor = positions.viewStart;
    host.setTargetPositions (positions);
    host.notifyViewChanged();
}

void CommandDispatcher::collapseSelection()
{
    auto positions = host.getTargetPositions();
    positions.selStart = positions.selEnd = positions.cursor;
    host.setTargetPositions (positions);

    if (host.getCurrentView() == EditorView::edit)
        host.getDocument().setEditChannels (3);

    host.notifyViewChanged();
}

void CommandDispatcher::zoomInAboutSelection()
{
    const auto p = host.getTargetPositions();
    const auto anchor = p.hasSelection() ? (p.selStart + p.selEnd) / 2 : p.cursor;
    host.zoomViewAbout (0.5, anchor);
}

void CommandDispatcher::undoOrRedo (bool undo)
{
    auto& target = host.getEditTarget();
    if (undo)
        target.undo();
    else
        target.redo();
    host.setStatus (undo ? "Undo" : "Redo");
}

void CommandDispatcher::deleteTheSelection()
{
    auto& document = host.getDocument();

    if (! document.isLoaded() || ! document.hasSelection())
        return;

    const auto length = document.getSelectionEnd() - document.getSelectionStart();
    const bool silence = document.getNumChannels() >= 2 && document.getEditChannels() != 3;
    bool done = false;
    juce::String error;

    host.applyEdit ([&] { done = document.deleteSelection (error); });

    if (done)
        host.setStatus ((silence ? "Silenced " : "Deleted ") + formatTime (length, document.getSampleRate()));
    else if (error.isNotEmpty())
        host.setStatus (error);
}

void CommandDispatcher::newFileOrSession (int id)
{
    // In the Multitrack View New and Close start a new session.
    if (host.getCurrentView() == EditorView::edit)
        editCommands.perform (id);
    else
        registry.run (CommandIds::newSession);
}

void CommandDispatcher::playOrStop()
{
    // Space also ends a recording.
    if (host.isPlaying() || host.isPaused() || host.isRecording())
        host.stopTransport();
    else
        host.play();
}

void CommandDispatcher::playAllOrPause()
{
    if (host.isPlaying())
    {
        host.togglePause();
        return;
    }

    const auto target = host.getTargetPositions();
    host.setReturnPosition (target.cursor);
    host.playRange (0, target.length, false);
}

void CommandDispatcher::toggleAutomaticUpdateChecks()
{
    host.setAutomaticUpdateChecks (! host.getAutomaticUpdateChecks());
    host.getCommandManager().commandStatusChanged();
}

void CommandDispatcher::punchAndRollOrStop()
{
    if (host.isRecording())
        host.stopTransport();
    else
        host.togglePunchAndRoll();
}

void CommandDispatcher::chooseTheme (int setting)
{
    writeThemeSetting (setting);        // a failed write only loses the choice for the next run
    host.applyThemeSetting (setting);
    host.refreshMenus();
}

//==============================================================================
void CommandDispatcher::jumpToUndoStep (int n)
{
    auto& document = host.getDocument();

    if (! document.isLoaded())
        return;

    host.applyEdit ([&] { moveToUndoStep (document, n); });
    host.setStatus (undoJumpStatus (document, n));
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
