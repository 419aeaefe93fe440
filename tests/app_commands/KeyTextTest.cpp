// Keys as the menus and the Keyboard Shortcuts window write them, and the
// order in which that window lists the commands.
#include "tests/app/AppFixture.h"

#include "app/KeyText.h"
#include "app/KeysWindow.h"
#include "app/MainCommands.h"
#include "app/MenuModel.h"
#include "ui/CommandIds.h"

namespace
{
using juce::KeyPress;
using juce::ModifierKeys;

// Covers both forms of keyText: a single key, and a list of keys joined into one string. Ctrl is
// written first, then Shift or Alt, then the key, with a plus sign and no spaces between them.
TEST (KeyText, WritesModifiersAndKeyNamesAsMenusShowThem)
{
    struct Case { KeyPress key; const char* text; };
    // Several names differ from the framework's own getTextDescription, which would write "ctrl +
    // S", "spacebar" or "cursor right". A letter is given in lower case and comes out as a
    // capital, with or without modifiers.
    const Case cases[] = {
        { KeyPress ('s', ModifierKeys::ctrlModifier, 0), "Ctrl+S" },
        { KeyPress ('s', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 0), "Ctrl+Shift+S" },
        { KeyPress (KeyPress::rightKey, ModifierKeys::altModifier, 0), "Alt+Right" },
        { KeyPress ('='), "=" },
        { KeyPress ('s'), "S" },
        { KeyPress (KeyPress::F8Key), "F8" },
        { KeyPress (KeyPress::F12Key), "F12" },
        { KeyPress (KeyPress::spaceKey, ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 0), "Ctrl+Shift+Space" },
        { KeyPress (KeyPress::homeKey, ModifierKeys::ctrlModifier | ModifierKeys::altModifier, 0), "Ctrl+Alt+Home" },
        { KeyPress (KeyPress::pageDownKey, ModifierKeys::ctrlModifier, 0), "Ctrl+Page Down" },
        { KeyPress (KeyPress::backspaceKey, ModifierKeys::shiftModifier, 0), "Shift+Backspace" },
        { KeyPress (KeyPress::deleteKey), "Delete" },
        { KeyPress (KeyPress::escapeKey), "Esc" },
        { KeyPress ('8', ModifierKeys::altModifier, 0), "Alt+8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keyText (c.key), c.text);

    // The list form keeps the order of the array, so the first key mapped to a command is also the
    // first one shown.
    EXPECT_EQ (keyText (juce::Array<KeyPress> { KeyPress ('w', ModifierKeys::ctrlModifier, 0),
                                                KeyPress (KeyPress::F4Key, ModifierKeys::ctrlModifier, 0),
                                                KeyPress (KeyPress::backspaceKey, ModifierKeys::shiftModifier, 0) }),
               "Ctrl+W, Ctrl+F4, Shift+Backspace");
}

// Adds nothing to the fixture; it only gives the menu tests a suite name of their own.
class MenuKeysTest : public app_test::MainComponentTest {};

/** The shortcut text a menu shows for a command, searched in submenus too. */
juce::String shownKeys (const juce::PopupMenu& menu, int id)
{
    // The second argument makes the iterator enter submenus, which the zoom commands need because
    // they sit in View's Zoom submenu. The commandManager test skips a plain item that happens to
    // carry the same id.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id && it.getItem().commandManager != nullptr)
            return it.getItem().shortcutKeyDescription;
    // This differs from the empty text of a command without keys, so a missing item and a missing
    // key fail with different messages.
    return "(not in the menu)";
}

TEST_F (MenuKeysTest, MenusShowTheCurrentKeysInTheirOwnWords)
{
    MainComponent mc (true);
    auto& manager = mc.getCommands().getCommandManager();
    const MenuModel::PlainItems plain;

    struct Case { int menu; int id; const char* keys; };
    // The first number is the menu's place in the bar, counted from 0: 0 is File, 1 Edit, 2 View,
    // 7 Transport and 8 Options. Keys are listed in the order they are mapped, so swapping two
    // defaults for one command changes the expected text.
    const Case cases[] = {
        { 0, CommandIds::save, "Ctrl+S" },
        { 0, CommandIds::closeFile, "Ctrl+W, Ctrl+F4, Shift+Backspace" },
        { 1, CommandIds::undo, "Ctrl+Z, Alt+Backspace" },
        { 1, CommandIds::addCue, "F8" },
        { 2, CommandIds::zoomIn, "Alt+Right, =" },
        { 2, CommandIds::zoomOut, "Alt+Left, -" },
        { 7, CommandIds::playStop, "Space" },
        { 8, CommandIds::keyboardShortcuts, "Alt+K, F1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (shownKeys (MenuModel::buildMenu (c.menu, manager, plain), c.id), c.keys) << c.id;

    // A re-mapped key shows the next time the menu is built.
    manager.getKeyMappings()->addKeyPress (CommandIds::save, KeyPress (KeyPress::F9Key, ModifierKeys::altModifier, 0));
    // addKeyPress without an index appends, so the new key follows Ctrl+S instead of replacing it.
    EXPECT_EQ (shownKeys (MenuModel::buildMenu (0, manager, plain), CommandIds::save), "Ctrl+S, Alt+F9");
    // The right-click menu is built by another function but must write keys in the same way.
    EXPECT_EQ (shownKeys (MenuModel::buildEditViewMenu (manager), CommandIds::addCue), "F8");
}

TEST_F (MenuKeysTest, TheShortcutsWindowListsCommandsByMenu)
{
    MainComponent mc (true);
    auto& manager = mc.getCommands().getCommandManager();
    const auto ids = KeysWindow::idsByMenu (manager);

    // A command can stand in two menus, as Insert into Multitrack does in Edit and Multitrack, so
    // a walk that kept repeats would return too many ids. The assertion also stops the test before
    // the fixed positions below are read from a list of the wrong length.
    ASSERT_EQ (ids.size(), manager.getNumCommands()) << "every command once";
    // File menu first: New, Open..., Close, then Save.
    EXPECT_EQ (ids[0], 501);
    // The ids run 501, 1, 502, 19, which shows that the list follows the menu and not the numbers.
    EXPECT_EQ (ids[1], 1);
    EXPECT_EQ (ids[2], 502);
    EXPECT_EQ (ids[3], 19);
    EXPECT_LT (ids.indexOf (3), ids.indexOf (16)) << "File's Exit before Edit's Undo";
    EXPECT_LT (ids.indexOf (560), ids.indexOf (527)) << "Transport before Options";

    // The window's categories come in menu order too.
    KeysWindow window (*manager.getKeyMappings());
    // The window's editor component has a command manager that is reached through it. The key is
    // added to that one further down, while the result is read from the main component's manager.
    auto& shown = dynamic_cast<juce::KeyMappingEditorComponent*> (window.getContentComponent())->getCommandManager();
    // The framework collects categories in the order it first meets them among the registered
    // commands, so this order depends on how the window's commands were registered.
    const auto categories = shown.getCommandCategories();
    ASSERT_GE (categories.size(), 3);
    EXPECT_EQ (categories[0], "File");
    EXPECT_EQ (categories[1], "Edit");
    EXPECT_EQ (categories[2], "View");

    // A key changed in the window reaches the editor's own mappings.
    shown.getKeyMappings()->addKeyPress (CommandIds::tempAudioFolder, KeyPress ('t', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 0));
    // A mapping set announces its changes with an asynchronous message, so the key can be missing
    // from the main manager until messages have been handled.
    ASSERT_TRUE (wavelot::test::pumpUntil ([&]
    {
        return manager.getKeyMappings()->containsMapping (CommandIds::tempAudioFolder, KeyPress ('t', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 0));
    }, 2000));
}

TEST_F (MenuKeysTest, TheShortcutsHintGoesWhenTheWindowCloses)
{
    MainComponent mc (true);
    auto& commands = mc.getCommands();
    // The false asks for a direct call instead of a posted one, so the window already exists on
    // the next line.
    commands.getCommandManager().invokeDirectly (CommandIds::keyboardShortcuts, false);
    ASSERT_NE (commands.getWindows().getKeysWindow(), nullptr);
    EXPECT_EQ (mc.getTransportPanel().getStatus(), KeysWindow::statusText);

    commands.getWindows().getKeysWindow()->closeButtonPressed();
    // The window goes in a later message, not inside closeButtonPressed. The pointer is fetched
    // anew on each poll, because one kept from before would dangle once the window is gone.
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return commands.getWindows().getKeysWindow() == nullptr; }));
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "");

    // A newer status text is not the window's to clear.
    commands.getCommandManager().invokeDirectly (CommandIds::keyboardShortcuts, false);
    // This replaces the window's hint while the window is still open. On closing, the status may
    // be cleared only if it still holds the window's own text.
    mc.getTransportPanel().setStatus ("Saved call.wav");
    commands.getWindows().getKeysWindow()->closeButtonPressed();
    ASSERT_TRUE (wavelot::test::pumpUntil ([&] { return commands.getWindows().getKeysWindow() == nullptr; }));
    EXPECT_EQ (mc.getTransportPanel().getStatus(), "Saved call.wav");
}
} // namespace
