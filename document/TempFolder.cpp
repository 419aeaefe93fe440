/*
 * Chooses the folder that new sample stores go to, judges whether it may be used, and clears out
 * leftovers. The choice is made afresh on each lookup: the environment override first, then the
 * folder named in the settings file if it passes the trust check, then the default. The public
 * functions mostly supply the current user's id or the present time to the versions in
 * wavelot::detail, which take them as arguments. The last logged refusal is the one piece of state
 * kept between calls.
 */
#include "document/TempFolder.h"

#include "document/SampleStore.h"
#include "platform/FolderLock.h"
#include "platform/FolderWriteCheck.h"
#include "platform/PrivateFiles.h"
#include "platform/UserFolders.h"
#include "services/AppFolders.h"
#include "services/FileReplace.h"

#include <mutex>

namespace
{
constexpr juce::int64 workFolderMaxAgeMs = 43200000; // 12 hours

// A work folder is cleaned up only if its name starts with one of these, so a new kind of work
// folder needs its prefix added here.
const char* const workFolderPrefixes[] = { "autoedit-", "clean-", "selftest-tools-" };

bool isHexDigit (juce::juce_wchar c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The folder is resolved for every new store: a refusal is logged once,
// and again only when the folder or the reason changes.
void logRefusedFolder (const juce::File& folder, const juce::String& problem)
{
    static std::mutex lock;
    static juce::String lastLogged;
    const auto line = "Temp audio folder " + folder.getFullPathName() + " not used, the default is: " + problem;

    // Held over both the comparison and the logging, so two threads meeting the same refusal write
    // one line.
    const std::lock_guard<std::mutex> guard (lock);
    if (line == lastLogged)
        return;
    lastLogged = line;
    juce::Logger::writeToLog (line);
}

juce::String tempDirOverride()
{
    return wavelot::detail::environmentValue ("WAVELOT_TEMP_DIR");
}

// Raw store files are judged by id and owner, whatever their age, while work folders are judged by
// name, owner and age.
void cleanFolder (const juce::File& folder, const juce::StringArray& keep, juce::int64 cutOffMs)
{
    if (! folder.isDirectory())
        return;

    // Another running instance holds the folder's shared lock: its stores and
    // work folders are in use, so nothing is deleted this time. In a folder
    // users share, another user's files are theirs (their recovery needs
    // them), even to an administrator: only the running user's are touched.
    const auto me = platform::currentUserId();
    platform::runIfFolderExclusive (folder, [&] {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.raw", juce::File::findFiles))
        {
            juce::String id;
            const auto file = entry.getFile();
            // The name test has to come first because it fills id, which the keep and live tests
            // then read.
            if (wavelot::detail::parseRawStoreFileName (file.getFileName(), id)
                && ! keep.contains (id) && ! isStoreIdLive (id) && platform::isOwnedBy (file, me))
                file.deleteFile();
        }

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        {
            const auto sub = entry.getFile();
            // A link is passed over even when its name fits, since its target may lie outside this
            // folder.
            if (! wavelot::detail::isWorkFolderName (sub.getFileName()) || sub.isSymbolicLink() || ! platform::isOwnedBy (sub, me))
                continue;
            const auto written = sub.getLastModificationTime().toMilliseconds();
            // The false stops the deletion from following symbolic links, so a link inside a work
            // folder is removed but its target stays.
            if (written < cutOffMs)
                sub.deleteRecursively (false);
        }
    });
}
} // namespace

//==============================================================================
juce::File tempFolderSettingFile()
{
    return settingsFolder().getChildFile ("tempdir.txt");
}

juce::File defaultTempFolder()
{
    return platform::userDataFolder().getChildFile ("Wavelot").getChildFile ("Wavelot Temp");
}

juce::File chosenTempFolder()
{
    const auto file = tempFolderSettingFile();
    if (! file.existsAsFile())
        return {};
    const auto path = file.loadFileAsString().trim();
    // A juce::File must be built from an absolute path, so a relative or blank setting counts as
    // no choice.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    return juce::File (path);
}

void setChosenTempFolder (const juce::File& folder)
{
    const auto target = tempFolderSettingFile();
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
    {
        target.deleteFile();
        return;
    }

    // Existing CRLF pairs are reduced to LF first. Converting in one step would turn "a\r\nb" into
    // "a\r\r\nb".
    replaceFileText (target, path.replace ("\r\n", "\n").replace ("\n", "\r\n"));
}

juce::File tempAudioFolder()
{
    return wavelot::detail::tempAudioFolderFor (platform::currentUserId());
}

juce::String tempFolderTrustProblem (const juce::File& folder)
{
    return wavelot::detail::tempFolderTrustProblemFor (folder, platform::currentUserId());
}

juce::File trustedTempFolderIn (const juce::File& parent, juce::String& problem)
{
    return wavelot::detail::trustedTempFolderInFor (parent, platform::currentUserId(), problem);
}

juce::String tempFolderWriteProblem (const juce::File& folder)
{
    const auto check = platform::checkFolderCanBeWritten (folder);
    // The subject makes the sentence fit both endings: a read-only place where the folder is
    // missing gives "it could not be made, as its place is read-only: ...".
    const auto subject = juce::String (check.couldNotBeMade ? "its place" : "it");
    juce::String reason;
    // Each problem value needs a case here: one without would leave reason empty, which callers
    // read as "can be written" when the folder exists.
    switch (check.problem)
    {
        case platform::FolderWriteProblem::none:        return {};
        case platform::FolderWriteProblem::readOnly:    reason = subject + " is read-only: its file system is mounted read-only"; break;
        case platform::FolderWriteProblem::notWritable: reason = subject + " is not writable: " + check.systemError; break;
        case platform::FolderWriteProblem::full:        reason = "the disk is full: " + check.systemError; break;
        case platform::FolderWriteProblem::other:       reason = "writing there fails: " + check.systemError; break;
    }
    return check.couldNotBeMade ? "it could not be made, as " + reason : reason;
}

void cleanTempFolders (const juce::StringArray& keep)
{
    wavelot::detail::cleanTempFoldersAt (keep, juce::Time::currentTimeMillis());
}

namespace wavelot::detail
{
bool parseRawStoreFileName (const juce::String& fileName, juce::String& id)
{
    // "<18-character id>.ch<digit>.raw"
    if (fileName.length() != 18 + 8)
        return false;
    const auto candidate = fileName.substring (0, 18);
    const auto rest = fileName.substring (18);
    // In rest, ".ch" takes indexes 0 to 2, the digit 3 and ".raw" 4 to 7, so with the length fixed
    // these tests cover all 8 characters. id is left untouched when the name does not fit.
    if (! isValidStoreId (candidate) || ! rest.startsWith (".ch") || ! rest.endsWith (".raw")
        || ! juce::CharacterFunctions::isDigit (rest[3]))
        return false;
    id = candidate;
    return true;
}

bool isWorkFolderName (const juce::String& folderName)
{
    for (const char* prefix : workFolderPrefixes)
    {
        const juce::String p (prefix);
        // The length must match exactly: "clean-00ff12ab" is 6 + 8 = 14 characters and passes,
        // while one digit more or less does not.
        if (folderName.length() != p.length() + 8 || ! folderName.startsWith (p))
            continue;
        const auto suffix = folderName.substring (p.length());
        bool hex = true;
        for (int i = 0; i < suffix.length(); ++i)
            hex = hex && isHexDigit (suffix[i]);
        if (hex)
            return true;
    }
    return false;
}

juce::File tempAudioFolderFor (unsigned ownerId)
{
    const auto override = tempDirOverride();
    if (override.isNotEmpty())
    {
        juce::File folder (override);
        platform::createPrivateFolder (folder);
        return folder;
    }

    const auto chosen = chosenTempFolder();
    // The chosen parent is never created here, so a choice on a drive that is not mounted falls
    // through to the default folder.
    if (chosen != juce::File() && chosen.isDirectory())
    {
        juce::String problem;
        const auto folder = trustedTempFolderInFor (chosen, ownerId, problem);
        if (folder != juce::File())
            return folder;
        // An empty problem means the folder could not be made or written. That case also falls
        // back to the default, but without a log line.
        if (problem.isNotEmpty())
            logRefusedFolder (chosen.getChildFile ("Wavelot Temp"), problem);
    }

    auto folder = defaultTempFolder();
    platform::createPrivateFolder (folder);
    return folder;
}

juce::String tempFolderTrustProblemFor (const juce::File& folder, unsigned ownerId)
{
    // An empty result counts as trusted, so a new ownership value must get its own case here if it
    // should be refused.
    switch (platform::checkFolderOwnership (folder, ownerId))
    {
        case platform::FolderOwnership::notAFolder:
            return "Its \"Wavelot Temp\" is a link or a file, not a folder of your own.";
        case platform::FolderOwnership::otherOwner:
            return "Its \"Wavelot Temp\" folder belongs to another user, who could read your audio there.";
        case platform::FolderOwnership::othersMayWrite:
            return "Other users can write to its \"Wavelot Temp\" folder, so your audio would not be safe there.";
        case platform::FolderOwnership::own:
        case platform::FolderOwnership::missing:
            break;
    }
    return {};
}

juce::File trustedTempFolderInFor (const juce::File& parent, unsigned ownerId, juce::String& problem)
{
    // Cleared first so that text from an earlier call can't be taken for the reason of this one.
    problem.clear();
    const auto folder = parent.getChildFile ("Wavelot Temp");
    if (! platform::createPrivateFolder (folder) || ! folder.hasWriteAccess())
        return {};

    // Checked only after the folder has been made, because a missing folder reports no trust
    // problem.
    problem = tempFolderTrustProblemFor (folder, ownerId);
    return problem.isEmpty() ? folder : juce::File();
}

void cleanTempFoldersAt (const juce::StringArray& keep, juce::int64 nowMs)
{
    // The default folder is cleaned as well as the current one, since stores may have been written
    // there before another place was chosen or while that place was unavailable. With the override
    // set, only the override folder is touched.
    juce::Array<juce::File> folders { tempAudioFolder() };
    if (tempDirOverride().isEmpty())
        folders.addIfNotAlreadyThere (defaultTempFolder());

    for (const auto& folder : folders)
        cleanFolder (folder, keep, nowMs - workFolderMaxAgeMs);
}
} // namespace wavelot::detail
