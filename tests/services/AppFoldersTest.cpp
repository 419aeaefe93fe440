/*
 * Checks where the program keeps its settings, data and logs, and that asking for a folder also
 * creates it. Each test points the environment variables at a scratch folder before calling, so
 * the results do not depend on the real user's home.
 */
#include "services/AppFolders.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

using wavelot::test::ScopedEnv;
using wavelot::test::makeScratchSubfolder;

TEST (AppFolders, SettingsFolderFollowsXdgConfigHomeAndIsRemadeWhenDeleted)
{
    const auto root = makeScratchSubfolder ("config");
    ScopedEnv config ("XDG_CONFIG_HOME", root.getFullPathName());

    const auto folder = settingsFolder();
    EXPECT_EQ (folder, root.getChildFile ("Wavelot"));
    EXPECT_TRUE (folder.isDirectory());

    // Deleting the folder between two calls shows that the path is not merely remembered: the
    // second call has to create the directory again.
    ASSERT_TRUE (folder.deleteRecursively());
    EXPECT_TRUE (settingsFolder().isDirectory());
}

TEST (AppFolders, RelativeXdgValuesFallBackToHome)
{
    const auto home = makeScratchSubfolder ("home");
    ScopedEnv homeVar ("HOME", home.getFullPathName());
    // The XDG rules require absolute paths, so a relative value counts as not given. HOME points
    // at a scratch folder, which keeps the fallback out of the real home.
    ScopedEnv config ("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv data ("XDG_DATA_HOME", nullptr);
    ScopedEnv temp ("WAVELOT_TEMP_DIR", nullptr);

    EXPECT_EQ (settingsFolder(), home.getChildFile (".config/Wavelot"));
    EXPECT_EQ (dataFolder(), home.getChildFile (".local/share/Wavelot"));
}

TEST (AppFolders, DataFolderIsTheUsersOwnAndPrivateWhateverTheTempFolderIsSetTo)
{
    // A temp folder other users share (as /tmp/wavelot would be) or one
    // beside the user's own data: the logs, recovery files, lock and socket
    // stay in the user's private folder.
    const auto root = makeScratchSubfolder ("override");
    const auto share = root.getChildFile ("share");
    ScopedEnv data ("XDG_DATA_HOME", share.getFullPathName());
    // Taken before the temp folder is overridden, to compare against in each round.
    const auto settingsBefore = settingsFolder();

    // The three places lie outside the data home, beside the program's folder in it, and inside
    // that folder.
    for (const auto& temp : { root.getChildFile ("shared/wavelot"), root.getChildFile ("share/Temp Audio"),
                              root.getChildFile ("share/Wavelot/Wavelot Temp") })
    {
        SCOPED_TRACE (temp.getFullPathName());
        ScopedEnv override ("WAVELOT_TEMP_DIR", temp.getFullPathName());

        EXPECT_EQ (dataFolder(), share.getChildFile ("Wavelot"));
        EXPECT_EQ (logFolder(), share.getChildFile ("Wavelot/Logs"));
        EXPECT_TRUE (dataFolder().isDirectory());
        // Owner access only, with nothing for group or others.
        EXPECT_EQ (wavelot::test::fileMode (dataFolder()), 0700);
        // Asking for the data folder must not create the temp folder or its parent either.
        EXPECT_FALSE (root.getChildFile ("shared").exists());
        EXPECT_EQ (settingsFolder(), settingsBefore);
    }
}

TEST (AppFolders, EmptyOverrideMeansTheLocalDataFolder)
{
    const auto root = makeScratchSubfolder ("share");
    ScopedEnv data ("XDG_DATA_HOME", root.getFullPathName());
    ScopedEnv override ("WAVELOT_TEMP_DIR", "");

    // The same layout as with a temp folder set: data directly under the data home, with the logs
    // inside it.
    EXPECT_EQ (dataFolder(), root.getChildFile ("Wavelot"));
    EXPECT_TRUE (dataFolder().isDirectory());
    EXPECT_EQ (logFolder(), root.getChildFile ("Wavelot/Logs"));
}

TEST (AppFolders, RevealLogFolderMakesTheFolderFirst)
{
    const auto root = makeScratchSubfolder ("reveal");
    ScopedEnv data ("XDG_DATA_HOME", root.getFullPathName());
    // No desktop here: starting the opener may fail, which must stay silent.
    ScopedEnv path ("PATH", root.getFullPathName());

    // With PATH reduced to an empty scratch folder, no opener is found there, so the test launches
    // no real file manager. The log folder must exist all the same.
    revealLogFolder();
    EXPECT_TRUE (root.getChildFile ("Wavelot/Logs").isDirectory());
}
