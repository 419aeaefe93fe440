// The menus, walked item by item, and the state they take from the commands.
#include "AppTestHost.h"

#include "playback/PlaybackController.h"
#include "recording/RecordInputs.h"
#include "ui/Theme.h"
#include "ui/CommandIds.h"

using namespace app_test;

namespace
{
/** A plain item's id by the name it is made from: the theme choices, the
    record inputs and the effect plug-ins as their base plus n; any other
    (the greyed stand-in's -1) as its number. */
juce::String plainItemName (int id)
{
    using namespace CommandIds;

    // The three theme ids are single values and are matched first; what is left is sorted by range
    // below.
    switch (id)
    {
        case themeMatchSystem:  return "themeMatchSystem";
        case themeLight:        return "themeLight";
        case themeDark:         return "themeDark";
        default:                break;
    }

    // The plug-in ids have no upper limit here, so every id from this base upwards is taken as a
    // plug-in. The base plus 1 becomes "pluginEffectBase+1".
    if (id >= pluginEffectBase)
        return "pluginEffectBase+" + juce::String (id - pluginEffectBase);

    // The record inputs need an upper bound because other ids follow them, starting at
    // firstEditView.
    if (id >= recordInputBase && id < firstEditView)
        return "recordInputBase+" + juce::String (id - recordInputBase);

    return juce::String (id);
}

/** A menu in one line, items between commas: command names (unique over
    all commands), "|" for separators, "Name(...)" for submenus, name'text'
    for plain items (plainItemName). */
juce::String describe (const juce::PopupMenu& menu, const juce::ApplicationCommandManager& manager)
{
    juce::StringArray parts;

    // Walks one level only. Submenus are described by the recursive call below, so their items end
    // up inside the brackets and not beside them.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // The order of the tests matters: separators and submenus are recognised before the id is
        // looked at. A command is written by its registered name and not by the item's own text,
        // so the result shows which command an item runs.
        if (item.isSeparator)
            parts.add ("|");
        else if (item.subMenu != nullptr)
            parts.add (item.text + "(" + describe (*item.subMenu, manager) + ")");
        else if (manager.getCommandForID (item.itemID) != nullptr)
            parts.add (manager.getNameOfCommand (item.itemID));
        else
            parts.add (plainItemName (item.itemID) + "'" + item.text + "'");
    }

    return parts.joinIntoString (", ");
}

// Searches submenus too and returns the first match, or null when no item has the id. The pointer
// leads into the menu itself, so the caller must keep that menu in a variable while using the
// result.
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();

    return nullptr;
}

