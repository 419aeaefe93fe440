#pragma once

#include "editview/Clipboards.h"
#include "editview/SelectionMoves.h"

#include <functional>

/** What the Edit View commands need of the window that owns the live
    document, the clipboards, the players and the views: the main component.

    The commands never reach into windows or players themselves; they ask
    through this interface, so they can be driven without a window. The
    defaults do nothing (or act on the document directly where that is the
    whole job), so an owner overrides what it has; a subsystem that is not
    built keeps its default and its commands stay greyed out by the command
    table. Message thread only.
*/
class EditViewHost
{
public:
    virtual ~EditViewHost() = default;

    //==========================================================================
    /** The live document of the Edit View (the same object while files are switched). */
    virtual AudioDocument& getDocument() = 0;

    virtual Clipboards& getClipboards() = 0;

    /** 0 the Edit View, 1 the Multitrack View. */
    virtual int getCurrentView() const                      { return 0; }
    virtual void setView (int /*view*/)                     {}

    virtual void setStatus (const juce::String& /*text*/)   {}
    virtual void refreshMenus()                             {}

    //==========================================================================
    // Edits and files.

    /** Runs one document edit with the transport stopped and the player
        detached around it; drops it when no document is loaded. */
    virtual void applyEdit (const std::function<void()>& edit)
    {
        if (getDocument().isLoaded())
            edit();
    }

    /** Makes a new empty document current (an empty current one is kept as it is). */
    virtual void newFile()                                  {}
    virtual void closeCurrentFile()                         {}
    virtual void newSession()                               {}
    virtual void updateTitle()                              {}
    virtual void refreshFileList()                          {}
    virtual void clearTransportSource()                     {}
    virtual void attachPlayer()                             {}

    //==========================================================================
    // Transport.

    virtual bool isPlaying() const                          { return false; }
    virtual bool isPaused() const                           { return false; }
    virtual bool isRecording() const                        { return false; }

    /** The play head while playing or paused, else -1. */
    virtual juce::int64 getPlayPosition() const             { return -1; }
    virtual void stopTransport()                            {}
    virtual void play()                                     {}
    virtual void playRange (juce::int64 /*start*/, juce::int64 /*end*/, bool /*loop*/) {}
    virtual void togglePause()                              {}
    virtual void skipSeconds (double /*seconds*/)           {}
    virtual void setReturnPosition (juce::int64 /*position*/) {}
    virtual void toggleRecord()                             {}

    //==========================================================================
    // The edit target of the current view: the document in the Edit View,
    // the session in the Multitrack View.

    virtual EditPositions getTargetPositions()              { return EditPositions::of (getDocument()); }

    /** Stores the cursor and the selection (not the view range). */
    virtual void setTargetPositions (const EditPositions& positions)
    {
        auto& document = getDocument();
        document.setCursor (positions.cursor);
        document.setSelectionStart (positions.selStart);
        document.setSelectionEnd (positions.selEnd);
    }

    /** Scrolls the current view to start at a position, keeping its width
        (the Edit View keeps it inside the file); sends the change message. */
    virtual void scrollViewTo (juce::int64 start) = 0;

    /** Scales the current view's width about an anchor; sends the change message. */
    virtual void zoomViewAbout (double factor, juce::int64 anchor) = 0;

    /** The change message of the current view's target. */
    virtual void notifyViewChanged()                        { getDocument().sendChangeMessage(); }

    //==========================================================================
    // Windows and the commands of other subsystems.

    virtual void showUndoHistory()                          {}
    virtual void showCueList()                              {}
    virtual void showProperties()                           {}
    virtual void showShortcuts()                            {}
    virtual void showTempFolderDialog()                     {}
    virtual void showMixPasteDialog()                       {}
    virtual void showConvertSampleTypeDialog()              {}
    virtual void revealLogFolder()                          {}

    virtual bool isSpectralView() const                     { return false; }
    virtual void setSpectralView (bool /*on*/)              {}

    /** The effect command that ran last (0 for none), and running one again. */
    virtual int getLastEffect() const                       { return 0; }
    virtual void runEffect (int /*commandId*/, bool /*repeatWithoutDialog*/) {}
    virtual void showGenerateDialog (int /*commandId*/)     {}
    virtual void showLoudnessStatistics()                   {}
    virtual void runAutoEdit()                              {}

    /** The Multitrack View's clip commands (563-568), with the fine step of its view. */
    virtual void performClipCommand (int /*commandId*/, juce::int64 /*fineStep*/) {}
};
