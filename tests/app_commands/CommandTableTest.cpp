// The command table: its ids, names, keys and enabling rules, and the keys
// as the keyboard reaches them through the command manager.
#include "AppTestHost.h"
#include "app/AutoEditController.h"
#include "app/BatchCommands.h"
#include "app/EffectsController.h"
#include "app/ExchangeController.h"
#include "app/FilesController.h"
#include "app/MenuModel.h"
#include "app/MicCheckController.h"
#include "app/MultitrackController.h"
#include "app/PluginsController.h"
#include "app/SessionController.h"
#include "app/SelfTestsEditing.h"
#include "ui/CommandIds.h"

#include <algorithm>
#include <map>
#include <set>

using namespace app_test;

namespace
{
/** Every command as registered with no controller: rows and rules, no actions. */
const CommandRegistry& table()
{
    // Built on the first call and kept until the program ends, so the pointers handed out by all()
    // and find() stay valid across tests. It is shared by all tests in this file, hence the const
    // reference.
    static const CommandRegistry registry = []
    {
        CommandRegistry r;
        registerAllCommands (r, {});
        return r;
    }();
    return registry;
}

std::vector<const CommandRegistration*> commandTable()      { return table().all(); }
// Gives nullptr for an id that is not in the table. Several tests below rely on that to show that
// an id is not a command.
const CommandRegistration* findCommand (int id)             { return table().find (id); }
CommandState commandState (int id, const CommandContext& c) { return table().state (id, c); }
CommandState commandState (const CommandRegistry& registry, int id, const CommandContext& c) { return registry.state (id, c); }

/** Every command of the table with its rule, but those ids. */
CommandRegistry registryWithout (const std::vector<int>& ids)
{
    CommandRegistry partial;

    // Rows are copied whole and in table order, so each keeps its enabling rule. They have no
    // actions, because the table they come from was built without controllers.
    for (const auto* registration : table().all())
        if (std::find (ids.begin(), ids.end(), registration->id) == ids.end())
            partial.add (*registration);

    return partial;
}
} // namespace

// Compares three views of the same commands, the appended ids, the table rows and the registration
// order, position by position, then checks the two id ranges for gaps.
TEST (CommandTable, EachIdIsRegisteredOnceAndTheEffectAndEditViewRangesWhole)
{
    using namespace CommandIds;
    juce::Array<juce::CommandID> ids;
    table().appendAll (ids);
    const auto rows = commandTable();
    // The loop below uses one index for all three lists, so a difference in length has to end the
    // test here rather than read past the end of the shorter one.
    ASSERT_EQ ((size_t) ids.size(), rows.size());
    ASSERT_EQ (rows.size(), registrationOrder().size()) << "every command of the order is registered";

    std::set<int> seen;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = *rows[i];
        EXPECT_EQ (ids[(int) i], row.id) << "registration follows the table";
        EXPECT_EQ (registrationOrder()[i], row.id) << "listed in the registration order";
        EXPECT_TRUE (seen.insert (row.id).second) << row.id << " registered twice";
        // Compares addresses, not contents: a lookup by id must lead to the very row that all()
        // lists, not to an equal copy.
        EXPECT_EQ (findCommand (row.id), &row);
        EXPECT_GT (row.id, 0);
        // An id passes if it is below firstEffect or inside one of the two ranges. One that falls
        // between lastEffect and firstEditView, or above lastEditView, fails.
        EXPECT_TRUE (row.id < firstEffect || (row.id >= firstEffect && row.id <= lastEffect)
                     || (row.id >= firstEditView && row.id <= lastEditView))
            << row.id << " lies outside the application, effect and Edit View ranges";
    }

    // The opposite direction to the loop above: that one proves that no row lies outside the
    // ranges, this one that no number inside them lacks a row.
    for (int id = firstEffect; id <= lastEffect; ++id)
        EXPECT_NE (findCommand (id), nullptr) << id;
    for (int id = firstEditView; id <= lastEditView; ++id)
        EXPECT_NE (findCommand (id), nullptr) << id;

    // Plain menu items carry no command state.
    for (int plain : { (int) themeMatchSystem, (int) themeLight, (int) themeDark,
                       (int) recordInputBase, recordInputBase + 1, (int) pluginEffectBase, pluginEffectBase + 7 })
        EXPECT_EQ (findCommand (plain), nullptr) << plain;
    EXPECT_EQ (findCommand (0), nullptr);
}

