#include "app/CommandTable.h"

#include "app/AutoEditController.h"
#include "app/BatchCommands.h"
#include "app/EffectsController.h"
#include "app/ExchangeController.h"
#include "app/FilesController.h"
#include "app/MicCheckController.h"
#include "app/MultitrackController.h"
#include "app/PluginsController.h"
#include "app/SessionController.h"

#include "ui/Theme.h"
#include "ui/CommandIds.h"

#include <algorithm>
#include <functional>
#include <map>

namespace
{
using juce::KeyPress;

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

KeyPress key (int code, int modifiers = 0)
{
    return commandKey (code, modifiers);
}

/** The parts of the table the feature controllers give. */
std::vector<CommandRows> featureParts()
{
    return { FilesController::commandRows(), SessionController::commandRows(), ExchangeController::commandRows(),
             BatchCommands::commandRows(), MicCheckController::commandRows(), MultitrackController::commandRows(),
             AutoEditController::commandRows(), EffectsController::commandRows(), PluginsController::commandRows() };
}

/** Every row, grouped by category as the key editor shows them. */
std::vector<CommandInfo> makeRows()
{
    using namespace CommandIds;

    return {
        // File
        { exitApp, "Exit", "File", { key ('q', ctrl) } },
        { newFile, "New", "File", { key ('n', ctrl) } },
        { closeFile, "Close", "File", { key ('w', ctrl), key (KeyPress::F4Key, ctrl), key (KeyPress::backspaceKey, shift) } },

        // Options
        { audioDeviceSettings, "Audio Device Settings...", "Options", { key (KeyPress::F4Key) } },
        { monitorRecordLevel, "Monitor Record Level", "Options", { key (KeyPress::F10Key) } },
        { keyboardShortcuts, "Keyboard Shortcuts...", "Options", { key ('k', alt), key (KeyPress::F1Key) } },
        { tempAudioFolder, "Temp Audio Folder...", "Options", {} },

        // Edit
        { undo, "Undo", "Edit", { key ('z', ctrl), key (KeyPress::backspaceKey, alt) } },
        { redo, "Redo", "Edit", { key ('y', ctrl), key ('z', ctrl | shift) } },
        { deleteSelection, "Delete Selection", "Edit", { key (KeyPress::deleteKey), key (KeyPress::backspaceKey) } },
        { selectEntireWave, "Select Entire Wave", "Edit", { key ('a', ctrl) } },
        { selectVisibleRange, "Select Visible Range", "Edit", { key ('a', ctrl | shift) } },
        { deselect, "Deselect", "Edit", { key (KeyPress::escapeKey) } },
        { cut, "Cut", "Edit", { key ('x', ctrl), key (KeyPress::deleteKey, shift) } },
        { copy, "Copy", "Edit", { key ('c', ctrl), key (KeyPress::insertKey, ctrl) } },
        { paste, "Paste", "Edit", { key ('v', ctrl), key (KeyPress::insertKey, shift) } },
        { mixPaste, "Mix Paste...", "Edit", { key ('v', ctrl | shift) } },
        { pasteToNew, "Paste to New", "Edit", { key ('n', ctrl | shift) } },
        { trim, "Trim", "Edit", { key ('t', ctrl) } },
        { clipboard1, "Clipboard 1", "Edit", { key ('1', ctrl) } },
        { clipboard2, "Clipboard 2", "Edit", { key ('2', ctrl) } },
        { clipboard3, "Clipboard 3", "Edit", { key ('3', ctrl) } },
        { clipboard4, "Clipboard 4", "Edit", { key ('4', ctrl) } },
        { clipboard5, "Clipboard 5", "Edit", { key ('5', ctrl) } },
        { clipboard6, "Clipboard 6", "Edit", { key ('6', ctrl) } },
        { addCue, "Add Cue", "Edit", { key (KeyPress::F8Key) } },
        { repeatLastWithDialog, "Repeat Last Command...", "Edit", { key (KeyPress::F2Key) } },
        { repeatLast, "Repeat Last Command", "Edit", { key (KeyPress::F3Key) } },
        { editBothChannels, "Edit Both Channels", "Edit", { key ('b', ctrl) } },
        { editLeftChannel, "Edit Left Channel", "Edit", { key ('l', ctrl) } },
        { editRightChannel, "Edit Right Channel", "Edit", { key ('r', ctrl) } },
        { zeroAdjustIn, "Zero Crossings: Adjust In", "Edit", { key ('i', shift) } },
        { zeroAdjustOut, "Zero Crossings: Adjust Out", "Edit", { key ('o', shift) } },
        { zeroLeftSideLeft, "Zero Crossings: Left Side Left", "Edit", { key ('h', shift) } },
        { zeroLeftSideRight, "Zero Crossings: Left Side Right", "Edit", { key ('j', shift) } },
        { zeroRightSideLeft, "Zero Crossings: Right Side Left", "Edit", { key ('k', shift) } },
        { zeroRightSideRight, "Zero Crossings: Right Side Right", "Edit", { key ('l', shift) } },
        { copyToNew, "Copy to New", "Edit", {} },

        // View
        { editView, "Edit View", "View", {} },
        { multitrackView, "Multitrack View", "View", {} },
        { zoomIn, "Zoom In", "View", { key (KeyPress::rightKey, alt), key ('=') } },
        { zoomOut, "Zoom Out", "View", { key (KeyPress::leftKey, alt), key ('-') } },
        { zoomOutFull, "Zoom Out Full", "View", {} },
        { zoomToSelection, "Zoom to Selection", "View", {} },
        { cueList, "Cue List", "View", { key ('8', alt) } },
        { properties, "Properties...", "View", { key ('p', ctrl) } },
        { toggleView, "Toggle Edit / Multitrack View", "View", { key (KeyPress::F12Key) } },
        { scrollToStart, "Scroll to Start", "View", { key (KeyPress::homeKey, ctrl) } },
        { scrollToEnd, "Scroll to End", "View", { key (KeyPress::endKey, ctrl) } },
        { scrollPageLeft, "Scroll a Page Left", "View", { key (KeyPress::pageUpKey, ctrl) } },
        { scrollPageRight, "Scroll a Page Right", "View", { key (KeyPress::pageDownKey, ctrl) } },
        { scrollLeft, "Scroll Left", "View", { key (KeyPress::leftKey, ctrl) } },
        { scrollRight, "Scroll Right", "View", { key (KeyPress::rightKey, ctrl) } },
        { zoomToLeftEdge, "Zoom to Left Edge of Selection", "View", { key (KeyPress::homeKey, alt) } },
        { zoomToRightEdge, "Zoom to Right Edge of Selection", "View", { key (KeyPress::endKey, alt) } },
        { zoomInVertically, "Zoom In Vertically", "View", { key (KeyPress::upKey, alt) } },
        { zoomOutVertically, "Zoom Out Vertically", "View", { key (KeyPress::downKey, alt) } },
        { spectralView, "Spectral View", "View", {} },
        { undoHistory, "Undo History", "View", {} },

        // Multitrack
        { nudgeClipLeft, "Nudge Clip Left", "Multitrack", { key (',') } },
        { nudgeClipRight, "Nudge Clip Right", "Multitrack", { key ('.') } },
        { previousClip, "Select Previous Clip in Track", "Multitrack", { key (KeyPress::upKey, ctrl) } },
        { nextClip, "Select Next Clip in Track", "Multitrack", { key (KeyPress::downKey, ctrl) } },
        { clearVolumeEnvelope, "Clear Volume Envelope Points", "Multitrack", { key (KeyPress::deleteKey, ctrl) } },
        { clearPanEnvelope, "Clear Pan Envelope Points", "Multitrack", { key (KeyPress::deleteKey, ctrl | shift) } },

        // Transport
        { play, "Play", "Transport", { key ('p', alt) } },
        { playToEnd, "Play to End", "Transport", { key (KeyPress::spaceKey, shift) } },
        { playLooped, "Play Looped", "Transport", {} },
        { stop, "Stop", "Transport", { key ('s', alt) } },
        { record, "Record", "Transport", {} },
        { punchAndRoll, "Punch and Roll", "Transport", {} },
        { previousCue, "Go to Previous Cue", "Transport", { key (KeyPress::homeKey, ctrl | alt) } },
        { nextCue, "Go to Next Cue", "Transport", { key (KeyPress::endKey, ctrl | alt) } },
        { goToStart, "Go to Start", "Transport", { key (KeyPress::homeKey) } },
        { goToEnd, "Go to End", "Transport", { key (KeyPress::endKey) } },
        { cursorPageLeft, "Cursor a Page Left", "Transport", { key (KeyPress::pageUpKey) } },
        { cursorPageRight, "Cursor a Page Right", "Transport", { key (KeyPress::pageDownKey) } },
        { cursorLeft, "Cursor Left", "Transport", { key (KeyPress::leftKey) } },
        { cursorRight, "Cursor Right", "Transport", { key (KeyPress::rightKey) } },
        { playStop, "Play / Stop", "Transport", { key (KeyPress::spaceKey) } },
        { playAll, "Play All", "Transport", { key (KeyPress::spaceKey, ctrl | shift) } },
        { recordStop, "Record / Stop Recording", "Transport", { key (KeyPress::spaceKey, ctrl) } },

        // Help
        { about, "About Wavelot", "Help", {} },
        { website, "Orvanel Website", "Help", {} },
        { checkForUpdates, "Check for Updates...", "Help", {} },
        { checkForUpdatesAutomatically, "Check for Updates Automatically", "Help", {} },
        { showLogFolder, "Show Log Folder", "Help", {} },

        // Selection
        { selectionLeftSideLeft, "Selection: Left Side Left", "Selection", { key ('h') } },
        { selectionLeftSideRight, "Selection: Left Side Right", "Selection", { key ('j') } },
        { selectionRightSideLeft, "Selection: Right Side Left", "Selection", { key ('k') } },
        { selectionRightSideRight, "Selection: Right Side Right", "Selection", { key ('l') } },
        { extendToStart, "Extend Selection to Start", "Selection", { key (KeyPress::homeKey, shift) } },
        { extendToEnd, "Extend Selection to End", "Selection", { key (KeyPress::endKey, shift) } },
        { extendPageLeft, "Extend Selection a Page Left", "Selection", { key (KeyPress::pageUpKey, shift) } },
        { extendPageRight, "Extend Selection a Page Right", "Selection", { key (KeyPress::pageDownKey, shift) } },
        { extendLeft, "Extend Selection Left", "Selection", { key (KeyPress::leftKey, shift) } },
        { extendRight, "Extend Selection Right", "Selection", { key (KeyPress::rightKey, shift) } },
    };
}

std::vector<CommandInfo> makeCommandTable()
{
    std::map<int, CommandInfo> byId;

    for (auto& row : makeRows())
        byId[row.id] = row;

    for (auto& part : featureParts())
        for (auto& row : part.rows)
        {
            jassert (byId.find (row.id) == byId.end());
            byId[row.id] = row;
        }

    std::vector<CommandInfo> table;

    for (int id : registrationOrder())
    {
        auto found = byId.find (id);
        jassert (found != byId.end());

        if (found != byId.end())
            table.push_back (found->second);
    }

    return table;
}

std::vector<int> idRange (int first, int last)
{
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back (id);
    return ids;
}

std::vector<int> joined (std::initializer_list<std::vector<int>> lists)
{
    std::vector<int> ids;
    for (auto& list : lists)
        ids.insert (ids.end(), list.begin(), list.end());
    return ids;
}

//==============================================================================
/** The shell's and the Edit View's rules, then the features'. */
std::vector<CommandRule> makeStateRules()
{
    using namespace CommandIds;
    using C = const CommandContext&;

    std::vector<CommandRule> rules {
        { { selectEntireWave }, [] (int, C c) { return c.view == EditorView::multitrack ? c.clips : c.audio; }, nullptr },
        { { deselect, zoomToSelection }, [] (int, C c) { return c.viewSelection(); }, nullptr },
        { { undo }, [] (int, C c) { return c.view == EditorView::multitrack ? c.sessionCanUndo : c.documentCanUndo; }, nullptr },
        { { redo }, [] (int, C c) { return c.view == EditorView::multitrack ? c.sessionCanRedo : c.documentCanRedo; }, nullptr },
        { { deleteSelection }, [] (int, C c) { return c.view == EditorView::multitrack ? c.selectedClip : c.audio && c.documentSelection; }, nullptr },
        { { editView }, nullptr, [] (int, C c) { return c.view == EditorView::edit; } },
        { { multitrackView }, nullptr, [] (int, C c) { return c.view == EditorView::multitrack; } },
        { { nudgeClipLeft, nudgeClipRight, clearVolumeEnvelope, clearPanEnvelope },
          [] (int, C c) { return c.selectedClip; }, nullptr },
        { { record, recordStop }, nullptr, [] (int, C c) { return c.recording; } },
        { { monitorRecordLevel }, nullptr, [] (int, C c) { return c.monitoring; } },
        { { checkForUpdatesAutomatically }, nullptr, [] (int, C c) { return c.automaticUpdateChecks; } },
        { { punchAndRoll }, [] (int, C c) { return c.ready(); }, nullptr },
        { { cut, copy, trim, copyToNew }, [] (int, C c) { return c.ready() && c.documentSelection; }, nullptr },
        { { mixPaste }, [] (int, C c) { return c.ready() && ! c.currentClipboardEmpty; }, nullptr },
        { { paste }, [] (int, C c) { return c.view == EditorView::edit && ! c.currentClipboardEmpty; }, nullptr },
        { { pasteToNew }, [] (int, C c) { return c.view == EditorView::edit && ! c.currentClipboardEmpty; }, nullptr },
        { idRange (clipboard1, clipboard6), nullptr, [] (int id, C c) { return id - clipboard1 == c.currentClipboard; } },
        { joined ({ { addCue }, idRange (zeroAdjustIn, zeroRightSideRight),
                    { zoomInVertically, zoomOutVertically } }),
          [] (int, C c) { return c.ready(); }, nullptr },
        { { cueList }, [] (int, C c) { return c.view == EditorView::edit; }, [] (int, C c) { return c.cueListOpen; } },
        { { previousCue, nextCue }, [] (int, C c) { return c.ready() && c.documentHasCues; }, nullptr },
        { { repeatLastWithDialog, repeatLast }, [] (int, C c) { return c.ready() && c.lastEffect != 0; }, nullptr },
        { { editBothChannels }, [] (int, C c) { return c.ready() && c.channels > 1; },
          [] (int, C c) { return c.view == EditorView::edit && c.editChannels == 3; } },
        { { editLeftChannel }, [] (int, C c) { return c.ready() && c.channels > 1; },
          [] (int, C c) { return c.view == EditorView::edit && c.editChannels == 1; } },
        { { editRightChannel }, [] (int, C c) { return c.ready() && c.channels > 1; },
          [] (int, C c) { return c.view == EditorView::edit && c.editChannels == 2; } },
        { { spectralView }, [] (int, C c) { return c.view == EditorView::edit; }, [] (int, C c) { return c.spectralView; } },
        { { undoHistory }, nullptr, [] (int, C c) { return c.undoHistoryVisible; } },
        { joined ({ { audioDeviceSettings, exitApp, selectVisibleRange, zoomIn, zoomOut, zoomOutFull,
                      play, stop, playToEnd, playLooped, about, website, checkForUpdates, newFile,
                      closeFile, properties, toggleView, keyboardShortcuts },
                    idRange (selectionLeftSideLeft, zoomToRightEdge),
                    { playStop, playAll, previousClip, nextClip, tempAudioFolder, showLogFolder } }),
          nullptr, nullptr },
    };

    for (auto& part : featureParts())
        rules.insert (rules.end(), part.rules.begin(), part.rules.end());

    return rules;
}

const std::vector<CommandRule>& stateRules()
{
    static const std::vector<CommandRule> rules = makeStateRules();
    return rules;
}

const CommandRule* findRule (int id)
{
    for (auto& rule : stateRules())
        if (std::find (rule.ids.begin(), rule.ids.end(), id) != rule.ids.end())
            return &rule;

    return nullptr;
}
} // namespace

