/*
 * Keeps two tables of actions by id and looks in the registered commands first, then in the plain
 * items. Command rows stay once added, while their actions come and go. To learn whether a command
 * is available, a caller fills a CommandContext through the state sources and passes it to
 * state(), which applies the command's own rules and then the recording restriction.
 */
#include "editor/CommandRegistry.h"

#include "ui/CommandIds.h"

#include <algorithm>

void CommandRegistry::add (CommandRegistration registration)
{
    jassert (commands.find (registration.id) == commands.end());

    // The id is read before the registration is moved from. Only a successful insertion reaches
    // added, so a refused duplicate is not listed twice by all().
    const auto id = registration.id;
    if (commands.emplace (id, std::move (registration)).second)
        added.push_back (id);
}

void CommandRegistry::setAction (int id, Action action)
{
    auto found = commands.find (id);
    jassert (found != commands.end());

    if (found != commands.end())
        found->second.action = std::move (action);
}

void CommandRegistry::removeAction (int id)
{
    auto found = commands.find (id);

    if (found != commands.end())
        found->second.action = nullptr;
}

void CommandRegistry::setItem (int id, Action action)
{
    // Item and command ids have to stay apart: run and hasAction look among the commands first, so
    // an item sharing a command's id would never be reached.
    jassert (commands.find (id) == commands.end());
    items[id] = std::move (action);
}

void CommandRegistry::removeItems (int first, int last)
{
    // With items 10, 12 and 15, removing 10 to 12 leaves 15. first must not be above last, or the
    // two iterators could be out of order.
    items.erase (items.lower_bound (first), items.upper_bound (last));
}

const CommandRegistration* CommandRegistry::find (int id) const
{
    auto found = commands.find (id);
    return found != commands.end() ? &found->second : nullptr;
}

void CommandRegistry::appendAll (juce::Array<juce::CommandID>& ids) const
{
    for (auto* registration : all())
        ids.add (registration->id);
}

std::vector<const CommandRegistration*> CommandRegistry::all() const
{
    std::vector<const CommandRegistration*> list;
    const auto& order = registrationOrder();

    // With an order of 1, 2, 3 and commands added as 3, 9, 1, the list is 1, 3, 9.
    for (int id : order)
        if (const auto* registration = find (id))
            list.push_back (registration);

    // What is registered is listed, in the order or not: a command left out
    // of it still gets its keys, its menu item and its row in the key
    // editor, after those of the order, as it was added.
    for (int id : added)
        if (std::find (order.begin(), order.end(), id) == order.end())
            list.push_back (find (id));

    return list;
}

CommandState CommandRegistry::state (int id, const CommandContext& context) const
{
    CommandState state;
    const auto* registration = find (id);

    if (registration == nullptr)
    {
        state.enabled = false;
        return state;
    }

    if (registration->enabled)
        state.enabled = registration->enabled (id, context);

    if (registration->ticked)
        state.ticked = registration->ticked (id, context);

    // This comes after the rule and can only switch off: an allowed command whose rule says no
    // stays disabled, and a tick is kept.
    if (context.recording && ! recordingAllowedCommands (id))
        state.enabled = false;

    return state;
}

void CommandRegistry::fillInfo (int id, juce::ApplicationCommandInfo& info, const CommandContext& context) const
{
    if (const auto* registration = find (id))
    {
        info.setInfo (registration->name, registration->name, registration->category, 0);

        for (auto& k : registration->keys)
            info.addDefaultKeypress (k.getKeyCode(), k.getModifiers());
    }

    // Set after setInfo, which overwrites the flags these calls change. An id with no row comes
    // out inactive and unticked.
    const auto commandState = state (id, context);
    info.setActive (commandState.enabled);
    info.setTicked (commandState.ticked);
}

bool CommandRegistry::hasAction (int id) const
{
    if (const auto* registration = find (id))
        return registration->action != nullptr;

    auto item = items.find (id);
    return item != items.end() && item->second != nullptr;
}

// The enabled rule is not consulted here, so a disabled command still runs when asked for
// directly.
bool CommandRegistry::run (int id) const
{
    if (const auto* registration = find (id))
    {
        if (registration->action == nullptr)
            return false;

        // A copy: the action may replace or remove itself while it runs.
        const auto action = registration->action;
        action();
        return true;
    }

    auto item = items.find (id);

    if (item == items.end() || item->second == nullptr)
        return false;

    // Copied for the same reason: removeItems or setItem may destroy the stored action while it
    // runs.
    const auto action = item->second;
    action();
    return true;
}

void CommandRegistry::addStateSource (StateSource source)
{
    if (source != nullptr)
        stateSources.push_back (std::move (source));
}

void CommandRegistry::fillState (CommandContext& context) const
{
    // A later source can overwrite what an earlier one set. A source must not add or clear sources
    // from here, as that changes the vector being walked.
    for (auto& source : stateSources)
        source (context);
}

void CommandRegistry::clearActions()
{
    for (auto& entry : commands)
        entry.second.action = nullptr;

    items.clear();
    stateSources.clear();
}

//==============================================================================
const std::vector<int>& registrationOrder()
{
    static const std::vector<int> order = []
    {
        using namespace CommandIds;
        std::vector<int> ids { open, save, saveAs, saveSelectionAs, newSession, openSession, saveSession, saveSessionAs,
                               mixDown, mixDownSelection, audioDeviceSettings, exitApp, undo, redo, deleteSelection,
                               selectEntireWave, selectVisibleRange, deselect, editView, multitrackView, zoomIn, zoomOut,
                               zoomOutFull, zoomToSelection, insertAudioFile, insertIntoMultitrack, addTrack,
                               deleteSelectedTrack, splitAtCursor, deleteClip, crossfadeOverlaps, editVolumeEnvelopes,
                               editPanEnvelopes, play, playToEnd, playLooped, stop, record, monitorRecordLevel,
                               pluginManager, about, website, checkForUpdates, checkForUpdatesAutomatically, micCheck,
                               exportBetweenCues, batchProcess, punchAndRoll };

        // Both ends of the range are included, and all() passes over ids without a registration.
        // An id must appear in the order only once, since all() would list it again.
        for (int id = firstEffect; id <= lastEffect; ++id)
            ids.push_back (id);

        for (int id = firstEditView; id <= lastEditView; ++id)
            ids.push_back (id);

        return ids;
    }();

    return order;
}

bool recordingAllowedCommands (int id)
{
    // Stopping, the level monitor, looking around the waveform, and the
    // windows that change nothing: none of them touches the audio being recorded.
    using namespace CommandIds;
    static const std::vector<int> allowed {
        recordStop, record, stop, playStop, punchAndRoll, monitorRecordLevel,
        zoomIn, zoomOut, zoomOutFull, zoomToSelection, zoomToLeftEdge, zoomToRightEdge,
        zoomInVertically, zoomOutVertically,
        scrollToStart, scrollToEnd, scrollPageLeft, scrollPageRight, scrollLeft, scrollRight,
        keyboardShortcuts, showLogFolder, about, website };
    // An id missing from the list is refused while recording, so a new command stays blocked until
    // it is added above.
    return std::find (allowed.begin(), allowed.end(), id) != allowed.end();
}
