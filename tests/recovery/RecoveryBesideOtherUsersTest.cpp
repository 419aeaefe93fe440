// Two users of one machine who set WAVELOT_TEMP_DIR to the same shared
// folder: each keeps recovery files of their own, in their own data folder.
#include "services/RecoveryData.h"
#include "services/SnapshotWriter.h"
#include "support/ChildRun.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TEST (RecoveryBesideOtherUsers, ASecondUserBesideTheFirstInASharedTempFolderHasItsRecoveryWritten)
{
    // The first user's folder, in which the temp folder both users share lies
    // (as /tmp/wavelot): the second user may not write into it. As root the
    // second user is another user id; without that power, a folder nobody
    // may write into stands for the first user's.
    const bool root = ::geteuid() == 0;
    const unsigned secondUser = 65534;
    std::string pattern = "/tmp/wavelot-users-XXXXXX";
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
    const juce::File base (pattern);
    const auto firstUsers = base.getChildFile ("first");
    const auto shared = firstUsers.getChildFile ("wavelot");
    const auto secondHome = base.getChildFile ("second");
    ASSERT_TRUE (shared.createDirectory() && secondHome.getChildFile ("share").createDirectory());
    ASSERT_EQ (::chmod (base.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 01777), 0);
    ASSERT_EQ (::chmod (firstUsers.getFullPathName().toRawUTF8(), root ? 0755 : 0555), 0);
    if (root)
    {
        for (const auto& folder : { secondHome, secondHome.getChildFile ("share") })
            ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), secondUser, secondUser), 0);
    }

    const auto second = wavelot::test::runInChild ([&] (juce::String& text)
    {
        if (root && (::setgroups (0, nullptr) != 0 || ::setgid (secondUser) != 0 || ::setuid (secondUser) != 0))
            return 2;
        ::setenv ("HOME", secondHome.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", secondHome.getChildFile ("share").getFullPathName().toRawUTF8(), 1);
        ::setenv ("WAVELOT_TEMP_DIR", shared.getFullPathName().toRawUTF8(), 1);

        SnapshotWriter writer (recoveryFile());
        writer.submit (juce::JSON::parse ("{\"docs\": []}"));
        const bool done = writer.waitUntilDone (60000);
        text = recoveryFile().getFullPathName();
        return done && writer.onDiskSnapshot() == 1 && recoveryFile().existsAsFile() ? 0 : 1;
    }, { 60.0 });

    ::chmod (firstUsers.getFullPathName().toRawUTF8(), 0755);
    EXPECT_TRUE (second.succeeded()) << second.describe() << ": " << second.text;
    EXPECT_TRUE (second.text.startsWith (secondHome.getChildFile ("share/Wavelot/recovery.json").getFullPathName())) << second.text;
    EXPECT_FALSE (firstUsers.getChildFile ("recovery.json").exists());
    base.deleteRecursively();
}