//==============================================================================
juce::KeyPress commandKey (int keyCode, int modifiers)
{
    return juce::KeyPress (keyCode, juce::ModifierKeys (modifiers), 0);
}

const std::vector<CommandInfo>& commandTable()
{
    static const std::vector<CommandInfo> table = makeCommandTable();
    return table;
}

const CommandInfo* findCommand (int id)
{
    for (auto& row : commandTable())
        if (row.id == id)
            return &row;

    return nullptr;
}

void appendAllCommands (juce::Array<juce::CommandID>& ids)
{
    for (auto& row : commandTable())
        ids.add (row.id);
}

namespace
{
/** The table's rows and rules, for the questions asked of the table itself. */
const CommandRegistry& tableRegistry()
{
    static const CommandRegistry registry = makeCommandRegistry();
    return registry;
}
} // namespace

void registerCommandTable (CommandRegistry& registry)
{
    for (auto& row : commandTable())
    {
        CommandRegistration registration { row.id, row.name, row.category, row.keys, nullptr, nullptr, nullptr };

        if (const auto* rule = findRule (row.id))
        {
            registration.enabled = rule->enabled;
            registration.ticked = rule->ticked;
        }

        registry.add (std::move (registration));
    }
}

CommandRegistry makeCommandRegistry()
{
    CommandRegistry registry;
    registerCommandTable (registry);
    return registry;
}