// Matches by text, since a submenu has no command id to look for, and searches the top level only.
// As with findItem, the result lives no longer than the menu.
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
    // One string per menu, in the order of the bar. Neighbouring literals are joined by the
    // compiler, so only a comma after a closing quote starts the next menu. Losing one would merge
    // two menus and shift all those after them.
    const juce::StringArray expected {
        "New, Open..., Close, |, Save, Save As..., Save Selection As..., Export Between Cues..., |, "
            "Batch Process..., |, New Session, Open Session..., Save Session, Save Session As..., |, "
            "Mix Down to New File, Mix Down Selection to New File, |, Exit",
        "Undo, Redo, Repeat Last Command..., Repeat Last Command, |, Cut, Copy, Copy to New, Paste, "
            "Mix Paste..., Paste to New, |, Delete Selection, Trim, |, Select Entire Wave, "
            "Select Visible Range, Deselect, |, Edit Channel(Edit Both Channels, Edit Left Channel, "
            "Edit Right Channel), Clipboard(Clipboard 1, Clipboard 2, Clipboard 3, Clipboard 4, "
            "Clipboard 5, Clipboard 6), Zero Crossings(Zero Crossings: Adjust In, "
            "Zero Crossings: Adjust Out, Zero Crossings: Left Side Left, Zero Crossings: Left Side Right, "
            "Zero Crossings: Right Side Left, Zero Crossings: Right Side Right), |, Add Cue, "
            "Convert Sample Type..., |, Insert into Multitrack",
        "Edit View, Multitrack View, Toggle Edit / Multitrack View, Spectral View, |, Cue List, "
            "Undo History, |, Zoom(Zoom In, Zoom Out, Zoom Out Full, Zoom to Selection, "
            "Zoom to Left Edge of Selection, Zoom to Right Edge of Selection, Zoom In Vertically, "
            "Zoom Out Vertically), |, Properties..., |, Theme(themeMatchSystem'Match System', "
            "themeLight'Light', themeDark'Dark')",
        "Auto Edit Call..., |, Amplify..., Normalize..., Normalize to Loudness (LUFS)..., Fade In..., "
            "Fade Out..., |, Graphic Equalizer..., High-Pass Filter..., Low-Pass Filter..., "
            "Hard Limiter..., Dynamics Processing..., |, Clean Up Speech..., DeClip, "
            "Capture Noise Profile, Noise Reduction..., Delete Silence..., |, Stretch (Time / Pitch)..., "
            "|, Silence, Invert, Reverse, Remove DC Offset, |, "
            "-1'Plugins (none found - open the Plugin Manager)', Plugin Manager...",
        "Silence..., Tones..., Noise...",
        "Loudness Statistics...",
        "Insert Audio File..., Insert into Multitrack, |, Add Track, Delete Selected Track, |, "
            "Split at Cursor, Delete Clip, Crossfade Overlapping Clips, Nudge Clip Left, Nudge Clip Right, "
            "Select Previous Clip in Track, Select Next Clip in Track, |, Edit Volume Envelopes, "
            "Edit Pan Envelopes, Clear Volume Envelope Points, Clear Pan Envelope Points, |, "
            "Mix Down to New File, Mix Down Selection to New File",
        "Play / Stop, Play, Play to End, Play All, Play Looped, Stop, |, Record / Stop Recording, "
            "Punch and Roll, Mic Check..., |, Go to Start, Go to End, Go to Previous Cue, Go to Next Cue",
        "Monitor Record Level, Mic Check..., Edit View Record Input(recordInputBase+0'Input 1', "
            "recordInputBase+1'Input 2', recordInputBase+2'Inputs 1 + 2'), |, Audio Device Settings..., Temp Audio Folder..., Keyboard Shortcuts...",
        "Keyboard Shortcuts..., Show Log Folder, |, Check for Updates..., "
            "Check for Updates Automatically, |, About Wavelot, Orvanel Website",
    };

    EXPECT_EQ (host.dispatcher.getMenuBarNames(),
               juce::StringArray ({ "File", "Edit", "View", "Effects", "Generate", "Analyze", "Multitrack",
                                    "Transport", "Options", "Help" }));

    // The names were compared above, so index i means the same menu in the bar and in the expected
    // list.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (describe (host.dispatcher.getMenuForIndex (i), host.manager), expected[i])
            << host.dispatcher.getMenuBarNames()[i];

    // Ten menus have the indexes 0 to 9; an index past the end must give an empty menu.
    EXPECT_EQ (describe (host.dispatcher.getMenuForIndex (10), host.manager), "");
    // The context menu is made from the same commands, but with its own order and its own submenu
    // title, Set Current Clipboard in place of Clipboard.
    EXPECT_EQ (describe (host.dispatcher.makeEditViewMenu(), host.manager),
               "Select Entire Wave, Deselect, Select Visible Range, |, Save Selection As..., |, "
               "Insert into Multitrack, |, Capture Noise Profile, |, Set Current Clipboard(Clipboard 1, "
               "Clipboard 2, Clipboard 3, Clipboard 4, Clipboard 5, Clipboard 6), Cut, Copy, Copy to New, "
               "Paste, Mix Paste..., Delete Selection, |, Trim, Silence, |, Add Cue, Convert Sample Type...");
}