TEST (CommandTable, EveryCommandIsRegisteredByExactlyOnePart)
{
    // The shell (with the Edit View) and each feature register their own
    // commands, each with its rule and action; a command no part registers
    // would stay greyed, and one registered twice would keep the first
    // part's rule and action whatever the second says.
    const std::function<void (CommandRegistry&)> parts[] = {
        [] (CommandRegistry& r) { CommandDispatcher::registerCommands (r, nullptr, nullptr); },
        [] (CommandRegistry& r) { FilesController::registerCommands (r, nullptr); },
        [] (CommandRegistry& r) { SessionController::registerCommands (r, nullptr); },
        [] (CommandRegistry& r) { ExchangeController::registerCommands (r, nullptr); },
        [] (CommandRegistry& r) { BatchCommands::registerCommands (r, nullptr); },
        [] (CommandRegistry& r) { MicCheckController::registerCommands (r, nullptr); },
        [] (CommandRegistry& r) { MultitrackController::registerCommands (r, nullptr); },
        [] (CommandRegistry& r) { AutoEditController::registerCommands (r, nullptr); },
        [] (CommandRegistry& r) { EffectsController::registerCommands (r, nullptr); },
        [] (CommandRegistry& r) { PluginsController::registerCommands (r, nullptr); },
    };

    // Counts, for each id, how many parts register it.
    std::map<int, int> registeredBy;
    for (const auto& part : parts)
    {
        // A new registry for each part. In a shared one the first registration would win and a
        // second part claiming the same id would go unnoticed; here it raises the count to 2.
        CommandRegistry registry;
        part (registry);
        for (const auto* registration : registry.all())
            ++registeredBy[registration->id];
    }

    // Looking up a missing id in the map adds it with a count of 0, so a command that no part
    // registers fails here with 0 instead of 1.
    for (int id : registrationOrder())
        EXPECT_EQ (registeredBy[id], 1) << id;
    // After the loop the map holds every id of the order, so a larger size means that some part
    // registers a command the order does not list.
    EXPECT_EQ (registeredBy.size(), registrationOrder().size());

    // Registered without their controllers, the commands have no action.
    for (const auto* row : commandTable())
        EXPECT_FALSE (table().hasAction (row->id)) << row->name;
}

TEST (CommandTable, EveryCommandHasANameUniqueInItsCategory)
{
    // The key is the category and the name together, so two commands may share a name as long as
    // their categories differ.
    std::set<std::pair<juce::String, juce::String>> names;
    for (const auto* row : commandTable())
    {
        EXPECT_TRUE (juce::String (row->name).trim().isNotEmpty()) << row->id;
        // A name that changes when trimmed has a blank at its start or end, which would make it
        // look the same as another name while counting as different.
        EXPECT_EQ (juce::String (row->name), juce::String (row->name).trim()) << row->id;
        EXPECT_TRUE (juce::String (row->category).isNotEmpty()) << row->id;
        EXPECT_TRUE (names.emplace (row->category, row->name).second) << row->category << " / " << row->name << " twice";
    }

    // Categories appear in the order they first turn up in registration.
    juce::StringArray categories;
    // Keeps the first appearance of each category: rows in File, Edit, File, View would give
    // "File,Edit,View". Moving a row in the registration order can therefore change the expected
    // text below even if no category is added.
    for (const auto* row : commandTable())
        categories.addIfNotAlreadyThere (row->category);
    EXPECT_EQ (categories.joinIntoString (","),
               "File,Options,Edit,View,Multitrack,Transport,Effects,Help,Selection,Analyze,Generate");

    EXPECT_STREQ (findCommand (CommandIds::mixPaste)->name, "Mix Paste...");
    // The last id of the Edit View range belongs to the Effects category, so a command's category
    // cannot be worked out from its id range.
    EXPECT_STREQ (findCommand (CommandIds::lastEditView)->category, "Effects");
    EXPECT_STREQ (findCommand (CommandIds::generateSilence)->name, "Silence...");
    EXPECT_STREQ (findCommand (CommandIds::silenceEffect)->name, "Silence");
}

