// The command table: its ids, names, keys and enabling rules, and the keys
// as the keyboard reaches them through the command manager.
#include "AppTestHost.h"

#include <map>
#include <set>

using namespace app_test;

TEST (CommandTable, HoldsTheRegisteredCommandsInRegistrationOrder)
{
    juce::Array<juce::CommandID> ids;
    appendAllCommands (ids);
    ASSERT_EQ (ids.size(), 146);

    std::vector<int> expected { 1, 19, 20, 21, 24, 25, 26, 27, 34, 35, 2, 3, 16, 17, 18, 4, 5, 6, 22, 23, 7, 8, 9, 10,
                                28, 29, 30, 31, 32, 33, 38, 36, 37, 11, 13, 14, 12, 39, 45, 40, 15, 44, 46, 47, 48, 49, 50, 51 };
    for (int id = 200; id <= 219; ++id) expected.push_back (id);
    for (int id = 501; id <= 578; ++id) expected.push_back (id);
    EXPECT_EQ (std::vector<int> (ids.begin(), ids.end()), expected);

    for (int plain : { 41, 42, 43, 300, 301, 1000 })
        EXPECT_EQ (findCommand (plain), nullptr) << plain;

    // Categories appear in the order they first turn up in registration.
    juce::StringArray categories;
    for (auto& row : commandTable())
        categories.addIfNotAlreadyThere (row.category);
    EXPECT_EQ (categories.joinIntoString (","),
               "File,Options,Edit,View,Multitrack,Transport,Effects,Help,Selection,Analyze,Generate");

    EXPECT_STREQ (findCommand (506)->name, "Mix Paste...");
    EXPECT_STREQ (findCommand (578)->category, "Effects");
    EXPECT_STREQ (findCommand (573)->name, "Silence...");
    EXPECT_STREQ (findCommand (204)->name, "Silence");
}

TEST (CommandTable, NoDefaultKeyIsUsedTwice)
{
    std::map<juce::String, int> owner;
    int keys = 0, commandsWithKeys = 0;

    for (auto& row : commandTable())
    {
        commandsWithKeys += row.keys.empty() ? 0 : 1;

        for (auto& k : row.keys)
        {
            ++keys;
            EXPECT_EQ (k.getTextCharacter(), 0);
            const auto text = k.getTextDescription().toLowerCase();
            const auto [it, added] = owner.emplace (text, row.id);
            EXPECT_TRUE (added) << text << " on " << row.id << " and " << it->second;
        }
    }

    EXPECT_EQ (keys, 98);
    EXPECT_EQ (commandsWithKeys, 87);
}

TEST (CommandTable, EveryIdHasExactlyOneEnablingRule)
{
    std::map<int, int> rulesPerId;

    for (auto& ids : commandStateRuleIds())
        for (int id : ids)
        {
            EXPECT_NE (findCommand (id), nullptr) << id << " is named by a rule but not registered";
            ++rulesPerId[id];
        }

    for (auto& row : commandTable())
        EXPECT_EQ (rulesPerId[row.id], 1) << row.id << " " << row.name;
}

TEST (CommandTable, TwentyFourCommandsRunWhileRecording)
{
    int allowed = 0;
    for (auto& row : commandTable())
        allowed += recordingAllowedCommands (row.id) ? 1 : 0;

    EXPECT_EQ (allowed, 24);
    for (int id : { 562, 39, 12, 560, 51, 45, 7, 8, 9, 10, 550, 555, 556, 559, 527, 571, 15, 44 })
        EXPECT_TRUE (recordingAllowedCommands (id)) << id;
    for (int id : { 19, 503, 505, 18, 16, 1, 11, 538 })
        EXPECT_FALSE (recordingAllowedCommands (id)) << id;
}

//==============================================================================
namespace
{
enum class Scene { noFile, monoFile, stereoWithSelection, recording };

CommandContext contextFor (Scene scene)
{
    CommandContext c;
    c.built = Features::all;

    if (scene == Scene::noFile)
        return c;

    c.audio = true;
    c.channels = scene == Scene::monoFile ? 1 : 2;
    c.documentCanUndo = true;

    if (scene != Scene::monoFile)
    {
        c.documentSelection = true;
        c.documentHasCues = true;
        c.currentClipboardEmpty = false;
        c.currentClipboard = 2;
        c.editChannels = 1;
        c.lastEffect = 205;
    }

    c.recording = scene == Scene::recording;
    return c;
}

/** One state as text: "e" enabled or "-" greyed, then "t" when ticked. */
std::string stateText (int id, Scene scene)
{
    const auto s = commandState (id, contextFor (scene));
    return std::string (s.enabled ? "e" : "-") + (s.ticked ? "t" : "");
}
} // namespace

