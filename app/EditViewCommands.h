#pragma once

#include "editor/CommandRegistry.h"

class EditCommands;

/** Registers the Edit View's own commands (clipboards, cues, channels, zero
    crossings, cursor, selection, scroll and zoom moves, vertical zoom, the
    spectral view and the windows), each with its name, category, default
    keys and state rule, run by the given Edit View commands (none for null). */
void registerEditViewCommands (CommandRegistry& registry, EditCommands* commands);