TEST (Menus, CommandItemsShowTheCommandsStateWhenBuilt)
{
    AppTestHost host;
    // A built menu is a snapshot: enabling and ticks are fixed when it is made. That is why the
    // test asks for the Edit menu again after changing the document.
    auto edit = host.dispatcher.getMenuForIndex (1);
    EXPECT_EQ (findItem (edit, CommandIds::cut)->text, "Cut");
    EXPECT_FALSE (findItem (edit, CommandIds::cut)->isEnabled) << "no file";
    EXPECT_TRUE (findItem (edit, CommandIds::clipboard1)->isTicked);

    // Cut needs a loaded file and a selection; samples 10 to 20 provide one.
    loadAudio (host.document, 2, 1000);
    host.document.setSelectionStart (10);
    host.document.setSelectionEnd (20);
    // The value 2 stands for the right channel, as the ticks below show, and the tick on both
    // channels has to go.
    host.document.setEditChannels (2);
    edit = host.dispatcher.getMenuForIndex (1);
    EXPECT_TRUE (findItem (edit, CommandIds::cut)->isEnabled);
    EXPECT_TRUE (findItem (edit, CommandIds::editRightChannel)->isTicked);
    EXPECT_FALSE (findItem (edit, CommandIds::editBothChannels)->isTicked);

    // File and selection are unchanged from here on, so recording alone accounts for Cut becoming
    // disabled in the context menu.
    host.recording = true;
    auto file = host.dispatcher.getMenuForIndex (0);
    EXPECT_FALSE (findItem (file, CommandIds::save)->isEnabled) << "Save is greyed out while recording";
    const auto context = host.dispatcher.makeEditViewMenu();
    EXPECT_FALSE (findItem (context, CommandIds::cut)->isEnabled) << "the context menu greys out the same way";
}

TEST (Menus, ThemeItemsTickTheChoiceAndWriteThemeTxt)
{
    AppTestHost host;
    // Selecting the item does two things: it stores the choice as a bare number in the theme file,
    // and it tells the host, which records "theme 2".
    host.dispatcher.menuItemSelected (CommandIds::themeDark);

    EXPECT_EQ (themeSettingFile().loadFileAsString(), "2");
    EXPECT_EQ (host.calls, juce::StringArray ("theme 2"));

    // Ticks come from the stored choice at build time, and the three items exclude each other, so
    // all of them are checked.
    const auto view = host.dispatcher.getMenuForIndex (2);
    EXPECT_FALSE (findItem (view, CommandIds::themeMatchSystem)->isTicked);
    EXPECT_FALSE (findItem (view, CommandIds::themeLight)->isTicked);
    EXPECT_TRUE (findItem (view, CommandIds::themeDark)->isTicked);

    host.dispatcher.menuItemSelected (CommandIds::themeLight);
    EXPECT_EQ (themeSettingFile().loadFileAsString(), "1");
    // The reader must turn the written text "1" back into the same number.
    EXPECT_EQ (readThemeSetting(), 1);
}

TEST (Menus, RecordInputsArePlainItemsTickedByThePairInUse)
{
    AppTestHost host;
    auto options = host.dispatcher.getMenuForIndex (8);
    // The third choice, Inputs 1 + 2, is the one in use on a new host.
    EXPECT_TRUE (findItem (options, CommandIds::recordInputBase + 2)->isTicked);
    EXPECT_FALSE (findItem (options, CommandIds::recordInputBase + 0)->isTicked);

    host.recording = true;      // plain items carry no recording test
    host.dispatcher.menuItemSelected (CommandIds::recordInputBase + 1);
    // Inputs are counted from 0 in the pair but from 1 in the text: Input 2 is index 1. A single
    // input fills both halves of the pair with the same index.
    EXPECT_EQ (host.inputPair, (InputPair { 1, 1 }));
    EXPECT_EQ (host.status, "Edit View records from Input 2");

    options = host.dispatcher.getMenuForIndex (8);
    EXPECT_TRUE (findItem (options, CommandIds::recordInputBase + 1)->isTicked);

    // Three choices use the offsets 0 to 2, so 3 is the first id without one. The pair must stay
    // as the previous selection left it.
    host.dispatcher.menuItemSelected (CommandIds::recordInputBase + 3);
    EXPECT_EQ (host.inputPair, (InputPair { 1, 1 })) << "beyond the choices: nothing";
}