TEST (CommandTable, EnablingRulesInRepresentativeStates)
{
    struct Row { int id; const char* noFile; const char* mono; const char* stereoSelected; const char* recording; };

    const Row rows[] = {
        { 1,   "e",  "e",  "e",  "-" },      // Open
        { 4,   "-",  "e",  "e",  "-" },      // Select Entire Wave
        { 6,   "-",  "-",  "e",  "-" },      // Deselect
        { 7,   "e",  "e",  "e",  "e" },      // Zoom In (allowed while recording)
        { 16,  "-",  "e",  "e",  "-" },      // Undo
        { 17,  "-",  "-",  "-",  "-" },      // Redo
        { 18,  "-",  "-",  "e",  "-" },      // Delete Selection
        { 19,  "-",  "e",  "e",  "-" },      // Save
        { 21,  "-",  "-",  "e",  "-" },      // Save Selection As
        { 22,  "et", "et", "et", "-t" },     // Edit View (ticked)
        { 39,  "e",  "e",  "e",  "et" },     // Record
        { 49,  "-",  "-",  "e",  "-" },      // Export Between Cues
        { 51,  "-",  "e",  "e",  "e" },      // Punch and Roll
        { 200, "-",  "e",  "e",  "-" },      // Amplify
        { 212, "-",  "-",  "e",  "-" },      // Capture Noise Profile
        { 213, "-",  "-",  "-",  "-" },      // Noise Reduction: no profile
        { 503, "-",  "-",  "e",  "-" },      // Cut
        { 505, "-",  "-",  "e",  "-" },      // Paste
        { 507, "-",  "-",  "e",  "-" },      // Paste to New
        { 509, "et", "et", "e",  "-" },      // Clipboard 1
        { 511, "e",  "e",  "et", "-t" },     // Clipboard 3
        { 515, "-",  "e",  "e",  "-" },      // Add Cue
        { 517, "-",  "-",  "e",  "-" },      // Go to Previous Cue
        { 520, "-",  "-",  "e",  "-" },      // Repeat Last Command
        { 521, "-t", "-t", "e",  "-" },      // Edit Both Channels
        { 522, "-",  "-",  "et", "-t" },     // Edit Left Channel
        { 527, "e",  "e",  "e",  "e" },      // Keyboard Shortcuts
        { 558, "-",  "e",  "e",  "e" },      // Zoom In Vertically
        { 560, "e",  "e",  "e",  "e" },      // Play / Stop
        { 562, "e",  "e",  "e",  "et" },     // Record / Stop Recording
        { 573, "e",  "e",  "e",  "-" },      // Generate Silence
        { 576, "e",  "e",  "e",  "-" },      // Spectral View
        { 577, "e",  "e",  "e",  "-" },      // Undo History
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (findCommand (r.id)->name);
        EXPECT_EQ (stateText (r.id, Scene::noFile), r.noFile);
        EXPECT_EQ (stateText (r.id, Scene::monoFile), r.mono);
        EXPECT_EQ (stateText (r.id, Scene::stereoWithSelection), r.stereoSelected);
        EXPECT_EQ (stateText (r.id, Scene::recording), r.recording);
    }
}

TEST (CommandTable, TheMultitrackViewFollowsTheSession)
{
    auto c = contextFor (Scene::stereoWithSelection);
    c.view = 1;

    EXPECT_FALSE (commandState (4, c).enabled) << "no clip";
    EXPECT_FALSE (commandState (18, c).enabled) << "Delete Selection follows the selected clip";
    EXPECT_FALSE (commandState (503, c).enabled);
    EXPECT_FALSE (commandState (521, c).ticked) << "no channel ticks in the Multitrack View";
    EXPECT_TRUE (commandState (23, c).ticked);

    c.clips = true;
    c.selectedClip = true;
    EXPECT_TRUE (commandState (4, c).enabled);
    EXPECT_TRUE (commandState (18, c).enabled);
    EXPECT_TRUE (commandState (32, c).enabled);
}

