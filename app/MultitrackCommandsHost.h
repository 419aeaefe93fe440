#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct CommandContext;

/** The Multitrack View's commands and the Effects menu's plug-in entries,
    as the menus and the dispatch see them. Message thread only. */
class MultitrackCommandsHost
{
public:
    virtual ~MultitrackCommandsHost() = default;

    /** Fills the session's part of the context (clips, selection, tracks, undo, envelopes). */
    virtual void fillSessionState (CommandContext& context) const = 0;

    /** The Multitrack View's own commands, and its side of the shared file and edit commands. */
    virtual void performMultitrackCommand (int commandId) = 0;

    /** The known effect plug-ins: opening entry n of their menu as last
        built, and building it (item ids from CommandIds::pluginEffectBase). */
    virtual void openPluginEffect (int index) = 0;
    virtual juce::PopupMenu buildPluginsMenu() = 0;
};
