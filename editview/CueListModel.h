#pragma once

#include "editview/EditViewHost.h"

/** What the Cue List window does to the document, apart from drawing it. Row
    i is cue i of the document's cue list (kept sorted by position); a row
    outside the list makes every operation a no-op. Renaming and deleting
    change only the cue list and leave playback running. */
namespace CueListModel
{
/** The text a row shows on its left: the cue's name (empty outside the list). */
juce::String rowName (const AudioDocument& document, int row);

/** The text a row shows on its right: the cue's time at the document's rate. */
juce::String rowTime (const AudioDocument& document, int row);

/** Renames a cue to the text trimmed of white space at both ends; an empty
    or unchanged name changes nothing. True when the name changed (one undo
    step, "Rename Cue"). */
bool rename (AudioDocument& document, int row, const juce::String& text);

/** Removes a cue (one undo step, "Remove Cue"). True when one was removed. */
bool remove (AudioDocument& document, int row);

/** The cue jump: stops the transport, puts the cursor and an empty
    selection at the position and, when it lies outside the visible range,
    centres the view on it. */
void goTo (EditViewHost& host, juce::int64 position);
} // namespace CueListModel
