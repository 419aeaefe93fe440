// The shell's own commands and the Edit View's: each registered with its
// name, category, default keys, state rule and action in one row, and the
// shell's commands that take more than a line, over the dispatcher's host.
#include "app/CommandDispatch.h"

#include "app/CommandTable.h"
#include "app/MultitrackController.h"
#include "ui/CommandIds.h"
#include "ui/Theme.h"
#include "ui/TimeRuler.h"

#include <iterator>

namespace
{
/** The themes' plain items of the View menu, in setting order. */
constexpr int themeItems[] { CommandIds::themeMatchSystem, CommandIds::themeLight, CommandIds::themeDark };

void selectWholeFile (CommandHost& host)
{
    auto& document = host.getDocument();
    document.setSelectionStart (0);
    document.setSelectionEnd (document.getLength());
    document.setCursor (0);
    document.setEditChannels (3);
    document.sendChangeMessage();
}

void selectTheVisibleRange (CommandHost& host)
{
    auto positions = host.getTargetPositions();
    positions.selStart = positions.viewStart;
    positions.selEnd = positions.viewEnd;
    positions.cursor = positions.viewStart;
    host.setTargetPositions (positions);
    host.notifyViewChanged();
}

void collapseSelection (CommandHost& host)
{
    auto positions = host.getTargetPositions();
    positions.selStart = positions.selEnd = positions.cursor;
    host.setTargetPositions (positions);

    if (host.getCurrentView() == EditorView::edit)
        host.getDocument().setEditChannels (3);

    host.notifyViewChanged();
}

void zoomInAboutSelection (CommandHost& host)
{
    const auto p = host.getTargetPositions();
    const auto anchor = p.hasSelection() ? (p.selStart + p.selEnd) / 2 : p.cursor;
    host.zoomViewAbout (0.5, anchor);
}

void undoOrRedo (CommandHost& host, bool undo)
{
    auto& target = host.getEditTarget();
    if (undo)
        target.undo();
    else
        target.redo();
    host.setStatus (undo ? "Undo" : "Redo");
}

void deleteTheSelection (CommandHost& host)
{
    auto& document = host.getDocument();

    if (! document.isLoaded() || ! document.hasSelection())
        return;

    const auto length = document.getSelectionEnd() - document.getSelectionStart();
    const bool silence = document.getNumChannels() >= 2 && document.getEditChannels() != 3;
    bool done = false;
    juce::String error;

    host.applyEdit ([&] { done = document.deleteSelection (error); });

    if (done)
        host.setStatus ((silence ? "Silenced " : "Deleted ") + formatTime (length, document.getSampleRate()));
    else if (error.isNotEmpty())
        host.setStatus (error);
}

void newFileOrSession (CommandHost& host, EditCommands& editCommands, CommandRegistry& registry, int id)
{
    // In the Multitrack View New and Close start a new session.
    if (host.getCurrentView() == EditorView::edit)
        editCommands.perform (id);
    else
        registry.run (CommandIds::newSession);
}

void playOrStop (CommandHost& host)
{
    // Space also ends a recording.
    if (host.isPlaying() || host.isPaused() || host.isRecording())
        host.stopTransport();
    else
        host.play();
}

void playAllOrPause (CommandHost& host)
{
    if (host.isPlaying())
    {
        host.togglePause();
        return;
    }

    const auto target = host.getTargetPositions();
    host.setReturnPosition (target.cursor);
    host.playRange (0, target.length, false);
}

void toggleAutomaticUpdateChecks (CommandHost& host)
{
    host.setAutomaticUpdateChecks (! host.getAutomaticUpdateChecks());
    host.getCommandManager().commandStatusChanged();
}

void punchAndRollOrStop (CommandHost& host)
{
    if (host.isRecording())
        host.stopTransport();
    else
        host.togglePunchAndRoll();
}

void chooseTheme (CommandHost& host, int setting)
{
    writeThemeSetting (setting);        // a failed write only loses the choice for the next run
    host.applyThemeSetting (setting);
    host.refreshMenus();
}
} // namespace