TEST (CommandTable, CommandsOfPartsNotBuiltStayGreyed)
{
    auto c = contextFor (Scene::stereoWithSelection);
    c.built = 0;

    for (int id : { 15, 19, 20, 21, 23, 24, 29, 39, 40, 44, 45, 46, 47, 49, 50, 200, 219, 519, 520, 524, 526, 562, 569, 573, 578 })
        EXPECT_FALSE (commandState (id, c).enabled) << id;

    for (int id : { 1, 4, 16, 503, 504, 505, 508, 515, 516, 525, 527, 528, 538, 560, 570, 577 })
        EXPECT_TRUE (commandState (id, c).enabled) << id;
}

//==============================================================================
namespace
{
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

juce::KeyPress press (int code, int mods = 0) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }

/** The self test's key map: a key and the command it must reach. */
struct KeyRow { juce::KeyPress key; int id; const char* label; };

std::vector<KeyRow> keyMap()
{
    using K = juce::KeyPress;
    return {
        { press ('c', ctrl), 504, "Ctrl+C copy" }, { press (K::insertKey, ctrl), 504, "Ctrl+Insert copy" },
        { press ('x', ctrl), 503, "Ctrl+X cut" }, { press (K::deleteKey, shift), 503, "Shift+Delete cut" },
        { press ('v', ctrl), 505, "Ctrl+V paste" }, { press (K::insertKey, shift), 505, "Shift+Insert paste" },
        { press ('v', ctrl | shift), 506, "Ctrl+Shift+V mix paste" }, { press ('n', ctrl | shift), 507, "Ctrl+Shift+N paste to new" },
        { press ('t', ctrl), 508, "Ctrl+T trim" }, { press (K::deleteKey), 18, "Delete" },
        { press ('z', ctrl), 16, "Ctrl+Z undo" }, { press (K::backspaceKey, alt), 16, "Alt+Backspace undo" },
        { press ('y', ctrl), 17, "Ctrl+Y redo" }, { press ('a', ctrl), 4, "Ctrl+A select all" },
        { press ('a', ctrl | shift), 5, "Ctrl+Shift+A select view" }, { press (K::escapeKey), 6, "Esc deselect" },
        { press (K::F8Key), 515, "F8 add cue" }, { press ('8', alt), 516, "Alt+8 cue list" },
        { press (K::F12Key), 526, "F12 toggle view" }, { press (K::F2Key), 519, "F2 repeat (dialog)" },
        { press (K::F3Key), 520, "F3 repeat" }, { press ('b', ctrl), 521, "Ctrl+B both channels" },
        { press ('l', ctrl), 522, "Ctrl+L left channel" }, { press ('r', ctrl), 523, "Ctrl+R right channel" },
        { press ('m', ctrl), 29, "Ctrl+M insert into multitrack" }, { press (K::F11Key), 524, "F11 convert sample type" },
        { press ('1', ctrl), 509, "Ctrl+1 clipboard 1" }, { press ('5', ctrl), 513, "Ctrl+5 clipboard 5" },
        { press ('h'), 534, "H" }, { press ('j'), 535, "J" }, { press ('k'), 536, "K" }, { press ('l'), 537, "L" },
        { press ('i', shift), 528, "Shift+I zero cross in" }, { press ('o', shift), 529, "Shift+O zero cross out" },
        { press (K::homeKey), 538, "Home" }, { press (K::endKey), 539, "End" },
        { press (K::homeKey, shift), 544, "Shift+Home" }, { press (K::rightKey, shift), 549, "Shift+Right" },
        { press (K::homeKey, ctrl), 550, "Ctrl+Home scroll" }, { press (K::rightKey, alt), 7, "Alt+Right zoom in" },
        { press (K::leftKey, alt), 8, "Alt+Left zoom out" }, { press (K::upKey, alt), 558, "Alt+Up zoom in vertically" },
        { press (K::homeKey, alt), 556, "Alt+Home zoom left edge" }, { press ('p', ctrl), 525, "Ctrl+P properties" },
        { press (K::F10Key), 45, "F10 monitor input" }, { press (K::F4Key), 2, "F4 settings" },
        { press ('k', alt), 527, "Alt+K shortcuts" }, { press ('p', alt), 11, "Alt+P play" },
        { press ('s', alt), 12, "Alt+S stop" }, { press (K::spaceKey), 560, "Space play/stop" },
        { press (K::spaceKey, ctrl), 562, "Ctrl+Space record" }, { press (K::spaceKey, shift), 13, "Shift+Space play to end" },
        { press (K::spaceKey, ctrl | shift), 561, "Ctrl+Shift+Space play all" },
        { press (K::homeKey, ctrl | alt), 517, "Ctrl+Alt+Home previous cue" },
        { press (K::endKey, ctrl | alt), 518, "Ctrl+Alt+End next cue" },
        { press (','), 563, ", nudge clip left" }, { press ('.'), 564, ". nudge clip right" },
        { press ('n', ctrl), 501, "Ctrl+N new" }, { press ('o', ctrl), 1, "Ctrl+O open" },
        { press ('w', ctrl), 502, "Ctrl+W close" }, { press ('s', ctrl), 19, "Ctrl+S save" },
    };
}

