/*
 * Builds the popup menus from lists of command ids, with 0 standing for a separator line. The
 * command manager supplies the text and state of the command items, while the theme, record input
 * and plug-in entries take theirs from the PlainItems the caller passes in. Nothing is kept
 * between calls, so a menu shows the state at the moment it was built. Each finished menu goes
 * through applyKeyTexts before it is returned.
 */
#include "app/MenuModel.h"

#include "app/KeyText.h"
#include "ui/CommandIds.h"

namespace MenuModel
{
const char* const noPluginsText = "Plugins (none found - open the Plugin Manager)";

namespace
{
// Shares the list with the command ids, so no command may have the id 0. JUCE keeps 0 for "nothing
// chosen" in a popup menu anyway.
constexpr int separator = 0;

/** Adds command items in order; a 0 adds a separator line. */
void addCommands (juce::PopupMenu& menu, juce::ApplicationCommandManager& manager, std::initializer_list<int> ids)
{
    for (int id : ids)
    {
        // JUCE ignores a separator at the start of a menu or right after another one, so lists may
        // begin or end with one without drawing double lines. A command that isn't registered with
        // the manager adds no item.
        if (id == separator)
            menu.addSeparator();
        else
            menu.addCommandItem (&manager, id);
    }
}

// Makes the submenus that hold nothing but commands. The result is handed over by value, so the
// parent menu owns its own copy.
juce::PopupMenu commandMenu (juce::ApplicationCommandManager& manager, std::initializer_list<int> ids)
{
    juce::PopupMenu menu;
    addCommands (menu, manager, ids);
    return menu;
}

// Tells whether there is anything to show besides separator lines. The iterator stays on the top
// level, where an entry that opens a submenu counts as an item, whatever that submenu holds.
bool hasRealItem (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return true;

    return false;
}
} // namespace

// The position of a name here is the index buildMenu switches on, so "Effects" at 3 belongs to
// case 3. Adding or moving a name means renumbering the cases with it.
juce::StringArray menuBarNames()
{
    return { "File", "Edit", "View", "Effects", "Generate", "Analyze", "Multitrack", "Transport", "Options", "Help" };
}

// Fills one menu from top to bottom, so the order of the calls in a case is the order on screen.
// Some commands stand in several menus, such as micCheck in Transport and Options; they share one
// id and so one state. The cases that declare local menus need their own braces, because a switch
// may not jump past an initialisation.
juce::PopupMenu buildMenu (int index, juce::ApplicationCommandManager& m, const PlainItems& plain)
{
    using namespace CommandIds;
    juce::PopupMenu menu;

    switch (index)
    {
        case 0:
            addCommands (menu, m, { newFile, open, closeFile, separator, save, saveAs, saveSelectionAs, exportBetweenCues,
                                    separator, batchProcess, separator, newSession, openSession, saveSession,
                                    saveSessionAs, separator, mixDown, mixDownSelection, separator, exitApp });
            break;

        case 1:
            addCommands (menu, m, { undo, redo, repeatLastWithDialog, repeatLast, separator, cut, copy, copyToNew,
                                    paste, mixPaste, pasteToNew, separator, deleteSelection, trim, separator,
                                    selectEntireWave, selectVisibleRange, deselect, separator });
            menu.addSubMenu ("Edit Channel", commandMenu (m, { editBothChannels, editLeftChannel, editRightChannel }));
            menu.addSubMenu ("Clipboard", commandMenu (m, { clipboard1, clipboard2, clipboard3, clipboard4,
                                                            clipboard5, clipboard6 }));
            menu.addSubMenu ("Zero Crossings", commandMenu (m, { zeroAdjustIn, zeroAdjustOut, zeroLeftSideLeft,
                                                                 zeroLeftSideRight, zeroRightSideLeft, zeroRightSideRight }));
            addCommands (menu, m, { separator, addCue, convertSampleType, separator, insertIntoMultitrack });
            break;

        case 2:
        {
            addCommands (menu, m, { editView, multitrackView, toggleView, spectralView, separator, cueList, undoHistory,
                                    separator });
            menu.addSubMenu ("Zoom", commandMenu (m, { zoomIn, zoomOut, zoomOutFull, zoomToSelection, zoomToLeftEdge,
                                                       zoomToRightEdge, zoomInVertically, zoomOutVertically }));
            addCommands (menu, m, { separator, properties, separator });

            // These items have no command behind them, so the tick is worked out here from
            // themeSetting. A value outside 0 to 2 leaves all three unticked.
            juce::PopupMenu theme;
            theme.addItem (themeMatchSystem, "Match System", true, plain.themeSetting == 0);
            theme.addItem (themeLight, "Light", true, plain.themeSetting == 1);
            theme.addItem (themeDark, "Dark", true, plain.themeSetting == 2);
            menu.addSubMenu ("Theme", theme);
            break;
        }

        case 3:
            addCommands (menu, m, { autoEdit, separator, amplify, normalize, normalizeToLoudness, fadeIn, fadeOut,
                                    separator, graphicEqualizer, highPassFilter, lowPassFilter, hardLimiter,
                                    dynamicsProcessing, separator, cleanUpSpeech, deClip, captureNoiseProfile,
                                    noiseReduction, deleteSilence, separator, stretch, separator, silenceEffect, invert,
                                    reverse, removeDcOffset, separator });

            // With no plug-ins known, a greyed line explains why instead of a submenu that opens
            // on nothing. Its id is -1 because JUCE doesn't accept 0 for an item; being disabled,
            // it can't be chosen.
            if (hasRealItem (plain.pluginsMenu))
                menu.addSubMenu ("Plugins", plain.pluginsMenu, plain.pluginsEnabled);
            else
                menu.addItem (-1, noPluginsText, false, false);

            addCommands (menu, m, { pluginManager });
            break;

        case 4:
            addCommands (menu, m, { generateSilence, generateTones, generateNoise });
            break;

        case 5:
            addCommands (menu, m, { loudnessStatistics });
            break;

        case 6:
            addCommands (menu, m, { insertAudioFile, insertIntoMultitrack, separator, addTrack, deleteSelectedTrack,
                                    separator, splitAtCursor, deleteClip, crossfadeOverlaps, nudgeClipLeft,
                                    nudgeClipRight, previousClip, nextClip, separator, editVolumeEnvelopes,
                                    editPanEnvelopes, clearVolumeEnvelope, clearPanEnvelope, separator, mixDown,
                                    mixDownSelection });
            break;

        case 7:
            addCommands (menu, m, { playStop, play, playToEnd, playAll, playLooped, stop, separator, recordStop,
                                    punchAndRoll, micCheck, separator, goToStart, goToEnd, previousCue, nextCue });
            break;

        case 8:
        {
            addCommands (menu, m, { monitorRecordLevel, micCheck });

            juce::PopupMenu inputs;
            // The names and pairs are parallel lists, and the shorter one sets the count, so
            // neither is read past its end: 3 names with 2 pairs give 2 items. The item id is
            // recordInputBase plus the index, so the id chosen leads back to the pair. The tick
            // compares pairs, not names, and no item is ticked when recordInputPair isn't in the
            // list.
            const int n = std::min (plain.inputNames.size(), (int) plain.inputPairs.size());

            for (int i = 0; i < n; ++i)
                inputs.addItem (recordInputBase + i, plain.inputNames[i], true,
                                plain.inputPairs[(size_t) i] == plain.recordInputPair);

            menu.addSubMenu ("Edit View Record Input", inputs);
            addCommands (menu, m, { separator, audioDeviceSettings, tempAudioFolder, keyboardShortcuts });
            break;
        }

        case 9:
            addCommands (menu, m, { keyboardShortcuts, showLogFolder, separator, checkForUpdates,
                                    checkForUpdatesAutomatically, separator, about, website });
            break;

        default:
            break;
    }

    // Comes last so that it gets the whole menu; an item or submenu added below this line would
    // miss it.
    applyKeyTexts (menu);
    return menu;
}

// The clipboard choice is a submenu of the same six commands as in the Edit menu, so both show the
// same current clipboard.
juce::PopupMenu buildEditViewMenu (juce::ApplicationCommandManager& m)
{
    using namespace CommandIds;
    juce::PopupMenu menu;

    addCommands (menu, m, { selectEntireWave, deselect, selectVisibleRange, separator, saveSelectionAs, separator,
                            insertIntoMultitrack, separator, captureNoiseProfile, separator });
    menu.addSubMenu ("Set Current Clipboard", commandMenu (m, { clipboard1, clipboard2, clipboard3,
                                                                clipboard4, clipboard5, clipboard6 }));
    addCommands (menu, m, { cut, copy, copyToNew, paste, mixPaste, deleteSelection, separator, trim, silenceEffect,
                            separator, addCue, convertSampleType });
    applyKeyTexts (menu);
    return menu;
}
} // namespace MenuModel
