/*
 * Puts the Edit View's commands into the CommandRegistry, one row each: id, name, category, keys,
 * and the rules that enable and tick it. The rules read nothing but the CommandContext they are
 * handed, so they can be asked again whenever the state changes. Running a command goes the other
 * way, through an action that passes the row's id to EditCommands::perform. One Rows object
 * carries the registry and the commands through the three groups of rows.
 */
#include "app/EditViewCommands.h"

#include "app/CommandTable.h"
#include "editview/EditCommands.h"
#include "ui/CommandIds.h"

namespace
{
using namespace CommandIds;
using juce::KeyPress;
using C = const CommandContext&;

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

KeyPress key (int code, int modifiers = 0)
{
    return commandKey (code, modifiers);
}

// The state rules (none: always enabled, never ticked).
bool ready (int, C c)             { return c.ready(); }
bool readySelection (int, C c)    { return c.ready() && c.documentSelection; }
bool readyCues (int, C c)         { return c.ready() && c.documentHasCues; }
// Asks for ready() where pastable asks only for the Edit View, so Mix Paste and Paste need not be
// enabled together.
bool mixable (int, C c)           { return c.ready() && ! c.currentClipboardEmpty; }
bool pastable (int, C c)          { return c.view == EditorView::edit && ! c.currentClipboardEmpty; }
// The current clipboard counts from 0, so clipboard3 is ticked when it is 2. This needs the six
// clipboard ids to be consecutive and in order, starting at clipboard1.
bool currentClipboard (int id, C c) { return id - clipboard1 == c.currentClipboard; }
bool stereo (int, C c)            { return c.ready() && c.channels > 1; }
// editChannels is a bit mask: 1 is left, 2 is right, and 3 is both. Each of the three channel
// rules compares the whole value, so at most one of them is ticked, and none outside the Edit
// View.
bool bothChannels (int, C c)      { return c.view == EditorView::edit && c.editChannels == 3; }
bool leftChannel (int, C c)       { return c.view == EditorView::edit && c.editChannels == 1; }
bool rightChannel (int, C c)      { return c.view == EditorView::edit && c.editChannels == 2; }
bool inEditView (int, C c)        { return c.view == EditorView::edit; }
bool cueListOpen (int, C c)       { return c.cueListOpen; }
bool spectral (int, C c)          { return c.spectralView; }
bool undoHistoryShown (int, C c)  { return c.undoHistoryVisible; }

/** Registers one command of the Edit View, run by its commands. */
struct Rows
{
    CommandRegistry& registry;
    // Not owned. May be null, in which case the rows are registered with empty actions; otherwise
    // it must outlive the actions, which keep the bare pointer.
    EditCommands* commands;

