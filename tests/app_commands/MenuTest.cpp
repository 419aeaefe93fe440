// The menus, walked item by item, and the state they take from the commands.
#include "AppTestHost.h"

#include "playback/PlaybackController.h"
#include "recording/RecordInputs.h"
#include "ui/Theme.h"
#include "ui/CommandIds.h"

using namespace app_test;

namespace
{
/** A menu in one line: command ids, "|" for separators, "Name(...)" for
    submenus, id'text' for plain items. */
juce::String describe (const juce::PopupMenu& menu, const juce::ApplicationCommandManager& manager)
{
    juce::StringArray parts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            parts.add ("|");
        else if (item.subMenu != nullptr)
            parts.add (item.text + "(" + describe (*item.subMenu, manager) + ")");
        else if (manager.getCommandForID (item.itemID) != nullptr)
            parts.add (juce::String (item.itemID));
        else
            parts.add (juce::String (item.itemID) + "'" + item.text + "'");
    }

    return parts.joinIntoString (" ");
}

const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();

    return nullptr;
}

const juce::PopupMenu::Item* findSubMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == name)
            return &it.getItem();

    return nullptr;
}
} // namespace

TEST (Menus, EveryMenuHoldsItsItemsInOrder)
{
    AppTestHost host;
    const juce::StringArray expected {
        "501 1 502 | 19 20 21 49 | 50 | 24 25 26 27 | 34 35 | 3",
        "16 17 519 520 | 503 504 572 505 506 507 | 18 508 | 4 5 6 | Edit Channel(521 522 523) "
            "Clipboard(509 510 511 512 513 514) Zero Crossings(528 529 530 531 532 533) | 515 524 | 29",
        "22 23 526 576 | 516 577 | Zoom(7 8 9 10 556 557 558 559) | 525 | "
            "Theme(41'Match System' 42'Light' 43'Dark')",
        "578 | 200 201 214 202 203 | 216 208 209 210 211 | 219 218 212 213 215 | 217 | 204 205 206 207 | "
            "-1'Plugins (none found - open the Plugin Manager)' 40",
        "573 574 575",
        "569",
        "28 29 | 30 31 | 32 33 38 563 564 565 566 | 36 37 567 568 | 34 35",
        "560 11 13 561 14 12 | 562 51 48 | 538 539 517 518",
        "45 48 Edit View Record Input(300'Input 1' 301'Input 2' 302'Inputs 1 + 2') | 2 570 527",
        "527 571 | 46 47 | 15 44",
    };

    EXPECT_EQ (host.dispatcher.getMenuBarNames(),
               juce::StringArray ({ "File", "Edit", "View", "Effects", "Generate", "Analyze", "Multitrack",
                                    "Transport", "Options", "Help" }));

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (describe (host.dispatcher.getMenuForIndex (i), host.manager), expected[i])
            << host.dispatcher.getMenuBarNames()[i];

    EXPECT_EQ (describe (host.dispatcher.getMenuForIndex (10), host.manager), "");
    EXPECT_EQ (describe (host.dispatcher.makeEditViewMenu(), host.manager),
               "4 6 5 | 21 | 29 | 212 | Set Current Clipboard(509 510 511 512 513 514) 503 504 572 505 506 18 | "
               "508 204 | 515 524");
}

TEST (Menus, CommandItemsShowTheCommandsStateWhenBuilt)
{
    AppTestHost host;
    auto edit = host.dispatcher.getMenuForIndex (1);
    EXPECT_EQ (findItem (edit, CommandIds::cut)->text, "Cut");
    EXPECT_FALSE (findItem (edit, CommandIds::cut)->isEnabled) << "no file";
    EXPECT_TRUE (findItem (edit, CommandIds::clipboard1)->isTicked);

    loadAudio (host.document, 2, 1000);
    host.document.setSelectionStart (10);
    host.document.setSelectionEnd (20);
    host.document.setEditChannels (2);
    edit = host.dispatcher.getMenuForIndex (1);
    EXPECT_TRUE (findItem (edit, CommandIds::cut)->isEnabled);
    EXPECT_TRUE (findItem (edit, CommandIds::editRightChannel)->isTicked);
    EXPECT_FALSE (findItem (edit, CommandIds::editBothChannels)->isTicked);

    host.recording = true;
    auto file = host.dispatcher.getMenuForIndex (0);
    EXPECT_FALSE (findItem (file, CommandIds::save)->isEnabled) << "Save is greyed out while recording";
    const auto context = host.dispatcher.makeEditViewMenu();
    EXPECT_FALSE (findItem (context, CommandIds::cut)->isEnabled) << "the context menu greys out the same way";
}

