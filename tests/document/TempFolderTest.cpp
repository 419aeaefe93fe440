/*
 * Checks where temporary audio goes and what the clean-up may delete there. The folder comes from
 * the WAVELOT_TEMP_DIR override, else from the chosen-folder setting file, else from the default
 * under the data folder, so a test sets up the environment and that file before it asks for the
 * folder. The clean-up judges entries by name form, owner, age and a list of store ids to keep,
 * and it runs only when it gets the folder's lock exclusively. Further tests plant folders, links
 * and lock holders to check private modes and refusals.
 */
#include "document/SampleStore.h"
#include "document/StoreWriter.h"
#include "document/TempFolder.h"
#include "platform/FolderLock.h"
#include "platform/PrivateFiles.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using wavelot::test::ScopedEnv;
using wavelot::test::makeScratchSubfolder;

namespace
{
// A user-level setup with no override: settings and data under scratch XDG folders.
struct NoOverride
{
    // Declared first because the two XDG members below build their paths from it, and members are
    // initialised in the order of declaration.
    juce::File root = makeScratchSubfolder ("xdg");
    ScopedEnv config { "XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName() };
    ScopedEnv data { "XDG_DATA_HOME", root.getChildFile ("share").getFullPathName() };
    ScopedEnv temp { "WAVELOT_TEMP_DIR", nullptr };
};

// In milliseconds, the unit of currentTimeMillis, so 13 * hour is 46800000 and can be taken
// straight from now.
const juce::int64 hour = 3600 * 1000;
} // namespace

TEST (TempFolder, OverrideIsMadeAndUsedAlone)
{
    // Neither the last folder nor the two above it exist yet, so the whole path has to be made.
    const auto folder = makeScratchSubfolder ("env").getChildFile ("not/yet/there");
    ScopedEnv temp ("WAVELOT_TEMP_DIR", folder.getFullPathName());
    EXPECT_EQ (tempAudioFolder(), folder);
    EXPECT_TRUE (folder.isDirectory());
}

TEST (TempFolder, ChoiceResolution)
{
    NoOverride env;
    const auto chosen = env.root.getChildFile ("My Audio");
    ASSERT_TRUE (chosen.createDirectory());

    // The file text is what the setting file holds. A usable choice resolves to a "Wavelot Temp"
    // folder inside the chosen one, not to the chosen folder itself; the other texts fall back to
    // the default.
    struct Case { juce::String fileText; juce::File expected; };
    const Case cases[] = {
        { "", defaultTempFolder() },                                              // no file
        { "  " + chosen.getFullPathName() + "\r\n", chosen.getChildFile ("Wavelot Temp") }, // trimmed
        { "relative/path", defaultTempFolder() },                                 // not absolute
        { env.root.getChildFile ("unplugged").getFullPathName(), defaultTempFolder() }, // gone
    };
    for (const auto& c : cases)
    {
        // Empty text stands for a missing file, so the file is deleted here, not written empty.
        if (c.fileText.isEmpty())
            tempFolderSettingFile().deleteFile();
        else
            ASSERT_TRUE (tempFolderSettingFile().replaceWithText (c.fileText));
        EXPECT_EQ (tempAudioFolder(), c.expected) << c.fileText;
        EXPECT_TRUE (c.expected.isDirectory());
    }
    EXPECT_FALSE (env.root.getChildFile ("unplugged").exists()) << "a missing chosen parent is never made";
    EXPECT_EQ (defaultTempFolder(), env.root.getChildFile ("share/Wavelot/Wavelot Temp"));
}

TEST (TempFolder, ChoiceIsStoredWithoutLineEndAndRemovedWhenEmpty)
{
    NoOverride env;
    const auto chosen = env.root.getChildFile ("with space");
    setChosenTempFolder (chosen);
    EXPECT_EQ (tempFolderSettingFile().loadFileAsString(), chosen.getFullPathName());
    EXPECT_EQ (chosenTempFolder(), chosen);
    EXPECT_EQ (tempFolderSettingFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
        << "no temporary file is left beside it";

    // The setting is private, whatever mode the file had before.
    wavelot::test::setFileMode (tempFolderSettingFile(), 0644);
    setChosenTempFolder (chosen);
    EXPECT_EQ (wavelot::test::fileMode (tempFolderSettingFile()), 0600);

    setChosenTempFolder ({});
    // An empty juce::File means no choice: the setting file goes away, and reading the choice back
    // gives an empty juce::File again.
    EXPECT_FALSE (tempFolderSettingFile().exists());
    EXPECT_EQ (chosenTempFolder(), juce::File());
}

TEST (TempFolder, NameForms)
{
    // A name that passes marks a file the clean-up may delete, so the form is strict: a lower-case
    // hex id, then channel 0 or 1, then .raw with nothing after it. Near misses such as ch12 or an
    // upper-case id must be left to their owner.
    const std::pair<const char*, bool> rawNames[] = {
        { "0123abcd-0123-4123.ch0.raw", true },
        { "0123abcd-0123-4123.ch1.raw", true },
        { "0123abcd-0123-4123.ch12.raw", false },
        { "notes.ch1.raw", false },
        { "0123ABCD-0123-4123.ch0.raw", false },
        { "0123abcd-0123-4123.ch0.raw.bak", false },
        { "0123abcd-0123-4123.chx.raw", false },
    };
    for (auto [name, valid] : rawNames)
    {
        juce::String id;
        EXPECT_EQ (wavelot::detail::parseRawStoreFileName (name, id), valid) << name;
    }

    // A work folder is a known prefix, a hyphen and eight hex digits of either case. Nine digits,
    // a longer word such as "cleanup" or a capital in the prefix fail, so a user's folder with a
    // similar name is not taken for one.
    const std::pair<const char*, bool> folders[] = {
        { "autoedit-0a1b2c3d", true }, { "clean-DEADBEEF", true }, { "selftest-tools-12345678", true },
        { "autoedit", false }, { "autoedit-", false }, { "autoedit-notes123", false },
        { "autoedit-0a1b2c3d9", false }, { "cleanup-12345678", false }, { "Autoedit-12345678", false },
    };
    for (auto [name, valid] : folders)
        EXPECT_EQ (wavelot::detail::isWorkFolderName (name), valid) << name;
}

TEST (TempFolder, CleanUpDeletesOnlyOrphansAndOldWorkFolders)
{
    const auto folder = tempAudioFolder();
    const auto now = juce::Time::currentTimeMillis();

    auto rawFile = [&] (const juce::String& name) {
        auto f = folder.getChildFile (name);
        f.replaceWithText ("x");
        return f;
    };
    auto workFolder = [&] (const juce::String& name, juce::int64 ageMs) {
        auto f = folder.getChildFile (name);
        f.getChildFile ("inside.txt").create();
        // The age is set after inside.txt is made, because adding an entry to a folder renews its
        // modification time.
        f.setLastModificationTime (juce::Time (now - ageMs));
        return f;
    };

    const auto orphan = rawFile ("0123abcd-0123-4123.ch0.raw");
    const auto kept = rawFile ("1111abcd-0123-4123.ch0.raw");
    const auto notes = rawFile ("notes.ch1.raw");
    const auto twelve = rawFile ("2222abcd-0123-4123.ch12.raw");
    const auto userFile = rawFile ("interview.wav");
    const auto old = workFolder ("autoedit-0a1b2c3d", 13 * hour);
    const auto recent = workFolder ("clean-0a1b2c3d", 11 * hour);
    const auto plain = workFolder ("autoedit", 13 * hour);
    const auto userFolder = workFolder ("selftest-tools-mine", 13 * hour);
    // The id of this store is not in the keep list passed below, so the store can survive only
    // because this run made it.
    auto live = storeFromBuffer (juce::AudioBuffer<float> (1, 10));
    ASSERT_NE (live, nullptr);

    // The list holds bare ids, without channel or extension. The same now dates the folders above,
    // which puts 13 hours past the age limit and 11 hours within it, however long the test takes.
    wavelot::detail::cleanTempFoldersAt ({ "1111abcd-0123-4123" }, now);

    EXPECT_FALSE (orphan.exists());
    EXPECT_TRUE (kept.exists());
    EXPECT_TRUE (live->getFiles()[0].exists()) << "made in this run";
    EXPECT_TRUE (notes.exists());
    EXPECT_TRUE (twelve.exists());
    EXPECT_TRUE (userFile.exists());
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (recent.exists());
    EXPECT_TRUE (plain.exists());
    EXPECT_TRUE (userFolder.exists());

    for (auto f : { kept, notes, twelve })
        f.deleteFile();
}

TEST (TempFolder, CleanUpLeavesAnotherUsersFilesInASharedFolder)
{
    // A temp folder users share: another user's stores and work folders
    // are theirs to recover, even to an administrator's clean-up. Only
    // root can give a file to another user (as the tests run in CI).
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";

    const auto folder = tempAudioFolder();
    const auto now = juce::Time::currentTimeMillis();
    constexpr unsigned other = 65534;

    struct Case { const char* name; bool folder; bool othersOwn; bool deleted; };
    // Both deletable name forms appear with each owner, and the folders are all 13 hours old. Name
    // and age would let every row go, so ownership alone decides the result.
    const Case cases[] = {
        { "0123abcd-0123-4123.ch0.raw", false, true, false },
        { "0123abcd-0123-4123.ch1.raw", false, true, false },
        { "4567abcd-0123-4123.ch0.raw", false, false, true },
        { "autoedit-0a1b2c3d", true, true, false },
        { "clean-0a1b2c3d", true, false, true },
    };
    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile (c.name);
        if (c.folder)
        {
            ASSERT_TRUE (f.getChildFile ("inside.txt").create());
            ASSERT_TRUE (f.setLastModificationTime (juce::Time (now - 13 * hour)));
        }
        else
        {
            ASSERT_TRUE (f.replaceWithText ("x"));
        }
        // The owner changes last, once the contents and the age are in place. Changing an owner
        // does not touch the modification time, so the folder still counts as 13 hours old.
        if (c.othersOwn)
            ASSERT_EQ (::lchown (f.getFullPathName().toRawUTF8(), other, other), 0) << c.name;
    }

    // With an empty keep list no file is spared for its id.
    wavelot::detail::cleanTempFoldersAt ({}, now);

    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile (c.name);
        EXPECT_EQ (f.exists(), ! c.deleted) << c.name;
        if (c.folder)
            f.deleteRecursively();
        else
            f.deleteFile();
    }
}

