#pragma once

#include "editview/EditViewHost.h"

/** The handler of the Edit View's own commands: new and close, the
    clipboards, trim, cues, the edited channels, zero crossings, cursor,
    selection, scroll and zoom moves, vertical zoom, the spectral view, and
    the entry points of the windows.

    Each command reports its outcome on the status line through the host;
    cursor, selection, scroll and zoom moves report nothing. Enabling is the
    command table's; the handler repeats only the guards that keep a direct
    call harmless. Message thread only.
*/
class EditCommands
{
public:
    explicit EditCommands (EditViewHost& owner);

    /** Performs one command; ids outside the Edit View's range are ignored. */
    void perform (int commandId);

    //==========================================================================
    // The commands with more than a line to them, each giving its status text
    // (empty when it has nothing to say).

    juce::String copy();
    juce::String cut();
    juce::String paste();
    juce::String pasteToNew();
    juce::String trim();
    juce::String addCue();
    juce::String setEditedChannels (int mask);

    /** Mix Paste with a dialog's values: mode 0 insert, 1 overlap (mix),
        2 replace (limited to 0..2, not a number reads as 0); the volume in dB
        (limited to -100..+40, not a number reads as 0). */
    juce::String mixPaste (double mode, double db);

    /** Puts the cursor at p with an empty selection there (stopping playback
        first) and scrolls when it left the view. */
    void moveCursorTo (juce::int64 p);

    /** Selects from the cursor to p, scrolling when p left the view. */
    void extendSelectionTo (juce::int64 p);

    /** The status text of the New command in the Edit View. */
    static const char* const newFileStatus;

private:
    /** Copy into the current clipboard: true when it was filled; the status
        text says what happened (empty for nothing selected). */
    bool copySelection (juce::String& status);
    void performMove (int commandId);

    /** A conversion that runs through the host's job runner: the job fills
        error on a failure; finish runs on the message thread with
        (ok, cancelled, error) and gives the status text. */
    using ConversionJob = std::function<bool (const Clipboards::Progress&, juce::String& error)>;
    using ConversionFinish = std::function<juce::String (bool ok, bool cancelled, const juce::String& error)>;

    /** Gives finish's status text when the runner ran the job before
        returning (no window), else empty: the completion then puts its text
        on the status line itself. */
    juce::String runConversion (const juce::String& title, ConversionJob job, ConversionFinish finish);

    /** Makes a new file of the store's audio the current one (Paste to New,
        and a paste whose empty file was filled meanwhile); gives status. */
    juce::String openAsNewFile (SampleStorePtr store, double rate, const juce::String& status);

    /** A cursor move or a selection extension to p on the edit target, with
        the view following when the move asks for it. */
    using Move = std::optional<juce::int64> (*) (EditPositions&, juce::int64);
    void applyMove (Move move, juce::int64 p);

    EditViewHost& host;
};