TEST (CommandTable, NoDefaultKeyIsUsedTwice)
{
    std::map<juce::String, int> owner;

    for (const auto* row : commandTable())
    {
        for (auto& k : row->keys)
        {
            EXPECT_TRUE (k.isValid()) << row->id;
            // JUCE treats a text character of 0 as matching any other when it compares key
            // presses. A default key that carried a character would match just the presses that
            // produce that same character.
            EXPECT_EQ (k.getTextCharacter(), 0);
            // Lower case makes the text a dependable map key, so two spellings that differ in
            // capitals count as the same shortcut.
            const auto text = k.getTextDescription().toLowerCase();
            // JUCE saves key mappings as this text, so a key that did not survive the round trip
            // would come back as a different shortcut.
            EXPECT_EQ (juce::KeyPress::createFromDescription (text), k) << text << " reads back as another key";
            // emplace leaves an existing entry alone, so when a key is taken twice, it->second
            // still names the command that had it first and the message can show both.
            const auto [it, added] = owner.emplace (text, row->id);
            EXPECT_TRUE (added) << text << " on " << row->id << " and " << it->second;
        }
    }
}

TEST (CommandTable, WhileRecordingOnlyTheAllowedCommandsStayEnabled)
{
    using namespace CommandIds;
    // Audio, two channels, an undo step and a selection would enable many editing commands, so
    // finding them greyed below shows the effect of the recording flag and not of something else
    // being absent.
    CommandContext c;
    c.audio = true;
    c.channels = 2;
    c.documentCanUndo = true;
    c.documentSelection = true;
    c.recording = true;

    int allowed = 0;
    for (const auto* row : commandTable())
    {
        // The check runs one way: a command off the list must be greyed, but one on the list may
        // still be greyed by its own rule, so it is just counted.
        if (recordingAllowedCommands (row->id))
        {
            ++allowed;
        }
        else
        {
            EXPECT_FALSE (commandState (row->id, c).enabled) << row->id << " " << row->name << " is not allowed while recording";
        }
    }
    // Guards against an empty list, with which the loop above would pass as long as everything was
    // greyed.
    EXPECT_GT (allowed, 0);

    // Stopping and looking around are allowed; nothing that changes or writes audio is.
    for (int id : { recordStop, stop, playStop, zoomIn, zoomOutFull, scrollRight, keyboardShortcuts, about })
        EXPECT_TRUE (recordingAllowedCommands (id)) << id;
    for (int id : { save, cut, paste, deleteSelection, undo, open, play, goToStart, firstEffect })
        EXPECT_FALSE (recordingAllowedCommands (id)) << id;
    EXPECT_FALSE (recordingAllowedCommands (themeDark)) << "only registered commands are listed";
}

TEST (CommandTable, EveryMenuCommandIsRegisteredAndTheRightClickMenuRepeatsTheMenuBar)
{
    AppTestHost host;
    std::map<int, int> inMenus;
    // A std::function, because the lambda calls itself to go down into submenus and needs a name
    // to do so.
    std::function<void (const juce::PopupMenu&)> walk = [&] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // An item that opens a submenu is entered and not counted itself. Items without a
            // command manager are plain menu items, such as the theme choices, and are left out
            // because they have no row in the table.
            if (item.subMenu != nullptr)
                walk (*item.subMenu);
            else if (! item.isSeparator && item.commandManager != nullptr)
                ++inMenus[item.itemID];
        }
    };

    MenuModel::PlainItems plain;
    // Goes by position in the list of menu names, so a menu added to the bar is covered without a
    // change here.
    for (int i = 0; i < MenuModel::menuBarNames().size(); ++i)
        walk (MenuModel::buildMenu (i, host.manager, plain));

    for (auto [id, count] : inMenus)
        EXPECT_NE (findCommand (id), nullptr) << id << " is a command item but not registered";

    auto rightClick = MenuModel::buildEditViewMenu (host.manager);
    // The second argument makes the iterator go into submenus by itself, so walk() is not needed.
    // walk() would also add these items to inMenus and make the check below pass for anything.
    for (juce::PopupMenu::MenuItemIterator it (rightClick, true); it.next();)
    {
        if (! it.getItem().isSeparator && it.getItem().subMenu == nullptr)
        {
            // count() on a map gives 0 or 1, so this asks whether the item is in the menu bar at
            // all, not how often. Since the map holds command items alone, a plain item in the
            // right-click menu would fail too.
            EXPECT_EQ (inMenus.count (it.getItem().itemID), 1u) << it.getItem().itemID << " is only in the right-click menu";
        }
    }
}