namespace
{
// Replaces the host's plug-in menu with two fixed entries, so that the tests need no installed
// plug-ins.
struct HostWithPlugins : public AppTestHost
{
    juce::PopupMenu buildPluginsMenu() override
    {
        juce::PopupMenu maker, menu;
        // Entries are numbered upwards from the base: Reverb is index 0 and Delay index 1. The ids
        // stay the same inside the nested Maker submenu.
        maker.addItem (CommandIds::pluginEffectBase, "Reverb");
        maker.addItem (CommandIds::pluginEffectBase + 1, "Delay");
        menu.addSubMenu ("Maker", maker);
        return menu;
    }
};
} // namespace

TEST (Menus, PluginEffectsAreReachedByTheirIndex)
{
    HostWithPlugins host;
    // No menu has been built yet, so the dispatcher knows of no entries and the selection must do
    // nothing.
    host.dispatcher.menuItemSelected (CommandIds::pluginEffectBase + 1);
    EXPECT_TRUE (host.calls.isEmpty()) << "an entry is reached once its menu is built";

    // Built only for its side effect, which makes the two entries known; the returned menu is not
    // needed.
    host.dispatcher.getMenuForIndex (3);
    host.dispatcher.menuItemSelected (CommandIds::pluginEffectBase + 1);
    // Index 2 is one past the last entry, so only the selection of index 1 may appear in the
    // recorded calls.
    host.dispatcher.menuItemSelected (CommandIds::pluginEffectBase + 2);
    EXPECT_EQ (host.calls, juce::StringArray ("plugin 1"));

    // The framework reports command items here too, after the command manager has already been
    // asked to run them. Acting on the id again would run the command twice.
    host.dispatcher.menuItemSelected (CommandIds::copy);
    EXPECT_EQ (host.calls.size(), 1) << "a command item runs through the manager, not here";
}

TEST (Menus, KnownPluginsGetASubmenuEnabledInTheEditViewWithAudio)
{
    HostWithPlugins host;
    auto effects = host.dispatcher.getMenuForIndex (3);
    // An assertion, because the next line dereferences the result. With no plug-ins, the Effects
    // menu holds a single greyed item with id -1 in place of this submenu.
    ASSERT_NE (findSubMenu (effects, "Plugins"), nullptr);
    EXPECT_FALSE (findSubMenu (effects, "Plugins")->isEnabled) << "no file";

    loadAudio (host.document, 1, 100);
    // The menu is built again because the earlier one keeps the disabled state it was made with.
    effects = host.dispatcher.getMenuForIndex (3);
    EXPECT_TRUE (findSubMenu (effects, "Plugins")->isEnabled);
}

TEST (Menus, AMenuPathAMessageNamesLeadsToItsItem)
{
    // Each message sends the user to "Menu > Item": that menu holds an item
    // of that name.
    AppTestHost host;
    // The messages are the program's own constants, so changing their wording or renaming the menu
    // item makes this test fail. A new message that names a menu path belongs in this table.
    const struct { const char* message; const char* path; } cases[] = {
        { noAudioInputText, "Options > Audio Device Settings" },
        { PlaybackController::noOutputText, "Options > Audio Device Settings" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        const juce::String path (c.path);
        EXPECT_TRUE (juce::String (c.message).contains (path));

        // Splits the path at its first arrow: "Options > Audio Device Settings" gives the menu
        // "Options" and the item "Audio Device Settings".
        const auto menuName = path.upToFirstOccurrenceOf (" > ", false, false);
        const auto itemName = path.fromFirstOccurrenceOf (" > ", false, false);
        const int index = host.dispatcher.getMenuBarNames().indexOf (menuName);
        // indexOf gives -1 for an unknown name, which must not go on to be used as a menu index.
        ASSERT_GE (index, 0) << "no menu " << menuName;

        bool found = false;
        const auto menu = host.dispatcher.getMenuForIndex (index);
        // Messages leave out the dots that mark an item opening a window, so they are cut off
        // before comparing: "Audio Device Settings..." becomes "Audio Device Settings". A text
        // without dots is compared whole. Submenus are searched too, so the item may sit deeper
        // than the path says.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            found = found || it.getItem().text.upToLastOccurrenceOf ("...", false, false) == itemName;
        EXPECT_TRUE (found) << menuName << " has no item " << itemName;
    }
}
