/*
 * Turns key presses into the text that menus and the key editor show. One overload of keyText
 * writes the modifiers and gets the key's own name from keyName, another joins several presses
 * through the first, and applyKeyTexts writes the joined text into the command items of a finished
 * menu. Nothing is kept between calls.
 */
#include "app/KeyText.h"

namespace
{
juce::String keyName (int code)
{
    using K = juce::KeyPress;
    struct Named { int code; const char* name; };
    static const Named names[] = {
        { K::spaceKey, "Space" }, { K::returnKey, "Enter" }, { K::escapeKey, "Esc" },
        { K::backspaceKey, "Backspace" }, { K::deleteKey, "Delete" }, { K::insertKey, "Insert" },
        { K::tabKey, "Tab" }, { K::leftKey, "Left" }, { K::rightKey, "Right" }, { K::upKey, "Up" },
        { K::downKey, "Down" }, { K::homeKey, "Home" }, { K::endKey, "End" },
        { K::pageUpKey, "Page Up" }, { K::pageDownKey, "Page Down" }, { K::playKey, "Play" },
        { K::stopKey, "Stop" }, { K::fastForwardKey, "Fast Forward" }, { K::rewindKey, "Rewind" },
    };

    for (const auto& n : names)
        if (n.code == code)
            return n.name;

    // The number is the distance from F1Key plus one, so F1Key + 7 gives "F8" and the last code
    // accepted gives "F35".
    if (code >= K::F1Key && code <= K::F1Key + 34)
        return "F" + juce::String (code - K::F1Key + 1);

    if (code >= K::numberPad0 && code <= K::numberPad9)
        return "Num " + juce::String (code - K::numberPad0);

    // Printable ASCII without the space, which the table has named already: 's' becomes "S", while
    // '=' has no capital and stays.
    if (code > 32 && code < 127)
        return juce::String::charToString ((juce::juce_wchar) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code));

    // Built from the code alone, without modifiers, because keyText has already written those.
    return juce::KeyPress (code).getTextDescription();
}
} // namespace

juce::String keyText (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    juce::String text;
    if (mods.isCtrlDown())    text << "Ctrl+";
    if (mods.isAltDown())     text << "Alt+";
    if (mods.isShiftDown())   text << "Shift+";
    return text + keyName (key.getKeyCode());
}

juce::String keyText (const juce::Array<juce::KeyPress>& keys)
{
    juce::StringArray parts;
    for (const auto& key : keys)
        parts.add (keyText (key));
    return parts.joinIntoString (", ");
}

void applyKeyTexts (juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        // A reference, so that the text lands in the menu's own item and not in a copy.
        auto& item = it.getItem();
        if (item.commandManager != nullptr && item.itemID != 0)
            item.shortcutKeyDescription = keyText (item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand (item.itemID));
    }
}
