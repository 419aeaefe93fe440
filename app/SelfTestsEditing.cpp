/*
 * Drives the live document through the same commands that menus and keys use, and compares
 * lengths, samples, cursor and selection with values worked out beforehand. The editing checks are
 * one long chain: a step starts from the length, clipboard and undo history that the last one
 * left, so a step added or moved changes the numbers expected after it. R stands for one second in
 * samples and L0 for the length at the start. The checks of the context menu and of several open
 * files carry on with the document in that state.
 */
#include "app/SelfTestsEditing.h"

#include "app/MainCommands.h"
#include "app/SelfTestTarget.h"
#include "app/FilesController.h"
#include "app/SelfTestSteps.h"
#include "app/SelfTestsEffects.h"
#include "ui/TimeRuler.h"
#include "services/CheckLine.h"
#include "ui/CommandIds.h"

#include <map>

namespace SelfTestsEditing
{
namespace
{
using SelfTestSteps::runCommand;
using SelfTestSteps::placeCursor;

// With a text character of 0, JUCE compares only the key code and the modifiers.
juce::KeyPress press (int code, int modifiers = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
}

void setSelection (AudioDocument& d, juce::int64 start, juce::int64 end)
{
    d.setSelectionStart (start);

    d.setSelectionEnd (end);

}

// Reads one sample of the document as it is now, so a check can hold the audio from before an edit
// against the audio after it.
float sampleAt (const AudioDocument& d, int channel, juce::int64 position)
{
    float value = 0.0f;
    d.read (channel, position, 1, &value);
    return value;
}

// Builds the right-click menu without showing it and notes for each command id whether its item is
// enabled. The iterator's true takes in submenus, and items with id 0 are passed over as they
// carry no command. The map is a snapshot, so it has to be made again after the selection changes.
std::map<int, bool> editViewMenuStates (const SelfTestTarget& mc)
{
    std::map<int, bool> states;
    const auto menu = mc.getCommands().getDispatcher().makeEditViewMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            states[it.getItem().itemID] = it.getItem().isEnabled;

    return states;
}
} // namespace

// The expected default keys. The command ids are written as numbers and not taken from CommandIds,
// so a command that gets another number shows up as a mismatch. Several keys may lead to one
// command, as Ctrl+C and Ctrl+Insert both do to 504.
std::vector<KeyRow> keyMap()
{
    using K = juce::KeyPress;
    // JUCE's commandModifier is the Ctrl key on Windows and Linux and the Command key on macOS.
    constexpr int ctrl = juce::ModifierKeys::commandModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;

    return {
        { press ('c', ctrl), 504, "Ctrl+C copy" }, { press (K::insertKey, ctrl), 504, "Ctrl+Insert copy" },
        { press ('x', ctrl), 503, "Ctrl+X cut" }, { press (K::deleteKey, shift), 503, "Shift+Delete cut" },
        { press ('v', ctrl), 505, "Ctrl+V paste" }, { press (K::insertKey, shift), 505, "Shift+Insert paste" },
        { press ('v', ctrl | shift), 506, "Ctrl+Shift+V mix paste" },
        { press ('n', ctrl | shift), 507, "Ctrl+Shift+N paste to new" },
        { press ('t', ctrl), 508, "Ctrl+T trim" }, { press (K::deleteKey), 18, "Delete" },
        { press ('z', ctrl), 16, "Ctrl+Z undo" }, { press (K::backspaceKey, alt), 16, "Alt+Backspace undo" },
        { press ('y', ctrl), 17, "Ctrl+Y redo" }, { press ('a', ctrl), 4, "Ctrl+A select all" },
        { press ('a', ctrl | shift), 5, "Ctrl+Shift+A select view" }, { press (K::escapeKey), 6, "Esc deselect" },
        { press (K::F8Key), 515, "F8 add cue" }, { press ('8', alt), 516, "Alt+8 cue list" },
        { press (K::F12Key), 526, "F12 toggle view" }, { press (K::F2Key), 519, "F2 repeat (dialog)" },
        { press (K::F3Key), 520, "F3 repeat" }, { press ('b', ctrl), 521, "Ctrl+B both channels" },
        { press ('l', ctrl), 522, "Ctrl+L left channel" }, { press ('r', ctrl), 523, "Ctrl+R right channel" },
        { press ('m', ctrl), 29, "Ctrl+M insert into multitrack" },
        { press (K::F11Key), 524, "F11 convert sample type" },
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
        { press (K::spaceKey, ctrl), 562, "Ctrl+Space record" },
        { press (K::spaceKey, shift), 13, "Shift+Space play to end" },
        { press (K::spaceKey, ctrl | shift), 561, "Ctrl+Shift+Space play all" },
        { press (K::homeKey, ctrl | alt), 517, "Ctrl+Alt+Home previous cue" },
        { press (K::endKey, ctrl | alt), 518, "Ctrl+Alt+End next cue" },
        { press (','), 563, ", nudge clip left" }, { press ('.'), 564, ". nudge clip right" },
        { press ('n', ctrl), 501, "Ctrl+N new" }, { press ('o', ctrl), 1, "Ctrl+O open" },
        { press ('w', ctrl), 502, "Ctrl+W close" }, { press ('s', ctrl), 19, "Ctrl+S save" },
    };
}

void checkKeyMap (const SelfTestTarget& mc, int& failures)
{
    const auto rows = keyMap();
    const auto* keys = mc.getCommands().getCommandManager().getKeyMappings();
    juce::String mismatches;

    // Gathers the label of every wrong key first, so one failed line names them all and counts as
    // a single failure.
    for (const auto& row : rows)
        if (keys->findCommandForKeyPress (row.key) != row.id)
            mismatches << row.label << "; ";

    printCheck (failures, mismatches.isEmpty(), "Default key set: " + juce::String ((int) rows.size()) + " keys",
                mismatches);
}

void checkEditing (const SelfTestTarget& mc, int& failures)
{
    auto& d = mc.getDocument();
    const auto R = (juce::int64) d.getSampleRate();
    const auto L0 = d.getLength();
    const auto time = [&] (juce::int64 samples) { return formatTime (samples, d.getSampleRate()); };

    // Copies the second from R to 2R and inserts it at 0, which makes the document R longer and
    // leaves the pasted part selected.
    setSelection (d, R, 2 * R);
    runCommand (mc, CommandIds::copy);
    runCommand (mc, CommandIds::deselect);
    placeCursor (d, 0);
    runCommand (mc, CommandIds::paste);
    printCheck (failures, d.getLength() == L0 + R && d.getSelectionStart() == 0 && d.getSelectionEnd() == R,
                "copy 1-2 s, paste at start inserts 1 s", time (d.getLength()));

    // The insert moved the copied second from R to 2R. Sample 1000 must therefore equal sample 2R
    // + 1000, which is 89200 at 44100 Hz, and exactly, since a paste doesn't change the audio.
    printCheck (failures, sampleAt (d, 0, 1000) == sampleAt (d, 0, 2 * R + 1000), "pasted audio is the copied audio", {});

    // Takes out the second just pasted and puts it on the clipboard, where the next two pastes and
    // the mix paste find it.
    setSelection (d, 0, R);
    runCommand (mc, CommandIds::cut);
    printCheck (failures, d.getLength() == L0, "cut removes it again", time (d.getLength()));

    placeCursor (d, 3 * R);
    runCommand (mc, CommandIds::paste);
    printCheck (failures, d.getLength() == L0 + R, "paste the cut audio at 3 s", {});

    // R samples go and R samples come in, so the length has to stay at L0 + R.
    setSelection (d, 3 * R, 4 * R);
    runCommand (mc, CommandIds::paste);
    printCheck (failures, d.getLength() == L0 + R, "paste over a selection replaces it (same length)", {});

    auto& clipboards = mc.getCommands().getWindows().getClipboards();
    // Clipboards count from 0 in the code, so clipboard 2 has index 1. Nothing has been put on it
    // yet.
    runCommand (mc, CommandIds::clipboard2);
    printCheck (failures, clipboards.get (1).isEmpty() && clipboards.getCurrentIndex() == 1,
                "Ctrl+2 switches to an empty clipboard 2", {});

    {
        // Back to the clipboard that holds the cut audio, which the mix paste needs.
        runCommand (mc, CommandIds::clipboard1);
        auto& commands = mc.getCommands();
        // The repeat runs with these remembered values, overlap at 0 dB, so the clipboard goes in
        // unscaled.
        mc.getEffects().rememberValue ("Mix Paste/mode", 1);
        mc.getEffects().rememberValue ("Mix Paste/db", 0);
        placeCursor (d, 3 * R);
        // Read before the mix paste, 500 samples past the cursor, where sample 500 of the
        // clipboard will land. If this is 0.10 and the clipboard holds 0.05 there, the result must
        // be 0.15, and the length must stay the same.
        const auto a = sampleAt (d, 0, 3 * R + 500);
        commands.getWindows().repeatMixPaste();
        const auto b = sampleAt (d, 0, 3 * R + 500);
        float c = 0.0f;
        makeLayout (clipboards.get (0).segments)->read (0, 500, 1, &c);
        printCheck (failures, std::abs (b - (a + c)) < 1e-6f && d.getLength() == L0 + R,
                    "mix paste (overlap) adds the clipboard in",
                    juce::String (a, 4) + " + " + juce::String (c, 4) + " = " + juce::String (b, 4));
    }

    // The selection ends at 5R. One second was pasted in, so the test file itself has to be at
    // least 4 s long for this to fit.
    setSelection (d, 2 * R, 5 * R);
    runCommand (mc, CommandIds::trim);
    printCheck (failures, d.getLength() == 3 * R && ! d.hasSelection(), "Ctrl+T trims to the selection",
                time (d.getLength()));

    runCommand (mc, CommandIds::undo);
    printCheck (failures, d.getLength() == L0 + R, "Ctrl+Z undoes the trim", {});

    runCommand (mc, CommandIds::redo);
    // A click on a command item in a JUCE menu runs the command through the command manager and
    // then also calls menuItemSelected. These two lines repeat that sequence, so the second must
    // not undo again. If it did, the mix paste would be undone as well, the redo would bring back
    // only that, and the length would be L0 + R, not 3R.
    runCommand (mc, CommandIds::undo);
    mc.getCommands().menuItemSelected (CommandIds::undo, 0);
    runCommand (mc, CommandIds::redo);
    printCheck (failures, d.getLength() == 3 * R, "a menu click runs its command once (Edit > Undo undoes one step)",
                time (d.getLength()));

    // Undoes the trim once more, because the second cue goes to 4R, past the end of the trimmed
    // document.
    runCommand (mc, CommandIds::undo);
    placeCursor (d, R);
    runCommand (mc, CommandIds::addCue);
    placeCursor (d, 4 * R);
    runCommand (mc, CommandIds::addCue);
    // Between the two cues, so next has to go to 4R. Previous then starts on that cue and has to
    // pass over it to reach R.
    placeCursor (d, 2 * R);
    runCommand (mc, CommandIds::nextCue);
    const auto c = d.getCursor();
    runCommand (mc, CommandIds::previousCue);
    printCheck (failures, d.getCues().size() == 2 && c == 4 * R && d.getCursor() == R,
                "F8 cues, Ctrl+Alt+End / Home jump between them", {});

    // With an empty selection at the cursor, the left edge has to stay at 2R while the right edge
    // moves.
    placeCursor (d, 2 * R);
    runCommand (mc, CommandIds::extendRight);
    printCheck (failures, d.getSelectionStart() == 2 * R && d.getSelectionEnd() > 2 * R, "Shift+Right extends the selection from the cursor", {});

    const auto e = d.getSelectionEnd();
    runCommand (mc, CommandIds::selectionRightSideRight);
    printCheck (failures, d.getSelectionEnd() > e, "L moves the right edge right", {});

    runCommand (mc, CommandIds::editLeftChannel);
    printCheck (failures, d.getEditChannels() == 1, "Ctrl+L edits the left channel only", {});

    // Back on both channels, the effects have their turn before the zoom check.
    SelfTestsEffects::checkEffectsOnTheTestFile (mc, failures);

    runCommand (mc, CommandIds::zoomInVertically);
    // Expects a zoom of 0 before the command, so one step gives 1. The zoom out that follows puts
    // the view back for the later checks.
    const auto zoom = d.getVerticalZoom();
    runCommand (mc, CommandIds::zoomOutVertically);
    printCheck (failures, zoom == 1, "Alt+Up zooms in vertically", {});
}

void checkContextMenuAndOpenFiles (const SelfTestTarget& mc, int& failures)
{
    auto& d = mc.getDocument();
    const auto R = (juce::int64) d.getSampleRate();

    setSelection (d, R, 2 * R);
    auto states = editViewMenuStates (mc);
    juce::String missing;
    // Looks ids up with count, as the map's own [] would add an id that isn't there and read it as
    // disabled. The ids that are missing are gathered for the printed line.
    for (int id : { CommandIds::selectEntireWave, CommandIds::deselect, CommandIds::selectVisibleRange,
                    CommandIds::saveSelectionAs, CommandIds::insertIntoMultitrack, CommandIds::captureNoiseProfile,
                    CommandIds::clipboard1, CommandIds::clipboard6, CommandIds::cut, CommandIds::copy,
                    CommandIds::copyToNew, CommandIds::paste, CommandIds::mixPaste, CommandIds::deleteSelection,
                    CommandIds::trim, CommandIds::silenceEffect, CommandIds::addCue, CommandIds::convertSampleType })
        if (states.count (id) == 0)
            missing << id << " ";

    printCheck (failures, missing.isEmpty() && states[503] && states[572] && states[21],
                "right-click menu has the edit commands, enabled with a selection", missing);

    setSelection (d, 0, 0);
    states = editViewMenuStates (mc);
    // In the key table 503, 504 and 508 are cut, copy and trim. Select all, 4, must stay enabled
    // as it needs no selection.
    printCheck (failures, ! states[503] && ! states[504] && ! states[572] && ! states[508] && ! states[21] && states[4],
                "...and Cut / Copy / Trim / Save Selection greyed out without one", {});

    // Kept to recognise the first file when it comes back on screen.
    const auto f0 = d.getFile();
    const auto L2 = d.getLength();
    setSelection (d, R, 3 * R);
    // The same document object goes on showing whichever file is on screen, so d now describes the
    // new file: 2R long, from R to 3R, and with no file on disk.
    runCommand (mc, CommandIds::copyToNew);
    printCheck (failures, d.getLength() == 2 * R && d.getFile() == juce::File() && mc.getFiles().openFileCount() == 2
                              && mc.getFiles().currentFileIndex() == 1,
                "Copy to New opens the selection as a second open file", formatTime (d.getLength(), d.getSampleRate()));

    // Index 0 is the first file and 1 the new one. The selection from R to 3R was made before the
    // copy, so finding it again shows that the file's state was kept while it was off screen.
    mc.getFiles().switchToFile (0);
    printCheck (failures, d.getFile() == f0 && d.getLength() == L2 && d.getSelectionStart() == R && d.getSelectionEnd() == 3 * R && d.canUndo(),
                "switching back brings the first file in with its selection and undo history", {});

    mc.getFiles().switchToFile (1);
    printCheck (failures, d.getLength() == 2 * R && d.getFile() == juce::File(),
                "...and switching again brings the new one back", {});

    // The copy was never saved; clearing its flag lets Close run without the save question.
    d.setModified (false);

    runCommand (mc, CommandIds::closeFile);
    printCheck (failures, mc.getFiles().openFileCount() == 1 && mc.getFiles().currentFileIndex() == 0 && d.getFile() == f0 && d.getLength() == L2,
                "Close closes only the file on screen; the other becomes active", {});
}
} // namespace SelfTestsEditing
