#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A key press as menus and the key editor show it: modifiers first, joined
    with "+", in the order Ctrl, Alt, Shift, then the key's own name with a
    capital letter: "Ctrl+S", "Alt+Right", "Ctrl+Shift+Space", "F8", "=". */
juce::String keyText (const juce::KeyPress& key);

/** Several key presses, joined with ", ": "Ctrl+W, Ctrl+F4, Shift+Backspace". */
juce::String keyText (const juce::Array<juce::KeyPress>& keys);

/** Sets the shortcut text of every command item in the menu and its
    submenus from the command manager's current key mappings, in keyText's
    form (the framework would write its own raw key names otherwise). */
void applyKeyTexts (juce::PopupMenu& menu);