void CommandDispatcher::registerCommands (CommandRegistry& registry, CommandDispatcher* target,
                                          MultitrackController* multitrack)
{
    using namespace CommandIds;
    using juce::KeyPress;
    using C = const CommandContext&;
    using Rule = CommandRegistration::Rule;

    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;
    const auto key = [] (int code, int modifiers = 0) { return commandKey (code, modifiers); };

    // The shell's actions run on the dispatcher's host; the Edit View's in its own commands.
    using H = CommandHost&;
    CommandHost* host = target != nullptr ? &target->host : nullptr;
    const auto on = [host] (auto fn) { return actionOn (host, fn); };

    // The commands both views share: the Edit View's side here, the
    // session's in its controller.
    const auto shared = [&on, multitrack] (int id, void (*editViewSide) (CommandHost&))
    {
        return on ([multitrack, id, editViewSide] (H h)
        {
            if (h.getCurrentView() == EditorView::edit)
                editViewSide (h);
            else if (multitrack != nullptr)
                multitrack->performShared (id);
        });
    };

    // In the Multitrack View New and Close run New Session.
    const auto fileOrSession = [target, &registry] (int id) -> CommandRegistry::Action
    {
        if (target == nullptr)
            return nullptr;

        return [target, &registry, id] { newFileOrSession (target->host, target->editCommands, registry, id); };
    };

    const auto edit = [target] (int id) -> CommandRegistry::Action
    {
        if (target == nullptr)
            return nullptr;

        return [target, id] { target->editCommands.perform (id); };
    };

    // The state rules (none: always enabled, never ticked).
    const Rule ready = [] (int, C c) { return c.ready(); };
    const Rule readySelection = [] (int, C c) { return c.ready() && c.documentSelection; };
    const Rule readyCues = [] (int, C c) { return c.ready() && c.documentHasCues; };
    const Rule viewSelection = [] (int, C c) { return c.viewSelection(); };
    const Rule wholeWave = [] (int, C c) { return c.view == EditorView::multitrack ? c.clips : c.audio; };
    const Rule canUndo = [] (int, C c) { return c.view == EditorView::multitrack ? c.sessionCanUndo : c.documentCanUndo; };
    const Rule canRedo = [] (int, C c) { return c.view == EditorView::multitrack ? c.sessionCanRedo : c.documentCanRedo; };
    const Rule canDelete = [] (int, C c)
    {
        return c.view == EditorView::multitrack ? c.selectedClip : c.audio && c.documentSelection;
    };
    const Rule inEditView = [] (int, C c) { return c.view == EditorView::edit; };
    const Rule inMultitrackView = [] (int, C c) { return c.view == EditorView::multitrack; };
    const Rule recording = [] (int, C c) { return c.recording; };
    const Rule monitoring = [] (int, C c) { return c.monitoring; };
    const Rule automaticChecks = [] (int, C c) { return c.automaticUpdateChecks; };
    const Rule mixable = [] (int, C c) { return c.ready() && ! c.currentClipboardEmpty; };
    const Rule pastable = [] (int, C c) { return c.view == EditorView::edit && ! c.currentClipboardEmpty; };
    const Rule currentClipboard = [] (int id, C c) { return id - clipboard1 == c.currentClipboard; };
    const Rule cueListOpen = [] (int, C c) { return c.cueListOpen; };
    const Rule stereo = [] (int, C c) { return c.ready() && c.channels > 1; };
    const auto editing = [] (int channels) -> Rule
    {
        return [channels] (int, C c) { return c.view == EditorView::edit && c.editChannels == channels; };
    };
    const Rule bothChannels = editing (3), leftChannel = editing (1), rightChannel = editing (2);
    const Rule spectral = [] (int, C c) { return c.spectralView; };
    const Rule undoHistoryShown = [] (int, C c) { return c.undoHistoryVisible; };

    std::vector<CommandRegistration> rows {
        // File
        { exitApp, "Exit", "File", { key ('q', ctrl) }, nullptr, nullptr, on ([] (H h) { h.quit(); }) },
        { newFile, "New", "File", { key ('n', ctrl) },
          nullptr, nullptr, fileOrSession (newFile) },
        { closeFile, "Close", "File", { key ('w', ctrl), key (KeyPress::F4Key, ctrl), key (KeyPress::backspaceKey, shift) },
          nullptr, nullptr, fileOrSession (closeFile) },

        // Options
        { audioDeviceSettings, "Audio Device Settings...", "Options", { key (KeyPress::F4Key) },
          nullptr, nullptr, on ([] (H h) { h.showAudioDeviceSettings(); }) },
        { monitorRecordLevel, "Monitor Record Level", "Options", { key (KeyPress::F10Key) },
          nullptr, monitoring, on ([] (H h) { h.toggleMonitoring(); }) },
        { keyboardShortcuts, "Keyboard Shortcuts...", "Options", { key ('k', alt), key (KeyPress::F1Key) },
          nullptr, nullptr, edit (keyboardShortcuts) },
        { tempAudioFolder, "Temp Audio Folder...", "Options", {}, nullptr, nullptr, edit (tempAudioFolder) },

        // Edit
        { undo, "Undo", "Edit", { key ('z', ctrl), key (KeyPress::backspaceKey, alt) },
          canUndo, nullptr, on ([] (H h) { undoOrRedo (h, true); }) },
        { redo, "Redo", "Edit", { key ('y', ctrl), key ('z', ctrl | shift) },
          canRedo, nullptr, on ([] (H h) { undoOrRedo (h, false); }) },
        { deleteSelection, "Delete Selection", "Edit", { key (KeyPress::deleteKey), key (KeyPress::backspaceKey) },
          canDelete, nullptr, shared (deleteSelection, deleteTheSelection) },
        { selectEntireWave, "Select Entire Wave", "Edit", { key ('a', ctrl) },
          wholeWave, nullptr, shared (selectEntireWave, selectWholeFile) },
        { selectVisibleRange, "Select Visible Range", "Edit", { key ('a', ctrl | shift) },
          nullptr, nullptr, on (selectTheVisibleRange) },
        { deselect, "Deselect", "Edit", { key (KeyPress::escapeKey) },
          viewSelection, nullptr, on (collapseSelection) },
        { cut, "Cut", "Edit", { key ('x', ctrl), key (KeyPress::deleteKey, shift) },
          readySelection, nullptr, edit (cut) },
        { copy, "Copy", "Edit", { key ('c', ctrl), key (KeyPress::insertKey, ctrl) },
          readySelection, nullptr, edit (copy) },
        { paste, "Paste", "Edit", { key ('v', ctrl), key (KeyPress::insertKey, shift) },
          pastable, nullptr, edit (paste) },
        { mixPaste, "Mix Paste...", "Edit", { key ('v', ctrl | shift) }, mixable, nullptr, edit (mixPaste) },
        { pasteToNew, "Paste to New", "Edit", { key ('n', ctrl | shift) }, pastable, nullptr, edit (pasteToNew) },
        { trim, "Trim", "Edit", { key ('t', ctrl) }, readySelection, nullptr, edit (trim) },
        { clipboard1, "Clipboard 1", "Edit", { key ('1', ctrl) }, nullptr, currentClipboard, edit (clipboard1) },
        { clipboard2, "Clipboard 2", "Edit", { key ('2', ctrl) }, nullptr, currentClipboard, edit (clipboard2) },
        { clipboard3, "Clipboard 3", "Edit", { key ('3', ctrl) }, nullptr, currentClipboard, edit (clipboard3) },
        { clipboard4, "Clipboard 4", "Edit", { key ('4', ctrl) }, nullptr, currentClipboard, edit (clipboard4) },
        { clipboard5, "Clipboard 5", "Edit", { key ('5', ctrl) }, nullptr, currentClipboard, edit (clipboard5) },
        { clipboard6, "Clipboard 6", "Edit", { key ('6', ctrl) }, nullptr, currentClipboard, edit (clipboard6) },
        { addCue, "Add Cue", "Edit", { key (KeyPress::F8Key) }, ready, nullptr, edit (addCue) },
        { editBothChannels, "Edit Both Channels", "Edit", { key ('b', ctrl) },
          stereo, bothChannels, edit (editBothChannels) },
        { editLeftChannel, "Edit Left Channel", "Edit", { key ('l', ctrl) },
          stereo, leftChannel, edit (editLeftChannel) },
        { editRightChannel, "Edit Right Channel", "Edit", { key ('r', ctrl) },
          stereo, rightChannel, edit (editRightChannel) },
        { zeroAdjustIn, "Zero Crossings: Adjust In", "Edit", { key ('i', shift) },
          ready, nullptr, edit (zeroAdjustIn) },
        { zeroAdjustOut, "Zero Crossings: Adjust Out", "Edit", { key ('o', shift) },
          ready, nullptr, edit (zeroAdjustOut) },
        { zeroLeftSideLeft, "Zero Crossings: Left Side Left", "Edit", { key ('h', shift) },
          ready, nullptr, edit (zeroLeftSideLeft) },
        { zeroLeftSideRight, "Zero Crossings: Left Side Right", "Edit", { key ('j', shift) },
          ready, nullptr, edit (zeroLeftSideRight) },
        { zeroRightSideLeft, "Zero Crossings: Right Side Left", "Edit", { key ('k', shift) },
          ready, nullptr, edit (zeroRightSideLeft) },
        { zeroRightSideRight, "Zero Crossings: Right Side Right", "Edit", { key ('l', shift) },
          ready, nullptr, edit (zeroRightSideRight) },
        { copyToNew, "Copy to New", "Edit", {}, readySelection, nullptr, edit (copyToNew) },

        // View
        { editView, "Edit View", "View", {},
          nullptr, inEditView, on ([] (H h) { h.setView (EditorView::edit); }) },
        { multitrackView, "Multitrack View", "View", {},
          nullptr, inMultitrackView, on ([] (H h) { h.setView (EditorView::multitrack); }) },
        { zoomIn, "Zoom In", "View", { key (KeyPress::rightKey, alt), key ('=') },
          nullptr, nullptr, on (zoomInAboutSelection) },
        { zoomOut, "Zoom Out", "View", { key (KeyPress::leftKey, alt), key ('-') },
          nullptr, nullptr, on ([] (H h) { h.zoomOut(); }) },
        { zoomOutFull, "Zoom Out Full", "View", {}, nullptr, nullptr, on ([] (H h) { h.zoomOutFull(); }) },
        { zoomToSelection, "Zoom to Selection", "View", {},
          viewSelection, nullptr, on ([] (H h) { h.zoomToSelection(); }) },
        { cueList, "Cue List", "View", { key ('8', alt) }, inEditView, cueListOpen, edit (cueList) },
        { properties, "Properties...", "View", { key ('p', ctrl) }, nullptr, nullptr, edit (properties) },
        { toggleView, "Toggle Edit / Multitrack View", "View", { key (KeyPress::F12Key) },
          nullptr, nullptr, edit (toggleView) },
        { scrollToStart, "Scroll to Start", "View", { key (KeyPress::homeKey, ctrl) },
          nullptr, nullptr, edit (scrollToStart) },
        { scrollToEnd, "Scroll to End", "View", { key (KeyPress::endKey, ctrl) },
          nullptr, nullptr, edit (scrollToEnd) },
        { scrollPageLeft, "Scroll a Page Left", "View", { key (KeyPress::pageUpKey, ctrl) },
          nullptr, nullptr, edit (scrollPageLeft) },
        { scrollPageRight, "Scroll a Page Right", "View", { key (KeyPress::pageDownKey, ctrl) },
          nullptr, nullptr, edit (scrollPageRight) },
        { scrollLeft, "Scroll Left", "View", { key (KeyPress::leftKey, ctrl) }, nullptr, nullptr, edit (scrollLeft) },
        { scrollRight, "Scroll Right", "View", { key (KeyPress::rightKey, ctrl) },
          nullptr, nullptr, edit (scrollRight) },
        { zoomToLeftEdge, "Zoom to Left Edge of Selection", "View", { key (KeyPress::homeKey, alt) },
          nullptr, nullptr, edit (zoomToLeftEdge) },
        { zoomToRightEdge, "Zoom to Right Edge of Selection", "View", { key (KeyPress::endKey, alt) },
          nullptr, nullptr, edit (zoomToRightEdge) },
        { zoomInVertically, "Zoom In Vertically", "View", { key (KeyPress::upKey, alt) },
          ready, nullptr, edit (zoomInVertically) },
        { zoomOutVertically, "Zoom Out Vertically", "View", { key (KeyPress::downKey, alt) },
          ready, nullptr, edit (zoomOutVertically) },
        { spectralView, "Spectral View", "View", {}, inEditView, spectral, edit (spectralView) },
        { undoHistory, "Undo History", "View", {}, nullptr, undoHistoryShown, edit (undoHistory) },

        // Transport
        { play, "Play", "Transport", { key ('p', alt) }, nullptr, nullptr, on ([] (H h) { h.play(); }) },
        { playToEnd, "Play to End", "Transport", { key (KeyPress::spaceKey, shift) },
          nullptr, nullptr, on ([] (H h) { h.playToEnd(); }) },
        { playLooped, "Play Looped", "Transport", {}, nullptr, nullptr, on ([] (H h) { h.playLooped(); }) },
        { stop, "Stop", "Transport", { key ('s', alt) }, nullptr, nullptr, on ([] (H h) { h.stopTransport(); }) },
        { record, "Record", "Transport", {}, nullptr, recording, on ([] (H h) { h.toggleRecord(); }) },
        { punchAndRoll, "Punch and Roll", "Transport", {}, ready, nullptr, on (punchAndRollOrStop) },
        { previousCue, "Go to Previous Cue", "Transport", { key (KeyPress::homeKey, ctrl | alt) },
          readyCues, nullptr, edit (previousCue) },
        { nextCue, "Go to Next Cue", "Transport", { key (KeyPress::endKey, ctrl | alt) },
          readyCues, nullptr, edit (nextCue) },
        { goToStart, "Go to Start", "Transport", { key (KeyPress::homeKey) }, nullptr, nullptr, edit (goToStart) },
        { goToEnd, "Go to End", "Transport", { key (KeyPress::endKey) }, nullptr, nullptr, edit (goToEnd) },
        { cursorPageLeft, "Cursor a Page Left", "Transport", { key (KeyPress::pageUpKey) },
          nullptr, nullptr, edit (cursorPageLeft) },
        { cursorPageRight, "Cursor a Page Right", "Transport", { key (KeyPress::pageDownKey) },
          nullptr, nullptr, edit (cursorPageRight) },
        { cursorLeft, "Cursor Left", "Transport", { key (KeyPress::leftKey) }, nullptr, nullptr, edit (cursorLeft) },
        { cursorRight, "Cursor Right", "Transport", { key (KeyPress::rightKey) },
          nullptr, nullptr, edit (cursorRight) },
        { playStop, "Play / Stop", "Transport", { key (KeyPress::spaceKey) },
          nullptr, nullptr, on (playOrStop) },
        { playAll, "Play All", "Transport", { key (KeyPress::spaceKey, ctrl | shift) },
          nullptr, nullptr, on (playAllOrPause) },
        { recordStop, "Record / Stop Recording", "Transport", { key (KeyPress::spaceKey, ctrl) },
          nullptr, recording, on ([] (H h) { h.toggleRecord(); }) },

        // Help
        { about, "About Wavelot", "Help", {}, nullptr, nullptr, on ([] (H h) { h.showAbout(); }) },
        { website, "Orvanel Website", "Help", {}, nullptr, nullptr, on ([] (H h) { h.openWebsite(); }) },
        { checkForUpdates, "Check for Updates...", "Help", {},
          nullptr, nullptr, on ([] (H h) { h.checkForUpdates(); }) },
        { checkForUpdatesAutomatically, "Check for Updates Automatically", "Help", {},
          nullptr, automaticChecks, on (toggleAutomaticUpdateChecks) },
        { showLogFolder, "Show Log Folder", "Help", {}, nullptr, nullptr, edit (showLogFolder) },

        // Selection
        { selectionLeftSideLeft, "Selection: Left Side Left", "Selection", { key ('h') },
          nullptr, nullptr, edit (selectionLeftSideLeft) },
        { selectionLeftSideRight, "Selection: Left Side Right", "Selection", { key ('j') },
          nullptr, nullptr, edit (selectionLeftSideRight) },
        { selectionRightSideLeft, "Selection: Right Side Left", "Selection", { key ('k') },
          nullptr, nullptr, edit (selectionRightSideLeft) },
        { selectionRightSideRight, "Selection: Right Side Right", "Selection", { key ('l') },
          nullptr, nullptr, edit (selectionRightSideRight) },
        { extendToStart, "Extend Selection to Start", "Selection", { key (KeyPress::homeKey, shift) },
          nullptr, nullptr, edit (extendToStart) },
        { extendToEnd, "Extend Selection to End", "Selection", { key (KeyPress::endKey, shift) },
          nullptr, nullptr, edit (extendToEnd) },
        { extendPageLeft, "Extend Selection a Page Left", "Selection", { key (KeyPress::pageUpKey, shift) },
          nullptr, nullptr, edit (extendPageLeft) },
        { extendPageRight, "Extend Selection a Page Right", "Selection", { key (KeyPress::pageDownKey, shift) },
          nullptr, nullptr, edit (extendPageRight) },
        { extendLeft, "Extend Selection Left", "Selection", { key (KeyPress::leftKey, shift) },
          nullptr, nullptr, edit (extendLeft) },
        { extendRight, "Extend Selection Right", "Selection", { key (KeyPress::rightKey, shift) },
          nullptr, nullptr, edit (extendRight) },
    };

    for (auto& row : rows)
        registry.add (std::move (row));

    if (target != nullptr)
        for (int setting = 0; setting < (int) std::size (themeItems); ++setting)
            registry.setItem (themeItems[setting], [host, setting] { chooseTheme (*host, setting); });
}