//==============================================================================
namespace
{
enum class Scene { noFile, monoFile, stereoWithSelection, recording };

CommandContext contextFor (Scene scene)
{
    CommandContext c;

    // The scene without a file is a context left at its defaults, so it also pins down what those
    // defaults enable and tick.
    if (scene == Scene::noFile)
        return c;

    c.audio = true;
    c.channels = scene == Scene::monoFile ? 1 : 2;
    c.documentCanUndo = true;

    // The recording scene takes this branch too. It differs from the stereo scene in the recording
    // flag alone, so any difference between those two columns of the table below comes from
    // recording.
    if (scene != Scene::monoFile)
    {
        c.documentSelection = true;
        c.documentHasCues = true;
        c.currentClipboardEmpty = false;
        // Clipboards count from 0 here, so 2 ticks Clipboard 3. In the scenes that leave the
        // default, Clipboard 1 is ticked.
        c.currentClipboard = 2;
        // 1 ticks Edit Left Channel. With the default value the tick is on Edit Both Channels.
        c.editChannels = 1;
        c.lastEffect = CommandIds::invert;
    }

    c.recording = scene == Scene::recording;
    return c;
}

/** One state as text: "e" enabled or "-" greyed, then "t" when ticked. */
std::string stateText (int id, Scene scene)
{
    const auto s = commandState (id, contextFor (scene));
    // The two parts are independent: "-t" is a command that is greyed but still shows its tick, as
    // Edit View does while recording.
    return std::string (s.enabled ? "e" : "-") + (s.ticked ? "t" : "");
}
} // namespace

TEST (CommandTable, EnablingRulesInRepresentativeStates)
{
    struct Row { int id; const char* noFile; const char* mono; const char* stereoSelected; const char* recording; };

    // Each row gives the expected text for the four scenes in the order of Row's fields. Record
    // reads "e" three times and then "et": it stays enabled while recording and gains a tick. Redo
    // is "-" throughout, because no scene sets a step to redo.
    const Row rows[] = {
        { CommandIds::open,   "e",  "e",  "e",  "-" },      // Open
        { CommandIds::selectEntireWave,   "-",  "e",  "e",  "-" },      // Select Entire Wave
        { CommandIds::deselect,   "-",  "-",  "e",  "-" },      // Deselect
        { CommandIds::zoomIn,   "e",  "e",  "e",  "e" },      // Zoom In (allowed while recording)
        { CommandIds::undo,  "-",  "e",  "e",  "-" },      // Undo
        { CommandIds::redo,  "-",  "-",  "-",  "-" },      // Redo
        { CommandIds::deleteSelection,  "-",  "-",  "e",  "-" },      // Delete Selection
        { CommandIds::save,  "-",  "e",  "e",  "-" },      // Save
        { CommandIds::saveSelectionAs,  "-",  "-",  "e",  "-" },      // Save Selection As
        { CommandIds::editView,  "et", "et", "et", "-t" },     // Edit View (ticked)
        { CommandIds::record,  "e",  "e",  "e",  "et" },     // Record
        { CommandIds::exportBetweenCues,  "-",  "-",  "e",  "-" },      // Export Between Cues
        { CommandIds::punchAndRoll,  "-",  "e",  "e",  "e" },      // Punch and Roll
        { CommandIds::amplify, "-",  "e",  "e",  "-" },      // Amplify
        { CommandIds::captureNoiseProfile, "-",  "-",  "e",  "-" },      // Capture Noise Profile
        { CommandIds::noiseReduction, "-",  "-",  "-",  "-" },      // Noise Reduction: no profile
        { CommandIds::cut, "-",  "-",  "e",  "-" },      // Cut
        { CommandIds::paste, "-",  "-",  "e",  "-" },      // Paste
        { CommandIds::pasteToNew, "-",  "-",  "e",  "-" },      // Paste to New
        { CommandIds::clipboard1, "et", "et", "e",  "-" },      // Clipboard 1
        { CommandIds::clipboard3, "e",  "e",  "et", "-t" },     // Clipboard 3
        { CommandIds::addCue, "-",  "e",  "e",  "-" },      // Add Cue
        { CommandIds::previousCue, "-",  "-",  "e",  "-" },      // Go to Previous Cue
        { CommandIds::repeatLast, "-",  "-",  "e",  "-" },      // Repeat Last Command
        { CommandIds::editBothChannels, "-t", "-t", "e",  "-" },      // Edit Both Channels
        { CommandIds::editLeftChannel, "-",  "-",  "et", "-t" },     // Edit Left Channel
        { CommandIds::keyboardShortcuts, "e",  "e",  "e",  "e" },      // Keyboard Shortcuts
        { CommandIds::zoomInVertically, "-",  "e",  "e",  "e" },      // Zoom In Vertically
        { CommandIds::playStop, "e",  "e",  "e",  "e" },      // Play / Stop
        { CommandIds::recordStop, "e",  "e",  "e",  "et" },     // Record / Stop Recording
        { CommandIds::generateSilence, "e",  "e",  "e",  "-" },      // Generate Silence
        { CommandIds::spectralView, "e",  "e",  "e",  "-" },      // Spectral View
        { CommandIds::undoHistory, "e",  "e",  "e",  "-" },      // Undo History
    };

    for (const auto& r : rows)
    {
        // The name is read straight through the pointer, so every id in the rows must be
        // registered. The trace adds it to any failure message, which would otherwise show just
        // two short texts.
        SCOPED_TRACE (findCommand (r.id)->name);
        // stateText() returns a std::string, so the comparison with the row's character pointer is
        // by content and not by address.
        EXPECT_EQ (stateText (r.id, Scene::noFile), r.noFile);
        EXPECT_EQ (stateText (r.id, Scene::monoFile), r.mono);
        EXPECT_EQ (stateText (r.id, Scene::stereoWithSelection), r.stereoSelected);
        EXPECT_EQ (stateText (r.id, Scene::recording), r.recording);
    }
}

