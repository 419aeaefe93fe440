// The shell's own commands, each registered with its name, category,
// default keys, state rule and action in one row, and those that take more
// than a line, over the dispatcher's parts; the Edit View's own follow.
#include "app/CommandDispatch.h"

#include "app/CommandTable.h"
#include "app/EditViewCommands.h"
#include "app/MultitrackController.h"
#include "ui/CommandIds.h"
#include "ui/Theme.h"
#include "ui/TimeRuler.h"

#include <iterator>

namespace
{
/** The themes' plain items of the View menu, in setting order. */
constexpr int themeItems[] { CommandIds::themeMatchSystem, CommandIds::themeLight, CommandIds::themeDark };

// Works on the document itself, not on the showing view's positions. The edit channels go back to
// 3, the value with which deleteTheSelection cuts a stereo range out instead of silencing it. The
// change message is sent last, once the selection, cursor and channels agree.
void selectWholeFile (EditViewHost& host)
{
    auto& document = host.getDocument();
    document.setSelectionStart (0);
    document.setSelectionEnd (document.getLength());
    document.setCursor (0);
    document.setEditChannels (3);
    document.sendChangeMessage();
}

// Goes through the target positions, so it serves whichever view is showing. The positions are
// changed as one copy and written back together, with the cursor at the start of the new
// selection.
void selectTheVisibleRange (EditViewHost& host)
{
    auto positions = host.getTargetPositions();
    positions.selStart = positions.viewStart;
    positions.selEnd = positions.viewEnd;
    positions.cursor = positions.viewStart;
    host.setTargetPositions (positions);
    host.notifyViewChanged();
}

// Collapses onto the cursor, not onto the start of the selection: with 1000 to 5000 selected and
// the cursor at 3000, both ends become 3000.
void collapseSelection (EditViewHost& host)
{
    auto positions = host.getTargetPositions();
    positions.selStart = positions.selEnd = positions.cursor;
    host.setTargetPositions (positions);

    // The edit channels belong to the document, so a Deselect in the Multitrack View must leave
    // them alone.
    if (host.getViews().currentView() == EditorView::edit)
        host.getDocument().setEditChannels (3);

    host.notifyViewChanged();
}

// The anchor is the middle of the selection, so 1000 to 5000 zooms about 3000; without a selection
// it is the cursor.
void zoomInAboutSelection (EditViewHost& host)
{
    const auto p = host.getTargetPositions();
    const auto anchor = p.hasSelection() ? (p.selStart + p.selEnd) / 2 : p.cursor;
    host.getViews().viewport().zoomAbout (0.5, anchor);
}

// The target is that of the showing view, which matches the canUndo and canRedo rules: they read
// the session's or the document's state by the same view. The status text is set without asking
// whether a step was undone.
void undoOrRedo (EditViewHost& host, bool undo)
{
    auto& target = host.getViews().target();
    if (undo)
        target.undo();
    else
        target.redo();
    host.getStatusLine().setStatus (undo ? "Undo" : "Redo");
}

void deleteTheSelection (EditViewHost& host)
{
    auto& document = host.getDocument();

    if (! document.isLoaded() || ! document.hasSelection())
        return;

    // The length and the kind of delete are worked out before the edit, because the selection they
    // are read from may be gone after it.
    const auto length = document.getSelectionEnd() - document.getSelectionStart();
    // With one channel of a stereo file chosen, the range is reported as silenced: taking samples
    // out of one channel would leave it shorter than the other. A mono file counts as a plain
    // delete whatever its edit channels are.
    const bool silence = document.getNumChannels() >= 2 && document.getEditChannels() != 3;
    bool done = false;
    juce::String error;

    // The edit runs inside applyEdit and reports back through done and error. If neither is set,
    // the status line keeps its old text.
    host.getEdits().applyEdit (document, [&] { done = document.deleteSelection (error); });

    if (done)
        host.getStatusLine().setStatus ((silence ? "Silenced " : "Deleted ") + formatTime (length, document.getSampleRate()));
    else if (error.isNotEmpty())
        host.getStatusLine().setStatus (error);
}

// The id matters in the Edit View, where New and Close differ. The other road goes through the
// registry by id, so this code needs no link to the session controller, and the command is looked
// up when it runs, not when the rows are registered.
void newFileOrSession (EditViewHost& host, EditCommands& editCommands, CommandRegistry& registry, int id)
{
    // In the Multitrack View New and Close start a new session.
    if (host.getViews().currentView() == EditorView::edit)
        editCommands.perform (id);
    else
        registry.run (CommandIds::newSession);
}

void playOrStop (CommandDispatcher& dispatcher)
{
    // Space also ends a recording.
    auto& host = dispatcher.getEditView();
    // Paused playback counts as running here, so Space stops it for good and does not resume it.
    if (host.isPlaying() || host.isPaused() || dispatcher.isRecording())
        host.getShell().stopTransport();
    else
        host.play();
}

// Pressed during playback this toggles the pause, unlike playOrStop, which stops.
void playAllOrPause (EditViewHost& host)
{
    if (host.isPlaying())
    {
        host.togglePause();
        return;
    }

    const auto target = host.getTargetPositions();
    // The cursor is noted as the place to return to before playback starts from 0, since playing
    // the whole length would otherwise lose where the user was.
    host.setReturnPosition (target.cursor);
    host.playRange (0, target.length, false);
}

// The new state is the opposite of what the shell reports now. The command manager is then told,
// so that menus and buttons showing the tick ask for it again.
void toggleAutomaticUpdateChecks (CommandDispatcher& dispatcher)
{
    auto& shell = dispatcher.getShell();
    shell.setAutomaticUpdateChecks (! shell.getAutomaticUpdateChecks());
    dispatcher.getCommandManager().commandStatusChanged();
}

// While recording, this ends the recording however it was started, so the same command serves to
// start and to stop.
void punchAndRollOrStop (CommandDispatcher& dispatcher)
{
    if (dispatcher.isRecording())
        dispatcher.getEditView().getShell().stopTransport();
    else
        dispatcher.getShell().togglePunchAndRoll();
}

// The setting is an index into themeItems: 0 follows the system, 1 is light and 2 is dark. The
// menus are refreshed last, once the new theme is in force.
void chooseTheme (CommandDispatcher& dispatcher, int setting)
{
    writeThemeSetting (setting);        // a failed write only loses the choice for the next run
    dispatcher.getShell().applyThemeSetting (setting);
    dispatcher.getEditView().getShell().refreshMenus();
}

// The state rules (none: always enabled, never ticked).
using C = const CommandContext&;
// Each rule gets the command's id, unused here, and reads nothing but the context, so one rule can
// serve several commands. The same functions fit both the enabled and the ticked place of a row.
bool viewSelection (int, C c)    { return c.viewSelection(); }
bool wholeWave (int, C c)        { return c.view == EditorView::multitrack ? c.clips : c.audio; }
bool canUndo (int, C c)          { return c.view == EditorView::multitrack ? c.sessionCanUndo : c.documentCanUndo; }
bool canRedo (int, C c)          { return c.view == EditorView::multitrack ? c.sessionCanRedo : c.documentCanRedo; }
// The && binds tighter than the ?:, so the multitrack side asks for a selected clip alone and the
// Edit View side for both audio and a selection.
bool canDelete (int, C c)        { return c.view == EditorView::multitrack ? c.selectedClip : c.audio && c.documentSelection; }
bool inEditView (int, C c)       { return c.view == EditorView::edit; }
bool inMultitrackView (int, C c) { return c.view == EditorView::multitrack; }
bool ready (int, C c)            { return c.ready(); }
bool recording (int, C c)        { return c.recording; }
bool monitoring (int, C c)       { return c.monitoring; }
bool automaticChecks (int, C c)  { return c.automaticUpdateChecks; }
} // namespace