TEST (TempFolder, CleanUpSparesAFolderAnotherInstanceUses)
{
    const auto folder = tempAudioFolder();
    const auto orphan = folder.getChildFile ("0123abcd-0123-4123.ch0.raw");
    ASSERT_TRUE (orphan.replaceWithText ("x"));

    // A second open of the lock file stands for another running instance.
    const int other = ::open (folder.getChildFile (platform::folderLockFileName).getFullPathName().toRawUTF8(),
                              O_RDWR | O_CREAT, 0600);
    ASSERT_GE (other, 0);
    // A flock lock belongs to the open file and not to the process, so this second open conflicts
    // with the clean-up's own even within one process. A shared lock is enough to deny the
    // exclusive one the clean-up needs.
    ASSERT_EQ (::flock (other, LOCK_SH), 0);

    cleanTempFolders ({});
    EXPECT_TRUE (orphan.exists());

    ::close (other);
    // The same call now deletes the orphan, which shows that the lock alone spared it before.
    cleanTempFolders ({});
    EXPECT_FALSE (orphan.exists());
}

TEST (TempFolder, ALockAnotherProgramHoldsWithoutEndStopsNoStartAndNoCleanUp)
{
    // Another program (a second open of each lock file) holds the clean-ups'
    // turn, or the folder's lock itself, exclusively and does not let go.
    for (const char* name : { ".wavelot-cleanup.lock", platform::folderLockFileName })
    {
        SCOPED_TRACE (name);
        const auto folder = makeScratchSubfolder ("held");
        const int other = ::open (folder.getChildFile (name).getFullPathName().toRawUTF8(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE (other, 0);
        // An exclusive lock denies shared and exclusive requests alike, so both calls on the
        // thread below can meet it.
        ASSERT_EQ (::flock (other, LOCK_EX), 0);

        // On a thread of its own, so that a wait without end is let go after
        // a minute and reported.
        std::atomic<bool> ran { false }, returned { false };
        std::thread cleanUp ([&]
        {
            platform::holdFolderShared (folder);
            platform::runIfFolderExclusive (folder, [&] { ran = true; });
            returned = true;
        });
        const auto end = juce::Time::getMillisecondCounter() + 60000;
        // Polls every 20 ms and gives up after 60 seconds, so the usual case ends as soon as both
        // calls have returned.
        while (! returned && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (20);
        // Read before the lock is released: closing it would let a stuck thread finish and set
        // returned, hiding the endless wait. The join has to come after the close, or a stuck
        // thread would hang the test here.
        const bool inTime = returned;
        ::close (other);
        cleanUp.join();

        EXPECT_TRUE (inTime) << "the lock was waited for without end";
        EXPECT_FALSE (ran) << "a clean-up ran while another program held the lock";
    }
}

TEST (TempFolder, CleanUpCoversTheDefaultFolderOnlyWithoutOverride)
{
    NoOverride env;
    const auto chosen = env.root.getChildFile ("chosen");
    chosen.createDirectory();
    setChosenTempFolder (chosen);

    const auto inDefault = defaultTempFolder().getChildFile ("0123abcd-0123-4123.ch0.raw");
    const auto inChosen = tempAudioFolder().getChildFile ("0123abcd-0123-4123.ch1.raw");
    // The resolving call above made the folder in the chosen place, not the default one, so the
    // default folder is made by hand before a file is put in it.
    defaultTempFolder().createDirectory();
    ASSERT_TRUE (inDefault.replaceWithText ("x"));
    ASSERT_TRUE (inChosen.replaceWithText ("x"));

    {
        // The override names the very folder the setting leads to. The file there is deleted under
        // the override, and the default folder is left alone until this scope ends and the setting
        // counts again.
        ScopedEnv temp ("WAVELOT_TEMP_DIR", chosen.getChildFile ("Wavelot Temp").getFullPathName());
        cleanTempFolders ({});
        EXPECT_FALSE (inChosen.exists());
        EXPECT_TRUE (inDefault.exists());
    }
    cleanTempFolders ({});
    EXPECT_FALSE (inDefault.exists());
}

TEST (TempFolder, FoldersItMakesAndStoreFilesAreTheUsersAlone)
{
    // Recorded calls are private: every folder made on the way is 0700, the
    // store files 0600; folders that were there already keep their mode.
    const auto modeOf = [] (const juce::File& f)
    {
        struct stat info {};
        EXPECT_EQ (::stat (f.getFullPathName().toRawUTF8(), &info), 0) << f.getFullPathName();
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits, so
        // the result compares directly with 0700 or 0600.
        return info.st_mode & 07777;
    };

    NoOverride env;
    // Set outright, so that the mode checked at the end does not depend on the umask the tests run
    // under.
    ASSERT_EQ (::chmod (env.root.getFullPathName().toRawUTF8(), 0755), 0);
    const auto chosen = env.root.getChildFile ("My Audio");
    ASSERT_TRUE (chosen.createDirectory());
    ASSERT_EQ (::chmod (chosen.getFullPathName().toRawUTF8(), 0755), 0);

    // The rows build on each other and must stay in this order: the first runs with no setting,
    // the second stores one, and the third sets the override, which has to win over the setting
    // still stored. The last entry of made is the folder expected as the result.
    struct Case { const char* name; std::function<juce::File()> resolve; std::vector<juce::File> made; };
    const Case cases[] = {
        { "default", [] { return tempAudioFolder(); },
          { env.root.getChildFile ("share"), env.root.getChildFile ("share/Wavelot"), env.root.getChildFile ("share/Wavelot/Wavelot Temp") } },
        { "chosen", [&] { setChosenTempFolder (chosen); return tempAudioFolder(); }, { chosen.getChildFile ("Wavelot Temp") } },
        { "override", [&] { setenv ("WAVELOT_TEMP_DIR", env.root.getChildFile ("a/b/Temp").getFullPathName().toRawUTF8(), 1);
                            return tempAudioFolder(); },
          { env.root.getChildFile ("a"), env.root.getChildFile ("a/b"), env.root.getChildFile ("a/b/Temp") } },
    };

    for (const auto& c : cases)
    {
        const auto folder = c.resolve();
        EXPECT_EQ (folder, c.made.back()) << c.name;
        for (const auto& made : c.made)
            EXPECT_EQ (modeOf (made), 0700u) << c.name << ": " << made.getFullPathName();

        // No audio is appended: the channel files exist as soon as the writer is made, so their
        // mode must be right from the start.
        StoreWriter writer (2);
        for (const auto& file : { storeChannelFile (folder, writer.id, 0), storeChannelFile (folder, writer.id, 1) })
            EXPECT_EQ (modeOf (file), 0600u) << c.name;
    }

    EXPECT_EQ (modeOf (env.root), 0755u);
    EXPECT_EQ (modeOf (chosen), 0755u);
}

TEST (TempFolder, AChosenFolderAnotherUserCouldReachIsRefused)
{
    // The chosen place is shared and sticky, as /tmp is: another user can
    // make "Wavelot Temp" there before this user does.
    NoOverride env;
    const auto shared = env.root.getChildFile ("shared");
    ASSERT_TRUE (shared.createDirectory());
    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 01777), 0);
    setChosenTempFolder (shared);
    const auto planted = shared.getChildFile ("Wavelot Temp");
    const auto elsewhere = env.root.getChildFile ("elsewhere");
    const unsigned me = (unsigned) ::geteuid();

    // Only root can give a folder away; anyone else plants a folder of their
    // own and asks whether it belongs to a second user.
    struct Case { const char* name; std::function<void()> plant; unsigned askedFor; const char* problem; };
    const Case cases[] = {
        { "made by another user", [&] { ASSERT_EQ (::mkdir (planted.getFullPathName().toRawUTF8(), 0700), 0); },
          me + 1, "belongs to another user" },
        { "others may write", [&] { ASSERT_EQ (::mkdir (planted.getFullPathName().toRawUTF8(), 0700), 0);
                                    // A separate chmod is needed because mkdir applies the umask:
                                    // with 022, a mode of 0777 would come out as 0755 and others
                                    // could not write.
                                    ASSERT_EQ (::chmod (planted.getFullPathName().toRawUTF8(), 0777), 0); },
          me, "Other users can write" },
        { "its group may write", [&] { ASSERT_EQ (::mkdir (planted.getFullPathName().toRawUTF8(), 0700), 0);
                                       ASSERT_EQ (::chmod (planted.getFullPathName().toRawUTF8(), 0770), 0); },
          me, "Other users can write" },
        { "a link to a folder", [&] { ASSERT_TRUE (elsewhere.createDirectory());
                                      // The link leads to a folder this user owns, so its target
                                      // gives no reason to refuse it; being a link is enough.
                                      ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), planted.getFullPathName().toRawUTF8()), 0); },
          me, "is a link or a file" },
        { "the user's own", [&] { ASSERT_EQ (::mkdir (planted.getFullPathName().toRawUTF8(), 0700), 0); }, me, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ::unlink (planted.getFullPathName().toRawUTF8());
        // The unlink above takes away a link left by the row before but fails on a real folder,
        // which this call removes. Anything left in place would make the next mkdir or symlink
        // fail.
        planted.deleteRecursively();
        elsewhere.deleteRecursively();
        c.plant();

        const auto problem = wavelot::detail::tempFolderTrustProblemFor (planted, c.askedFor);
        const auto resolved = wavelot::detail::tempAudioFolderFor (c.askedFor);
        if (c.problem == nullptr)
        {
            EXPECT_EQ (problem, juce::String());
            EXPECT_EQ (resolved, planted);
            continue;
        }

        EXPECT_TRUE (problem.contains (c.problem)) << problem;
        EXPECT_EQ (resolved, defaultTempFolder());
        // StoreWriter is given no user id and works for the real user. In the me + 1 row the
        // planted folder is fine for that user, so the writer is tried only where the real user is
        // refused as well.
        if (c.askedFor == me)
        {
            // What this user writes goes to the default folder, nothing into the planted one.
            StoreWriter writer (1);
            EXPECT_TRUE (storeChannelFile (defaultTempFolder(), writer.id, 0).existsAsFile());
            EXPECT_EQ (planted.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        }
    }

    // Run as root, a folder really given to another user is refused as it is found.
    if (me == 0)
    {
        planted.deleteRecursively();
        ASSERT_EQ (::mkdir (planted.getFullPathName().toRawUTF8(), 0700), 0);
        // The mode stays 0700, so the owner is the only thing left to object to, and the plain
        // tempAudioFolder call must notice it without being given an id.
        ASSERT_EQ (::chown (planted.getFullPathName().toRawUTF8(), 4242, 4242), 0);
        EXPECT_EQ (tempAudioFolder(), defaultTempFolder());
        StoreWriter writer (1);
        EXPECT_EQ (planted.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (TempFolder, FilesPlantedAsLinksAreNeverFollowed)
{
    // Another user's links where the lock files and a store file go, each
    // pointing at a file that does not exist yet in a folder of its own.
    const auto root = makeScratchSubfolder ("planted");
    const auto folder = root.getChildFile ("Wavelot Temp");
    const auto victims = root.getChildFile ("victims");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (victims.createDirectory());

    const juce::String names[] = { platform::folderLockFileName, ".wavelot-cleanup.lock", "0123abcd-0123-4123.ch0.raw" };
    // The links dangle on purpose. An ordinary open with O_CREAT follows such a link and creates
    // the file it points to, so a single entry in victims would show that a link was followed.
    for (const auto& name : names)
        ASSERT_EQ (::symlink (victims.getChildFile (name).getFullPathName().toRawUTF8(),
                              folder.getChildFile (name).getFullPathName().toRawUTF8()), 0) << name;

    platform::holdFolderShared (folder);
    bool ran = false;
    EXPECT_FALSE (platform::runIfFolderExclusive (folder, [&] { ran = true; }));
    EXPECT_FALSE (ran) << "without a lock of its own the clean-up waits for a later start";
    EXPECT_FALSE (platform::createNewPrivateFile (folder.getChildFile (names[2])));

    EXPECT_EQ (victims.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing was made where a link points";
    // The links must also still be there, neither deleted nor replaced by real files.
    for (const auto& name : names)
        EXPECT_TRUE (folder.getChildFile (name).isSymbolicLink()) << name;
}