TEST (CommandTable, PasteFillsAnEmptyFileWhenTheClipboardHoldsAudio)
{
    auto c = contextFor (Scene::noFile);
    EXPECT_FALSE (commandState (CommandIds::paste, c).enabled) << "nothing to paste";

    // The only change from the state above, so it alone turns Paste on. The context still has no
    // audio, which is why Mix Paste stays greyed.
    c.currentClipboardEmpty = false;
    EXPECT_TRUE (commandState (CommandIds::paste, c).enabled);
    EXPECT_FALSE (commandState (CommandIds::mixPaste, c).enabled) << "Mix Paste needs audio to mix into";

    // The clipboard still holds audio here, so it is the change of view that greys Paste again.
    c.view = EditorView::multitrack;
    EXPECT_FALSE (commandState (CommandIds::paste, c).enabled) << "not in the Multitrack View";
}

TEST (CommandTable, TheMultitrackViewFollowsTheSession)
{
    auto c = contextFor (Scene::stereoWithSelection);
    // The document keeps its audio and its selection. Commands that the same context enables in
    // the Edit View are greyed here for lack of a clip, which shows that the rules look at the
    // session instead.
    c.view = EditorView::multitrack;

    EXPECT_FALSE (commandState (CommandIds::selectEntireWave, c).enabled) << "no clip";
    EXPECT_FALSE (commandState (CommandIds::deleteSelection, c).enabled) << "Delete Selection follows the selected clip";
    EXPECT_FALSE (commandState (CommandIds::cut, c).enabled);
    EXPECT_FALSE (commandState (CommandIds::editBothChannels, c).ticked) << "no channel ticks in the Multitrack View";
    EXPECT_TRUE (commandState (CommandIds::multitrackView, c).ticked);

    // With a clip present and selected, and nothing else changed, the same commands become
    // enabled.
    c.clips = true;
    c.selectedClip = true;
    EXPECT_TRUE (commandState (CommandIds::selectEntireWave, c).enabled);
    EXPECT_TRUE (commandState (CommandIds::deleteSelection, c).enabled);
    EXPECT_TRUE (commandState (CommandIds::splitAtCursor, c).enabled);
}