/** A host in which every command of the key map is enabled. */
void makeEverythingEnabled (AppTestHost& host)
{
    loadAudio (host.document, 2, 44100);
    host.currentView = 0;
    host.document.selStart = 100;
    host.document.selEnd = 200;
    host.document.cues = { { 50, "a" } };
    juce::String error;
    ASSERT_TRUE (host.clipboards.copyFrom (host.document, error));
    host.document.addCue (10);
    host.document.addCue (20);
    host.document.undo();       // one step to undo and one to redo
    host.lastEffect = 205;
    host.clips = host.selectedClip = true;
}
} // namespace

TEST (CommandKeys, TheKeyMapReachesItsCommandsThroughTheKeyboard)
{
    AppTestHost host;
    makeEverythingEnabled (host);
    juce::Component focus;
    const auto rows = keyMap();
    ASSERT_EQ (rows.size(), 61u);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        EXPECT_EQ (host.manager.getKeyMappings()->findCommandForKeyPress (row.key), row.id);

        host.performed.clear();
        EXPECT_TRUE (host.manager.getKeyMappings()->keyPressed (row.key, &focus));
        EXPECT_EQ (host.performed, std::vector<int> { row.id });
        makeEverythingEnabled (host);
    }
}

TEST (CommandKeys, LettersMatchWithCapsLockOn)
{
    AppTestHost host;
    const auto* keys = host.manager.getKeyMappings();
    EXPECT_EQ (keys->findCommandForKeyPress (press ('S')), 32) << "Split at Cursor has no modifier";
    EXPECT_EQ (keys->findCommandForKeyPress (press ('H')), 534);
    EXPECT_EQ (keys->findCommandForKeyPress (press ('C', ctrl)), 504);
}

TEST (CommandKeys, WhileRecordingOnlyTheAllowedKeysWork)
{
    AppTestHost host;
    makeEverythingEnabled (host);
    host.recording = true;
    juce::Component focus;

    host.performed.clear();
    host.manager.getKeyMappings()->keyPressed (press ('s', ctrl), &focus);
    host.manager.getKeyMappings()->keyPressed (press ('x', ctrl), &focus);
    EXPECT_TRUE (host.performed.empty()) << "Save and Cut are greyed out";
    EXPECT_TRUE (host.calls.isEmpty());

    for (auto k : { press (juce::KeyPress::spaceKey), press (juce::KeyPress::spaceKey, ctrl), press (juce::KeyPress::F10Key),
                    press (juce::KeyPress::rightKey, alt), press ('k', alt) })
        host.manager.getKeyMappings()->keyPressed (k, &focus);

    EXPECT_EQ (host.performed, (std::vector<int> { 560, 562, 45, 7, 527 }));
}

TEST (CommandKeys, APerformCalledDirectlyWhileRecordingIsRefused)
{
    AppTestHost host;
    loadAudio (host.document, 1, 1000);
    host.recording = true;

    host.dispatcher.perform (19);
    EXPECT_EQ (host.status, "Stop recording first (Space)");
    EXPECT_TRUE (host.calls.isEmpty());

    host.status.clear();
    host.dispatcher.perform (51);
    EXPECT_EQ (host.calls, juce::StringArray ("stop")) << "Punch and Roll while recording stops the recording";
    EXPECT_TRUE (host.status.isEmpty());
}

TEST (CommandKeys, APartNotBuiltDoesNothingWhenPerformed)
{
    AppTestHost host;
    loadAudio (host.document, 1, 1000);
    host.built = 0;

    for (int id : { 19, 39, 200, 519, 578, 23, 526 })
        host.dispatcher.perform (id);

    EXPECT_TRUE (host.calls.isEmpty());
    EXPECT_EQ (host.currentView, 0);
}
