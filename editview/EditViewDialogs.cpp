/*
 * Builds the texts about the open file and the temp audio folder, and puts a new choice of folder
 * into effect. The chosen folder and the one in use can differ, so the texts start from the one in
 * use and compare it with the choice. Applying a choice tests the folder, stores it and then asks
 * again which one is in use, so the status and the log name the place where audio will go.
 */
#include "editview/EditViewDialogs.h"

#include "document/SampleStore.h"
#include "document/TempFolder.h"
#include "ui/TimeRuler.h"

namespace EditViewDialogs
{
void propertiesText (const AudioDocument& document, juce::String& title, juce::String& text)
{
    title = "Wave Properties";

    if (! document.isLoaded())
    {
        text = "Nothing open.";
        return;
    }

    // From here on the document must be loaded, as the layout is dereferenced below without a
    // test.
    const auto length = document.getLength();

    text = "File: " + (document.getFile() == juce::File() ? juce::String ("(not saved)") : document.getFile().getFullPathName())
         + "\nSample rate: " + sampleRateText (document.getSampleRate()) + " Hz\n";

    text << "Channels: " << (document.getNumChannels() > 1 ? "Stereo" : "Mono")
         << "   Source: " << document.getSourceBits() << "-bit\n"
         << "Length: " << formatTime (length, document.getSampleRate()) << " (" << juce::String (length) << " samples)\n"
         << "Pieces: " << document.getLayout()->getNumSegments() << "   Cues: " << (int) document.getCues().size() << "\n"
         << "Temp folder: " << tempAudioFolder().getFullPathName();
}

juce::String freeSpaceText (const juce::File& folder)
{
    return juce::File::descriptionOfSizeInBytes (std::max<juce::int64> (0, folder.getBytesFreeOnVolume()));
}

juce::String tempFolderText()
{
    const auto folder = tempAudioFolder();
    // An hour at 48 kHz is 172,800,000 samples; at four bytes each that makes about 691 million
    // bytes, shown as 0.69 GB with a GB of 1.0e9 bytes.
    const auto perHour = SampleStore::bytesOnDisk (48000LL * 3600, 1);
    juce::String text = "Opened files, edits and recordings are kept here as uncompressed 32-bit audio "
                        "(about " + juce::String ((double) perHour / 1.0e9, 2) + " GB per hour at 48 kHz, mono; "
                        "double that for stereo):\n\n";
    text << folder.getFullPathName() << "\n"
         << "Free space: " << freeSpaceText (folder) << "\n";

    const auto notUsed = chosenTempFolderNotUsedText();
    if (notUsed.isNotEmpty())
        text << "\n" << notUsed << "\n";

    text << "\nA new folder is used for audio opened or recorded from now on; what is open stays where it is.";
    return text;
}

juce::String chosenTempFolderNotUsedText()
{
    // Empty when nothing was chosen or the choice is in effect. isAChildOf accepts deeper levels
    // but not the folder itself, so the folder in use has to lie inside the chosen one.
    const auto chosen = chosenTempFolder();
    if (chosen == juce::File() || tempAudioFolder().isAChildOf (chosen))
        return {};

    juce::String text ("The chosen folder (" + chosen.getFullPathName() + ") isn't available, so the default is in use.");
    const auto problem = tempFolderTrustProblem (chosen.getChildFile ("Wavelot Temp"));
    if (problem.isNotEmpty())
        text << "\n" << problem;
    return text;
}

juce::String tempFolderNotWritableText (const juce::File& folder, const juce::String& problem)
{
    // A full stop is added after problem, so it should be passed without one.
    juce::String text ("Wavelot can't write to its temp audio folder, " + folder.getFullPathName() + ": " + problem + ".\n\n"
                       "Audio can't be opened, recorded or edited until it can.");
    if (juce::SystemStats::getEnvironmentVariable ("WAVELOT_TEMP_DIR", {}).isNotEmpty())
        text << " The folder is set by WAVELOT_TEMP_DIR.";
    else
        text << " Choose another one with Options > Temp Audio Folder...";
    return text;
}

juce::String tempFolderInUseText()
{
    const auto folder = tempAudioFolder();
    const auto chosen = chosenTempFolder();
    const char* origin = " (default)";
    // The variable is asked first, so its label wins even when the folder also lies inside the
    // chosen one. A choice that is not in use falls through to the default label.
    if (juce::SystemStats::getEnvironmentVariable ("WAVELOT_TEMP_DIR", {}).isNotEmpty())
        origin = " (set by WAVELOT_TEMP_DIR)";
    else if (chosen != juce::File() && folder.isAChildOf (chosen))
        origin = " (chosen)";
    return folder.getFullPathName() + origin;
}

bool applyChosenTempFolder (const juce::File& folder, juce::String& status, juce::String& warning)
{
    status.clear();
    warning.clear();

    // No folder given returns false with both texts empty, which lets the caller tell it from a
    // refusal, where warning is filled.
    if (folder == juce::File())
        return false;

    // A folder someone else made there first, or one others may write to, is
    // refused as one that can't be written: the user's audio stays private.
    juce::String problem;
    if (trustedTempFolderIn (folder, problem) == juce::File())
    {
        juce::Logger::writeToLog ("Temp audio folder not changed: can't write to " + folder.getFullPathName()
                                  + (problem.isNotEmpty() ? ": " + problem : juce::String()));
        warning = "Wavelot can't write to " + folder.getFullPathName() + ". The temp folder wasn't changed.";
        if (problem.isNotEmpty())
            warning << "\n\n" << problem;
        return false;
    }

    // Stored only once the test has passed, so a refused folder leaves the earlier choice in
    // force.
    setChosenTempFolder (folder);
    const auto inUse = tempAudioFolder();
    const auto space = freeSpaceText (inUse);
    juce::Logger::writeToLog ("Temp audio folder set to " + inUse.getFullPathName() + ", " + space + " free");
    status = "Temp audio folder: " + inUse.getFullPathName() + "  (" + space + " free)";
    return true;
}

juce::String useDefaultTempFolder()
{
    // An empty File means that no folder is chosen. The path is read after this call, so the text
    // names the folder that now applies.
    setChosenTempFolder (juce::File());
    const auto path = tempAudioFolder().getFullPathName();
    juce::Logger::writeToLog ("Temp audio folder set to the default: " + path);
    return "Temp audio folder: " + path;
}
} // namespace EditViewDialogs