CommandState commandState (int id, const CommandContext& context)
{
    return commandState (tableRegistry(), id, context);
}

CommandState commandState (const CommandRegistry& registry, int id, const CommandContext& context)
{
    return registry.state (id, context);
}

std::vector<std::vector<int>> commandStateRuleIds()
{
    std::vector<std::vector<int>> ids;

    for (auto& rule : stateRules())
        ids.push_back (rule.ids);

    return ids;
}

//==============================================================================
juce::File keysFile()
{
    return themeSettingFile().getSiblingFile ("keys.xml");
}

namespace
{
/** True when every entry maps a registered command to a valid key. */
bool isSoundKeyMapping (const juce::XmlElement& xml, const juce::ApplicationCommandManager& manager)
{
    if (! xml.hasTagName ("KEYMAPPINGS") || ! xml.getBoolAttribute ("basedOnDefaults", true))
        return false;

    for (auto* entry : xml.getChildIterator())
    {
        if (! entry->hasTagName ("MAPPING") && ! entry->hasTagName ("UNMAPPING"))
            return false;

        const auto id = entry->getStringAttribute ("commandId").getHexValue32();

        if (id == 0 || manager.getCommandForID (id) == nullptr)
            return false;

        if (! juce::KeyPress::createFromDescription (entry->getStringAttribute ("key")).isValid())
            return false;
    }

    return true;
}
} // namespace

bool loadKeyMappings (juce::KeyPressMappingSet& mappings, const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto xml = juce::parseXML (file);

    if (xml == nullptr || ! isSoundKeyMapping (*xml, mappings.getCommandManager()))
        return false;

    return mappings.restoreFromXml (*xml);
}

bool saveKeyMappings (const juce::KeyPressMappingSet& mappings, const juce::File& file)
{
    const auto xml = mappings.createXml (true);

    if (xml == nullptr)
        return false;

    return xml->writeTo (file);
}