TEST (Menus, ThemeItemsTickTheChoiceAndWriteThemeTxt)
{
    AppTestHost host;
    host.dispatcher.menuItemSelected (CommandIds::themeDark);

    EXPECT_EQ (themeSettingFile().loadFileAsString(), "2");
    EXPECT_EQ (host.calls, juce::StringArray ("theme 2"));

    const auto view = host.dispatcher.getMenuForIndex (2);
    EXPECT_FALSE (findItem (view, CommandIds::themeMatchSystem)->isTicked);
    EXPECT_FALSE (findItem (view, CommandIds::themeLight)->isTicked);
    EXPECT_TRUE (findItem (view, CommandIds::themeDark)->isTicked);

    host.dispatcher.menuItemSelected (CommandIds::themeLight);
    EXPECT_EQ (themeSettingFile().loadFileAsString(), "1");
    EXPECT_EQ (readThemeSetting(), 1);
}

TEST (Menus, RecordInputsArePlainItemsTickedByThePairInUse)
{
    AppTestHost host;
    auto options = host.dispatcher.getMenuForIndex (8);
    EXPECT_TRUE (findItem (options, 302)->isTicked);
    EXPECT_FALSE (findItem (options, 300)->isTicked);

    host.recording = true;      // plain items carry no recording test
    host.dispatcher.menuItemSelected (301);
    EXPECT_EQ (host.inputPair, (InputPair { 1, 1 }));
    EXPECT_EQ (host.status, "Edit View records from Input 2");

    options = host.dispatcher.getMenuForIndex (8);
    EXPECT_TRUE (findItem (options, 301)->isTicked);

    host.dispatcher.menuItemSelected (303);
    EXPECT_EQ (host.inputPair, (InputPair { 1, 1 })) << "beyond the choices: nothing";
}

TEST (Menus, PluginEffectsAreReachedByTheirIndex)
{
    AppTestHost host;
    host.dispatcher.menuItemSelected (1001);
    host.dispatcher.menuItemSelected (1002);
    EXPECT_EQ (host.calls, juce::StringArray ("plugin 1"));

    host.dispatcher.menuItemSelected (CommandIds::copy);
    EXPECT_EQ (host.calls.size(), 1) << "a command item runs through the manager, not here";
}

namespace
{
struct HostWithPlugins : public AppTestHost
{
    juce::PopupMenu buildPluginsMenu() override
    {
        juce::PopupMenu menu;
        menu.addItem (1000, "Reverb");
        return menu;
    }
};
} // namespace

TEST (Menus, KnownPluginsGetASubmenuEnabledInTheEditViewWithAudio)
{
    HostWithPlugins host;
    auto effects = host.dispatcher.getMenuForIndex (3);
    ASSERT_NE (findSubMenu (effects, "Plugins"), nullptr);
    EXPECT_FALSE (findSubMenu (effects, "Plugins")->isEnabled) << "no file";

    loadAudio (host.document, 1, 100);
    effects = host.dispatcher.getMenuForIndex (3);
    EXPECT_TRUE (findSubMenu (effects, "Plugins")->isEnabled);
}

TEST (Menus, AMenuPathAMessageNamesLeadsToItsItem)
{
    // Each message sends the user to "Menu > Item": that menu holds an item
    // of that name.
    AppTestHost host;
    const struct { const char* message; const char* path; } cases[] = {
        { noAudioInputText, "Options > Audio Device Settings" },
        { PlaybackController::noOutputText, "Options > Audio Device Settings" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        const juce::String path (c.path);
        EXPECT_TRUE (juce::String (c.message).contains (path));

        const auto menuName = path.upToFirstOccurrenceOf (" > ", false, false);
        const auto itemName = path.fromFirstOccurrenceOf (" > ", false, false);
        const int index = host.dispatcher.getMenuBarNames().indexOf (menuName);
        ASSERT_GE (index, 0) << "no menu " << menuName;

        bool found = false;
        const auto menu = host.dispatcher.getMenuForIndex (index);
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            found = found || it.getItem().text.upToLastOccurrenceOf ("...", false, false) == itemName;
        EXPECT_TRUE (found) << menuName << " has no item " << itemName;
    }
}