    // A row with a tick rule but no enabling rule has to pass nullptr for enabled, since the two
    // are told apart only by their position.
    void operator() (int id, const char* name, const char* category, std::vector<KeyPress> keys,
                     CommandRegistration::Rule enabled = nullptr, CommandRegistration::Rule ticked = nullptr) const
    {
        CommandRegistry::Action action;

        // Copies the pointer and the id instead of capturing this: the Rows object is a local of
        // registerEditViewCommands and is gone by the time a command runs.
        if (commands != nullptr)
            action = [c = commands, id] { c->perform (id); };

        registry.add ({ id, name, category, std::move (keys), std::move (enabled), std::move (ticked), std::move (action) });
    }
};

/** The clipboards, trim, cues, channels and zero crossings, and two option windows. */
void registerEditing (const Rows& row)
{
    row (keyboardShortcuts, "Keyboard Shortcuts...", "Options", { key ('k', alt), key (KeyPress::F1Key) });
    row (tempAudioFolder, "Temp Audio Folder...", "Options", {});
    row (cut, "Cut", "Edit", { key ('x', ctrl), key (KeyPress::deleteKey, shift) }, readySelection);
    row (copy, "Copy", "Edit", { key ('c', ctrl), key (KeyPress::insertKey, ctrl) }, readySelection);
    row (paste, "Paste", "Edit", { key ('v', ctrl), key (KeyPress::insertKey, shift) }, pastable);
    row (mixPaste, "Mix Paste...", "Edit", { key ('v', ctrl | shift) }, mixable);
    row (pasteToNew, "Paste to New", "Edit", { key ('n', ctrl | shift) }, pastable);
    row (trim, "Trim", "Edit", { key ('t', ctrl) }, readySelection);
    // No enabling rule on the six clipboard rows, so an empty clipboard can still be made the
    // current one, ready to be filled.
    row (clipboard1, "Clipboard 1", "Edit", { key ('1', ctrl) }, nullptr, currentClipboard);
    row (clipboard2, "Clipboard 2", "Edit", { key ('2', ctrl) }, nullptr, currentClipboard);
    row (clipboard3, "Clipboard 3", "Edit", { key ('3', ctrl) }, nullptr, currentClipboard);
    row (clipboard4, "Clipboard 4", "Edit", { key ('4', ctrl) }, nullptr, currentClipboard);
    row (clipboard5, "Clipboard 5", "Edit", { key ('5', ctrl) }, nullptr, currentClipboard);
    row (clipboard6, "Clipboard 6", "Edit", { key ('6', ctrl) }, nullptr, currentClipboard);
    row (addCue, "Add Cue", "Edit", { key (KeyPress::F8Key) }, ready);
    // The two rules work apart: stereo greys out all three channel commands for a mono document,
    // while the tick goes on following editChannels.
    row (editBothChannels, "Edit Both Channels", "Edit", { key ('b', ctrl) }, stereo, bothChannels);
    row (editLeftChannel, "Edit Left Channel", "Edit", { key ('l', ctrl) }, stereo, leftChannel);
    row (editRightChannel, "Edit Right Channel", "Edit", { key ('r', ctrl) }, stereo, rightChannel);
    row (zeroAdjustIn, "Zero Crossings: Adjust In", "Edit", { key ('i', shift) }, ready);
    row (zeroAdjustOut, "Zero Crossings: Adjust Out", "Edit", { key ('o', shift) }, ready);
    // Shift with H, J, K and L adjusts the same side in the same direction as the plain letter
    // moves it in registerMoves; keep the two sets of keys in step.
    row (zeroLeftSideLeft, "Zero Crossings: Left Side Left", "Edit", { key ('h', shift) }, ready);
    row (zeroLeftSideRight, "Zero Crossings: Left Side Right", "Edit", { key ('j', shift) }, ready);
    row (zeroRightSideLeft, "Zero Crossings: Right Side Left", "Edit", { key ('k', shift) }, ready);
    row (zeroRightSideRight, "Zero Crossings: Right Side Right", "Edit", { key ('l', shift) }, ready);
    row (copyToNew, "Copy to New", "Edit", {}, readySelection);
}

/** The windows, the vertical zoom, the spectral view and the scroll and zoom moves. */
void registerViewing (const Rows& row)
{
    // Can be chosen only in the Edit View, but the tick follows the window itself, whichever view
    // shows.
    row (cueList, "Cue List", "View", { key ('8', alt) }, inEditView, cueListOpen);
    row (properties, "Properties...", "View", { key ('p', ctrl) });
    row (toggleView, "Toggle Edit / Multitrack View", "View", { key (KeyPress::F12Key) });
    // The modifier picks the family of a navigation key, here and in registerMoves. Home alone
    // moves the cursor, with Shift it extends the selection, with Ctrl it scrolls, with Alt it
    // zooms to an edge, and with Ctrl+Alt it jumps to a cue. A new shortcut on these keys has to
    // fit around that.
    row (scrollToStart, "Scroll to Start", "View", { key (KeyPress::homeKey, ctrl) });
    row (scrollToEnd, "Scroll to End", "View", { key (KeyPress::endKey, ctrl) });
    row (scrollPageLeft, "Scroll a Page Left", "View", { key (KeyPress::pageUpKey, ctrl) });
    row (scrollPageRight, "Scroll a Page Right", "View", { key (KeyPress::pageDownKey, ctrl) });
    row (scrollLeft, "Scroll Left", "View", { key (KeyPress::leftKey, ctrl) });
    row (scrollRight, "Scroll Right", "View", { key (KeyPress::rightKey, ctrl) });
    row (zoomToLeftEdge, "Zoom to Left Edge of Selection", "View", { key (KeyPress::homeKey, alt) });
    row (zoomToRightEdge, "Zoom to Right Edge of Selection", "View", { key (KeyPress::endKey, alt) });
    row (zoomInVertically, "Zoom In Vertically", "View", { key (KeyPress::upKey, alt) }, ready);
    row (zoomOutVertically, "Zoom Out Vertically", "View", { key (KeyPress::downKey, alt) }, ready);
    row (spectralView, "Spectral View", "View", {}, inEditView, spectral);
    row (undoHistory, "Undo History", "View", {}, nullptr, undoHistoryShown);
    row (showLogFolder, "Show Log Folder", "Help", {});
}

/** The cursor and selection moves and the cue jumps. */
void registerMoves (const Rows& row)
{
    // The cue jumps are the only moves here with a rule; the others stay enabled in every state,
    // so perform can be called for them at any time.
    row (previousCue, "Go to Previous Cue", "Transport", { key (KeyPress::homeKey, ctrl | alt) }, readyCues);
    row (nextCue, "Go to Next Cue", "Transport", { key (KeyPress::endKey, ctrl | alt) }, readyCues);
    row (goToStart, "Go to Start", "Transport", { key (KeyPress::homeKey) });
    row (goToEnd, "Go to End", "Transport", { key (KeyPress::endKey) });
    row (cursorPageLeft, "Cursor a Page Left", "Transport", { key (KeyPress::pageUpKey) });
    row (cursorPageRight, "Cursor a Page Right", "Transport", { key (KeyPress::pageDownKey) });
    row (cursorLeft, "Cursor Left", "Transport", { key (KeyPress::leftKey) });
    row (cursorRight, "Cursor Right", "Transport", { key (KeyPress::rightKey) });
    row (selectionLeftSideLeft, "Selection: Left Side Left", "Selection", { key ('h') });
    row (selectionLeftSideRight, "Selection: Left Side Right", "Selection", { key ('j') });
    row (selectionRightSideLeft, "Selection: Right Side Left", "Selection", { key ('k') });
    row (selectionRightSideRight, "Selection: Right Side Right", "Selection", { key ('l') });
    row (extendToStart, "Extend Selection to Start", "Selection", { key (KeyPress::homeKey, shift) });
    row (extendToEnd, "Extend Selection to End", "Selection", { key (KeyPress::endKey, shift) });
    row (extendPageLeft, "Extend Selection a Page Left", "Selection", { key (KeyPress::pageUpKey, shift) });
    row (extendPageRight, "Extend Selection a Page Right", "Selection", { key (KeyPress::pageDownKey, shift) });
    row (extendLeft, "Extend Selection Left", "Selection", { key (KeyPress::leftKey, shift) });
    row (extendRight, "Extend Selection Right", "Selection", { key (KeyPress::rightKey, shift) });
}
} // namespace

void registerEditViewCommands (CommandRegistry& registry, EditCommands* commands)
{
    const Rows row { registry, commands };
    registerEditing (row);
    registerViewing (row);
    registerMoves (row);
}