TEST (CommandTable, UnregisteredCommandsStayGreyed)
{
    // A registry that holds every row but these: their commands are greyed
    // out, while the rest keep the states their rules give.
    const std::vector<int> unregistered {
        CommandIds::about, CommandIds::save, CommandIds::saveAs, CommandIds::saveSelectionAs,
        CommandIds::multitrackView, CommandIds::newSession, CommandIds::insertIntoMultitrack,
        CommandIds::record, CommandIds::pluginManager, CommandIds::website,
        CommandIds::monitorRecordLevel, CommandIds::checkForUpdates,
        CommandIds::checkForUpdatesAutomatically, CommandIds::exportBetweenCues,
        CommandIds::batchProcess, CommandIds::amplify, CommandIds::cleanUpSpeech,
        CommandIds::repeatLastWithDialog, CommandIds::repeatLast, CommandIds::convertSampleType,
        CommandIds::toggleView, CommandIds::recordStop, CommandIds::loudnessStatistics,
        CommandIds::generateSilence, CommandIds::autoEdit };
    const auto partial = registryWithout (unregistered);
    // The scene with the most enabled commands, so a command left out is greyed because its row is
    // gone, while the second loop can expect its commands to be enabled.
    const auto c = contextFor (Scene::stereoWithSelection);

    for (int id : unregistered)
        EXPECT_FALSE (commandState (partial, id, c).enabled) << id;

    for (int id : { CommandIds::open, CommandIds::selectEntireWave, CommandIds::undo, CommandIds::cut,
                    CommandIds::copy, CommandIds::paste, CommandIds::trim, CommandIds::addCue, CommandIds::cueList,
                    CommandIds::properties, CommandIds::keyboardShortcuts, CommandIds::zeroAdjustIn,
                    CommandIds::goToStart, CommandIds::playStop, CommandIds::tempAudioFolder, CommandIds::undoHistory })
        EXPECT_TRUE (commandState (partial, id, c).enabled) << id;
}

//==============================================================================
namespace
{
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// The text character is left at 0, so the press is matched by key code and modifiers alone.
juce::KeyPress press (int code, int mods = 0) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }

/** A host in which every command of the key map is enabled. */
void makeEverythingEnabled (AppTestHost& host)
{
    // Loads new audio each time, so a test can call this again to undo whatever the last command
    // did to the document. An ASSERT that fails in here ends the helper and not the test that
    // called it.
    loadAudio (host.document, 2, 44100);
    host.views.setCurrentView (EditorView::edit);
    host.document.setSelectionStart (100);
    host.document.setSelectionEnd (200);
    host.document.setCues ({ { 50, "a" } });
    juce::String error;
    ASSERT_TRUE (host.clipboards.copyFrom (host.document, error));
    // Two steps are made and the second is taken back: the cue at 10 can still be undone and the
    // cue at 20 can be redone, so Undo and Redo are both enabled.
    host.document.addCue (10);
    host.document.addCue (20);
    host.document.undo();       // one step to undo and one to redo
    host.lastEffect = CommandIds::invert;
    host.clips = host.selectedClip = true;
}
} // namespace

TEST (CommandKeys, TheKeyMapReachesItsCommandsThroughTheKeyboard)
{
    AppTestHost host;
    makeEverythingEnabled (host);
    // A bare component to name as the source of the key press. The command still goes to the host,
    // which is the manager's first target.
    juce::Component focus;
    const auto rows = SelfTestsEditing::keyMap();
    // A fixed count, so adding or removing a key has to be acknowledged here. It also keeps the
    // loop from passing on an empty map.
    ASSERT_EQ (rows.size(), 61u);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        // Checks the mapping first, then presses the key for real. A failure here means a wrong
        // key; a failure in the press alone points to a greyed command or the way it is routed.
        EXPECT_EQ (host.manager.getKeyMappings()->findCommandForKeyPress (row.key), row.id);

        host.performed.clear();
        EXPECT_TRUE (host.manager.getKeyMappings()->keyPressed (row.key, &focus));
        // Key presses are performed before keyPressed() returns, so the list is complete by now.
        // Comparing the whole list also catches a key that sets off a second command.
        EXPECT_EQ (host.performed, std::vector<int> { row.id });
        // The command just performed may have used up what the next one needs, such as the
        // selection, the cues or the step to redo, so the state is built afresh for each key.
        makeEverythingEnabled (host);
    }
}