// Can run without a target: the rows are then registered with their names, keys and rules but
// without actions. The multitrack controller may be null too, in which case the shared commands do
// nothing in the Multitrack View.
void CommandDispatcher::registerCommands (CommandRegistry& registry, CommandDispatcher* target,
                                          MultitrackController* multitrack)
{
    using namespace CommandIds;
    using juce::KeyPress;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;
    const auto key = [] (int code, int modifiers = 0) { return commandKey (code, modifiers); };

    // The shell's actions run on the dispatcher's parts.
    using H = CommandDispatcher&;
    const auto on = [target] (auto fn) { return actionOn (target, fn); };

    // The document, view and transport actions run on its Edit View host.
    using V = EditViewHost&;
    // The host's address is taken only from a real target; a null one is passed on, so that
    // actionOn gives no action for these rows either.
    EditViewHost* viewHost = target != nullptr ? &target->getEditView() : nullptr;
    const auto onView = [viewHost] (auto fn) { return actionOn (viewHost, fn); };

    // The commands both views share: the Edit View's side here, the
    // session's in its controller.
    const auto shared = [&onView, multitrack] (int id, void (*editViewSide) (EditViewHost&))
    {
        // The view is asked for when the command runs, not when it is registered. The action holds
        // its values by copy, because it outlives this call.
        return onView ([multitrack, id, editViewSide] (V h)
        {
            if (h.getViews().currentView() == EditorView::edit)
                editViewSide (h);
            else if (multitrack != nullptr)
                multitrack->performShared (id);
        });
    };

    // In the Multitrack View New and Close run New Session.
    const auto fileOrSession = [target, &registry] (int id) -> CommandRegistry::Action
    {
        // The null becomes an empty action, in line with what actionOn gives for a null target.
        if (target == nullptr)
            return nullptr;

        // The registry is held by reference and must still be there when the action runs. It is
        // needed for New Session, which another controller registers.
        return [target, &registry, id] { newFileOrSession (target->getEditView(), target->editCommands, registry, id); };
    };

    // A row holds id, name, category, default keys, enabled rule, ticked rule and action, in that
    // order. The two rules have the same type, so swapping them would compile and turn a tick into
    // a condition. Space appears four times and is told apart by its modifiers: plain for Play /
    // Stop, Shift for Play to End, Ctrl for Record and both for Play All. A new row's keys must
    // not clash with these.
    std::vector<CommandRegistration> rows {
        // File
        { exitApp, "Exit", "File", { key ('q', ctrl) }, nullptr, nullptr, on ([] (H h) { h.getShell().quit(); }) },
        { newFile, "New", "File", { key ('n', ctrl) }, nullptr, nullptr, fileOrSession (newFile) },
        { closeFile, "Close", "File", { key ('w', ctrl), key (KeyPress::F4Key, ctrl), key (KeyPress::backspaceKey, shift) },
          nullptr, nullptr, fileOrSession (closeFile) },

        // Options
        { audioDeviceSettings, "Audio Device Settings...", "Options", { key (KeyPress::F4Key) },
          nullptr, nullptr, on ([] (H h) { h.getShell().showAudioDeviceSettings(); }) },
        { monitorRecordLevel, "Monitor Record Level", "Options", { key (KeyPress::F10Key) },
          nullptr, monitoring, on ([] (H h) { h.getShell().toggleMonitoring(); }) },

        // Edit
        { undo, "Undo", "Edit", { key ('z', ctrl), key (KeyPress::backspaceKey, alt) },
          canUndo, nullptr, onView ([] (V h) { undoOrRedo (h, true); }) },
        { redo, "Redo", "Edit", { key ('y', ctrl), key ('z', ctrl | shift) },
          canRedo, nullptr, onView ([] (V h) { undoOrRedo (h, false); }) },
        { deleteSelection, "Delete Selection", "Edit", { key (KeyPress::deleteKey), key (KeyPress::backspaceKey) },
          canDelete, nullptr, shared (deleteSelection, deleteTheSelection) },
        { selectEntireWave, "Select Entire Wave", "Edit", { key ('a', ctrl) },
          wholeWave, nullptr, shared (selectEntireWave, selectWholeFile) },
        { selectVisibleRange, "Select Visible Range", "Edit", { key ('a', ctrl | shift) },
          nullptr, nullptr, onView (selectTheVisibleRange) },
        { deselect, "Deselect", "Edit", { key (KeyPress::escapeKey) }, viewSelection, nullptr, onView (collapseSelection) },

        // View
        { editView, "Edit View", "View", {}, nullptr, inEditView, onView ([] (V h) { h.getShell().setView (EditorView::edit); }) },
        { multitrackView, "Multitrack View", "View", {},
          nullptr, inMultitrackView, onView ([] (V h) { h.getShell().setView (EditorView::multitrack); }) },
        { zoomIn, "Zoom In", "View", { key (KeyPress::rightKey, alt), key ('=') },
          nullptr, nullptr, onView (zoomInAboutSelection) },
        { zoomOut, "Zoom Out", "View", { key (KeyPress::leftKey, alt), key ('-') },
          nullptr, nullptr, onView ([] (V h) { h.getViews().zoomOut(); }) },
        { zoomOutFull, "Zoom Out Full", "View", {}, nullptr, nullptr, onView ([] (V h) { h.getViews().viewport().zoomOutFull(); }) },
        { zoomToSelection, "Zoom to Selection", "View", {},
          viewSelection, nullptr, onView ([] (V h) { h.getViews().viewport().zoomToSelection(); }) },

        // Transport
        { play, "Play", "Transport", { key ('p', alt) }, nullptr, nullptr, onView ([] (V h) { h.play(); }) },
        { playToEnd, "Play to End", "Transport", { key (KeyPress::spaceKey, shift) },
          nullptr, nullptr, onView ([] (V h) { h.playToEnd(); }) },
        { playLooped, "Play Looped", "Transport", {}, nullptr, nullptr, onView ([] (V h) { h.playLooped(); }) },
        { stop, "Stop", "Transport", { key ('s', alt) }, nullptr, nullptr, onView ([] (V h) { h.getShell().stopTransport(); }) },
        { record, "Record", "Transport", {}, nullptr, recording, on ([] (H h) { h.getShell().toggleRecord(); }) },
        { punchAndRoll, "Punch and Roll", "Transport", {}, ready, nullptr, on (punchAndRollOrStop) },
        { playStop, "Play / Stop", "Transport", { key (KeyPress::spaceKey) }, nullptr, nullptr, on (playOrStop) },
        { playAll, "Play All", "Transport", { key (KeyPress::spaceKey, ctrl | shift) },
          nullptr, nullptr, onView (playAllOrPause) },
        { recordStop, "Record / Stop Recording", "Transport", { key (KeyPress::spaceKey, ctrl) },
          nullptr, recording, on ([] (H h) { h.getShell().toggleRecord(); }) },

        // Help
        { about, "About Wavelot", "Help", {}, nullptr, nullptr, on ([] (H h) { h.getShell().showAbout(); }) },
        { website, "Orvanel Website", "Help", {}, nullptr, nullptr, on ([] (H h) { h.getShell().openWebsite(); }) },
        { checkForUpdates, "Check for Updates...", "Help", {},
          nullptr, nullptr, on ([] (H h) { h.getShell().checkForUpdates(); }) },
        { checkForUpdatesAutomatically, "Check for Updates Automatically", "Help", {},
          nullptr, automaticChecks, on (toggleAutomaticUpdateChecks) },
    };

    // Each row is moved out, which is fine because the list is not used again after this loop.
    for (auto& row : rows)
        registry.add (std::move (row));

    // Comes before the null test below, so the Edit View's rows are registered without a target as
    // well.
    registerEditViewCommands (registry, target != nullptr ? &target->editCommands : nullptr);

    if (target == nullptr)
        return;

    // The theme entries are plain items with an action, not rows, so without a target there is
    // nothing to set for them. The position in the array becomes the setting: item 1, themeLight,
    // calls chooseTheme with 1. Reordering the array would change what the saved settings mean.
    // The setting is captured by value, as the loop variable is gone when the item is picked.
    for (int setting = 0; setting < (int) std::size (themeItems); ++setting)
        registry.setItem (themeItems[setting], [target, setting] { chooseTheme (*target, setting); });
}
