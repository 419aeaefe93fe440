#include "app/CommandActions.h"

void CommandActions::add (int commandId, Action action)
{
    jassert (action != nullptr);
    actions[commandId] = std::move (action);
}

void CommandActions::remove (int commandId)
{
    actions.erase (commandId);
}

bool CommandActions::run (int commandId) const
{
    const auto found = actions.find (commandId);
    if (found == actions.end())
        return false;

    // A copy: the action may remove itself (a feature that closes) while it runs.
    const auto action = found->second;
    action();
    return true;
}

bool CommandActions::contains (int commandId) const
{
    return actions.find (commandId) != actions.end();
}
