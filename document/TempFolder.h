#pragma once

#include <juce_core/juce_core.h>

/** Where new sample stores are written, the user's choice of that place, and
    the start-up clean-up of what earlier runs left there. Nothing is cached:
    every call reads WAVELOT_TEMP_DIR and tempdir.txt again. */

/** The folder for new store files, made when missing: WAVELOT_TEMP_DIR when
    set, else "Wavelot Temp" inside the chosen folder when that exists, is
    writable and is the user's own (see tempFolderTrustProblem), else the
    default folder. Always returns a path. */
juce::File tempAudioFolder();

/** Why a "Wavelot Temp" folder may not hold the user's audio, as a sentence
    for the user: it is a link or a file, belongs to another user, or others
    may write to it (a chosen place is often shared, like /tmp, where
    another user could make the folder first). Empty when it is a real folder
    of the user's own that nobody else may write to, or when it is not there. */
juce::String tempFolderTrustProblem (const juce::File& folder);

/** Makes "Wavelot Temp" inside a chosen parent folder when it is missing and
    gives it when it may hold the user's audio: writable, and the user's own
    with nobody else allowed to write to it. Otherwise gives an empty File,
    with problem set to why it is not trusted (see tempFolderTrustProblem),
    or left empty when the folder could not be made or written. */
juce::File trustedTempFolderIn (const juce::File& parent, juce::String& problem);

/** Why new store files can't be written into the folder, in words for the
    user: "it is read-only: ...", "it is not writable: ...", "the disk is
    full: ..." or what the system says, or that it could not be made and
    why. Empty when they can. It finds out by writing: the folder is made
    when missing, and a small file is written there, flushed and removed. */
juce::String tempFolderWriteProblem (const juce::File& folder);

/** "Wavelot Temp" inside the local data folder; not made here. */
juce::File defaultTempFolder();

/** The parent folder chosen in tempdir.txt, or an empty File when there is
    no valid (absolute) choice. */
juce::File chosenTempFolder();

/** Stores the choice (written whole through a temporary file); an empty File removes it. */
void setChosenTempFolder (const juce::File& folder);

/** tempdir.txt in the settings folder. */
juce::File tempFolderSettingFile();

/** Deletes orphan raw store files (neither kept nor made or opened in this
    run) and Auto Edit, clean-up and self-test work folders older than 12
    hours. Touches only names of the program's own exact forms, and only
    files and folders of the user running it (another user's, in a shared
    folder, are left for their own recovery, even by an administrator), and
    deletes no raw file while another running instance uses the folder. */
void cleanTempFolders (const juce::StringArray& keep);

namespace wavelot::detail
{
/** tempAudioFolder, with the chosen folder trusted only when it belongs to
    the user ownerId. */
juce::File tempAudioFolderFor (unsigned ownerId);

/** tempFolderTrustProblem for the user ownerId. */
juce::String tempFolderTrustProblemFor (const juce::File& folder, unsigned ownerId);

/** trustedTempFolderIn for the user ownerId. */
juce::File trustedTempFolderInFor (const juce::File& parent, unsigned ownerId, juce::String& problem);

/** True for a raw store file name of the exact form "<store id>.ch<digit>.raw";
    gives the id. */
bool parseRawStoreFileName (const juce::String& fileName, juce::String& id);

/** True for a work folder name: a known prefix followed by 8 hex digits. */
bool isWorkFolderName (const juce::String& folderName);

/** Work folders last written before this time (ms since 1970) are removed. */
void cleanTempFoldersAt (const juce::StringArray& keep, juce::int64 nowMs);
} // namespace wavelot::detail
