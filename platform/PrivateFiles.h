#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Makes a folder and any missing parents, each folder made here readable by
    the user alone (0700); folders that are already there keep their mode.
    True when the folder exists afterwards. The program's data, settings,
    log and temp audio folders hold recorded calls and are made this way. */
bool createPrivateFolder (const juce::File& folder);

/** Makes the file empty and readable by the user alone (0600), creating it
    when missing; a symbolic link in its place is not followed. True on
    success. Stores, logs and crash logs are made this way before they are
    written. */
bool createPrivateFile (const juce::File& file);

/** Makes a new file readable by the user alone (0600) where nothing is yet:
    fails when anything (a file, a link) already has the name. True on
    success. The store files of the temp audio folder are made this way. */
bool createNewPrivateFile (const juce::File& file);

/** The user this process acts as (its effective user id). */
unsigned currentUserId() noexcept;

/** True when the file or folder itself (a link is not followed) belongs
    to the user ownerId. */
bool isOwnedBy (const juce::File& file, unsigned ownerId);

/** What a folder is to a user about to keep private files in it. */
enum class FolderOwnership
{
    own,            // a real folder of that user's that nobody else may write to
    missing,        // nothing has the name
    notAFolder,     // a file, or a symbolic link (even one to a folder)
    otherOwner,     // a folder that belongs to someone else
    othersMayWrite  // the user's folder, but its group or everyone may write to it
};

/** Looks at the folder itself (a link is not followed): whether it belongs
    to the user ownerId and only they may write to it. A group write bit
    counts against it too: who is in a group can change at any time and is
    not the folder owner's to decide, and a folder this program makes never
    has one. */
FolderOwnership checkFolderOwnership (const juce::File& folder, unsigned ownerId);
} // namespace platform
