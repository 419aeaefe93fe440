#pragma once

#include "document/AudioDocument.h"

/** The texts and the folder logic behind the Edit View's small windows:
    Properties and the temp audio folder choice. The windows themselves are
    the framework's message boxes and file chooser, shown by the owner. */
namespace EditViewDialogs
{
/** The Properties box of the Edit View: its title and text, for a loaded
    document or for none ("Nothing open."). */
void propertiesText (const AudioDocument& document, juce::String& title, juce::String& text);

/** A size as the framework describes it, a size that cannot be read as 0 bytes. */
juce::String freeSpaceText (const juce::File& folder);

/** The text of the "Temp Audio Folder" box: what is kept there, the folder
    in use, its free space, a note when the chosen folder is not available
    (and why, when it is not the user's own), and that only new audio goes
    to a new folder. */
juce::String tempFolderText();

/** When a folder was chosen for temp audio but the default is in use (the
    chosen one is missing, or refused as not safe for the user's audio):
    that sentence and, when it was refused, why. Empty while the chosen
    folder is in use or none was chosen. */
juce::String chosenTempFolderNotUsedText();

/** The warning that the temp audio folder in use can't be written, with
    its path and the problem tempFolderWriteProblem found, and where the
    folder is set. */
juce::String tempFolderNotWritableText (const juce::File& folder, const juce::String& problem);

/** The folder in use for temp audio with where it comes from, for the log:
    its path followed by " (chosen)", " (default)" or " (set by
    WAVELOT_TEMP_DIR)". A chosen folder that is refused is not called chosen. */
juce::String tempFolderInUseText();

/** Makes "Wavelot Temp" inside the chosen folder (readable by the user
    alone) and, when it can be written and is the user's own
    (tempFolderTrustProblem), stores the choice: true with the status text
    and a log line. When not, the setting stays as it was: false with the
    warning text (and why the folder is not trusted, when that is the
    reason) and a log line. An empty folder (a cancelled chooser) does nothing and
    gives false with nothing to say. */
bool applyChosenTempFolder (const juce::File& folder, juce::String& status, juce::String& warning);

/** Goes back to the default folder: clears the choice, logs it and gives the status text. */
juce::String useDefaultTempFolder();
} // namespace EditViewDialogs
