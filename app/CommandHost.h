#pragma once

#include "app/CommandTable.h"
#include "editview/EditViewHost.h"

/** What command dispatch needs of the main component beyond the Edit View
    commands: the command manager, the state the enabling rules read, and
    the operations behind the application commands 1-51 and the plain menu
    items. The defaults do nothing; an operation whose part of the editor is
    not built keeps its default and its command stays greyed out (see
    getBuiltFeatures). Message thread only.
*/
class CommandHost : public EditViewHost
{
public:
    virtual juce::ApplicationCommandManager& getCommandManager() = 0;

    /** The parts of the editor that are present (Features bits). */
    virtual unsigned getBuiltFeatures() const                       { return 0; }

    //==========================================================================
    // State the enabling rules read beyond the document and the clipboards.

    virtual bool isCueListOpen() const                              { return false; }
    virtual bool isUndoHistoryVisible() const                       { return false; }
    virtual bool isMonitoring() const                               { return false; }
    virtual bool hasNoiseProfile() const                            { return false; }
    virtual bool getAutomaticUpdateChecks() const                   { return true; }

    /** Fills the session's part of the context (clips, selection, tracks, undo, envelopes). */
    virtual void fillSessionState (CommandContext& /*context*/) const {}

    /** Gathers the context from the document, the clipboards and the queries above. */
    CommandContext makeCommandContext();

    //==========================================================================
    // Application commands.

    virtual void chooseFileToOpen()                                 {}
    virtual void showAudioDeviceSettings()                          {}
    virtual void quit()                                             {}
    virtual void zoomOut()                                          {}
    virtual void zoomOutFull()                                      {}
    virtual void zoomToSelection()                                  {}
    virtual void playToEnd()                                        {}
    virtual void playLooped()                                       {}
    virtual void showAbout()                                        {}
    virtual void openWebsite()                                      {}
    virtual void save()                                             {}
    virtual void saveAs (bool /*selectionOnly*/)                    {}
    virtual void exportBetweenCues()                                {}
    virtual void batchProcess()                                     {}
    virtual void checkForUpdates()                                  {}
    virtual void setAutomaticUpdateChecks (bool /*on*/)             {}

    /** Recording: 45 toggles monitoring, 48 opens the Mic Check, 51 starts punch-and-roll. */
    virtual void toggleMonitoring()                                 {}
    virtual void openMicCheck()                                     {}
    virtual void togglePunchAndRoll()                               {}

    /** The Multitrack View's commands (23-38 and the Multitrack View side of 4-6, 16-18). */
    virtual void performMultitrackCommand (int /*commandId*/)       {}

    virtual void showPluginManager()                                {}

    /** The known effect plug-ins: how many, opening entry n, and their menu (ids from 1000). */
    virtual int getNumPluginEffects() const                         { return 0; }
    virtual void openPluginEffect (int /*index*/)                   {}
    virtual juce::PopupMenu buildPluginsMenu()                      { return {}; }

    /** The Edit View's record-input choices and the one in use. */
    virtual juce::StringArray getRecordInputNames() const           { return {}; }
    virtual std::vector<std::pair<int, int>> getRecordInputPairs() const { return {}; }
    virtual std::pair<int, int> getRecordInputPair() const          { return { 0, 1 }; }
    virtual void setRecordInputPair (std::pair<int, int> /*pair*/)  {}

    /** The theme setting the View menu ticks (0 system, 1 light, 2 dark), and
        re-colouring everything for a new one. */
    virtual int getThemeSetting() const                             { return 0; }
    virtual void applyThemeSetting (int /*setting*/)                {}
};
