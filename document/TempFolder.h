#pragma once

#include <juce_core/juce_core.h>

/** Where new sample stores are written, the user's choice of that place, and
    the start-up clean-up of what earlier runs left there. Nothing is cached:
    every call reads WAVELOT_TEMP_DIR and tempdir.txt again. */

/** The folder for new store files, made when missing: WAVELOT_TEMP_DIR when
    set, else "Wavelot Temp" inside the chosen folder when that exists and is
    writable, else the default folder. Always returns a path. */
juce::File tempAudioFolder();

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
    hours. Touches only names of the program's own exact forms, and deletes
    no raw file while another running instance uses the folder. */
void cleanTempFolders (const juce::StringArray& keep);

namespace wavelot::detail
{
/** True for a raw store file name of the exact form "<store id>.ch<digit>.raw";
    gives the id. */
bool parseRawStoreFileName (const juce::String& fileName, juce::String& id);

/** True for a work folder name: a known prefix followed by 8 hex digits. */
bool isWorkFolderName (const juce::String& folderName);

/** Work folders last written before this time (ms since 1970) are removed. */
void cleanTempFoldersAt (const juce::StringArray& keep, juce::int64 nowMs);
} // namespace wavelot::detail
