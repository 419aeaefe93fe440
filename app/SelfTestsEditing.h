#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SelfTestTarget;

/** The self-test checks of the key map, editing through commands, the
    clipboards, cues, the right-click menu and open files. Each prints one
    check line and counts its failures. Commands run through the main
    component's command manager, synchronously, as a key or a menu would
    run them. */
namespace SelfTestsEditing
{
/** One key of the default key set and the command it must reach. */
struct KeyRow
{
    juce::KeyPress key;
    int id;
    const char* label;
};

/** The default keys the self test checks, with a label for each. */
std::vector<KeyRow> keyMap();

/** Every key of the self-test key map reaches its command. Runs before a file is open. */
void checkKeyMap (const SelfTestTarget& mc, int& failures);

/** Copy, cut, paste, mix paste, trim, undo, cues, selection moves, channels
    and vertical zoom on the open test file (which should be 5 s or longer). */
void checkEditing (const SelfTestTarget& mc, int& failures);

/** The right-click menu's items and greying, Copy to New, switching files and Close. */
void checkContextMenuAndOpenFiles (const SelfTestTarget& mc, int& failures);
} // namespace SelfTestsEditing