TEST (CommandKeys, LettersMatchWithCapsLockOn)
{
    AppTestHost host;
    const auto* keys = host.manager.getKeyMappings();
    // JUCE compares letter key codes without regard to case, so a capital S, as sent with Caps
    // Lock on, finds a command whose key is a small s. Modifiers still have to match.
    EXPECT_EQ (keys->findCommandForKeyPress (press ('S')), CommandIds::splitAtCursor)
        << "Split at Cursor has no modifier";
    EXPECT_EQ (keys->findCommandForKeyPress (press ('H')), CommandIds::selectionLeftSideLeft);
    EXPECT_EQ (keys->findCommandForKeyPress (press ('C', ctrl)), CommandIds::copy);
}

TEST (CommandKeys, WhileRecordingOnlyTheAllowedKeysWork)
{
    AppTestHost host;
    makeEverythingEnabled (host);
    // Set after everything has been enabled, so Save and Cut would work but for this flag.
    host.recording = true;
    juce::Component focus;

    host.performed.clear();
    host.manager.getKeyMappings()->keyPressed (press ('s', ctrl), &focus);
    host.manager.getKeyMappings()->keyPressed (press ('x', ctrl), &focus);
    EXPECT_TRUE (host.performed.empty()) << "Save and Cut are greyed out";
    // The setup switches the view through views and not through setView(), so it leaves no log
    // entry and the log can be expected to be empty.
    EXPECT_TRUE (host.calls.isEmpty());

    // The keys are in the same order as the ids expected below: Space is Play / Stop, Ctrl+Space
    // Record / Stop Recording, F10 the record level, Alt+Right Zoom In and Alt+K the shortcuts.
    // The host's stop and record calls leave the recording flag set, so all five are pressed while
    // recording.
    for (auto k : { press (juce::KeyPress::spaceKey), press (juce::KeyPress::spaceKey, ctrl), press (juce::KeyPress::F10Key),
                    press (juce::KeyPress::rightKey, alt), press ('k', alt) })
        host.manager.getKeyMappings()->keyPressed (k, &focus);

    // The extra parentheses keep the commas between the ids from being read as separate macro
    // arguments.
    EXPECT_EQ (host.performed, (std::vector<int> { CommandIds::playStop, CommandIds::recordStop, CommandIds::monitorRecordLevel,
                                               CommandIds::zoomIn, CommandIds::keyboardShortcuts }));
}

TEST (CommandKeys, APerformCalledDirectlyWhileRecordingIsRefused)
{
    AppTestHost host;
    loadAudio (host.document, 1, 1000);
    host.recording = true;

    // Calling the dispatcher directly skips the manager, which would have held back a greyed
    // command, so the refusal has to come from the dispatcher itself.
    host.dispatcher.perform (CommandIds::save);
    EXPECT_EQ (host.status, "Stop recording first (Space)");
    EXPECT_TRUE (host.calls.isEmpty());

    // Without this the text left by Save would still be there, and the last check could not show
    // that Punch and Roll reports nothing.
    host.status.clear();
    host.dispatcher.perform (CommandIds::punchAndRoll);
    // The log must hold this one entry: a "punch" beside it would mean that a new pass had been
    // started as well.
    EXPECT_EQ (host.calls, juce::StringArray ("stop")) << "Punch and Roll while recording stops the recording";
    EXPECT_TRUE (host.status.isEmpty());
}

TEST (CommandKeys, AnUnregisteredIdDoesNothingWhenPerformed)
{
    const std::vector<int> ids { CommandIds::save, CommandIds::record, CommandIds::amplify, CommandIds::repeatLastWithDialog,
                                 CommandIds::autoEdit, CommandIds::multitrackView, CommandIds::toggleView };
    AppTestHost host;
    loadAudio (host.document, 1, 1000);
    // Replaces the registry after the host is set up, so the manager still knows these commands
    // while the registry has no row for them.
    host.actions = registryWithout (ids);

    for (int id : ids)
        host.dispatcher.perform (id);

    EXPECT_TRUE (host.calls.isEmpty());
    // The view starts out as the Edit View, so this shows that neither Multitrack View nor Toggle
    // View switched it.
    EXPECT_EQ (host.views.currentView(), EditorView::edit);
}
