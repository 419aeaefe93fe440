#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

/** The functions that run commands, each added by the feature that owns the
    command when it is made and taken away when it goes. Command dispatch
    runs a command's function from here when one is added; the commands of
    no feature of their own keep their place in the dispatcher.
    Message thread only.
*/
class CommandActions
{
public:
    using Action = std::function<void()>;

    /** Makes the action the one that runs the command (replacing an earlier one). */
    void add (int commandId, Action action);

    /** Takes the command's action away; the command then runs as if none was added. */
    void remove (int commandId);

    /** Runs the command's action: false when none is added. */
    bool run (int commandId) const;

    bool contains (int commandId) const;

private:
    std::map<int, Action> actions;
};
