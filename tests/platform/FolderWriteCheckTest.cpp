#include "platform/FolderWriteCheck.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>
#include <unistd.h>

using platform::FolderWriteProblem;

TEST (FolderWriteCheck, WritesIntoTheFolderAndLeavesNothingThere)
{
    const auto base = wavelot::test::makeScratchSubfolder ("writecheck");
    ASSERT_TRUE (base.getChildFile ("a file").replaceWithText ("x"));
    const bool root = ::geteuid() == 0;

    // The kernel's own folder refuses a new file even to an administrator
    // (a read-only mount of it says so in its own words): the row that shows
    // the check writes rather than asks the permission bits.
    struct statvfs sys {};
    const bool sysReadOnly = ::statvfs ("/sys/kernel", &sys) == 0 && (sys.f_flag & ST_RDONLY) != 0;

    const struct
    {
        const char* label;
        juce::String folder;
        int mode;                   // set on the folder before the check, 0 for none
        FolderWriteProblem problem;
        bool couldNotBeMade;
    } cases[] = {
        { "a folder of the user's", "own", 0700, FolderWriteProblem::none, false },
        { "a folder not there yet, parents too", "new/deeper/Temp", 0, FolderWriteProblem::none, false },
        { "a folder below a file", "a file/Temp", 0, FolderWriteProblem::notWritable, true },
        // An administrator writes where the bits say nobody may.
        { "a folder without write permission", "locked", 0500, root ? FolderWriteProblem::none : FolderWriteProblem::notWritable, false },
        { "a folder of the kernel's", "/sys/kernel", 0, sysReadOnly ? FolderWriteProblem::readOnly : FolderWriteProblem::notWritable, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto folder = base.getChildFile (c.folder);
        if (c.mode != 0)
        {
            ASSERT_TRUE (folder.createDirectory());
            wavelot::test::setFileMode (folder, c.mode);
        }

        const auto check = platform::checkFolderCanBeWritten (folder);
        EXPECT_EQ (check.problem, c.problem) << check.systemError;
        EXPECT_EQ (check.couldNotBeMade, c.couldNotBeMade);
        EXPECT_EQ (check.systemError.isEmpty(), c.problem == FolderWriteProblem::none) << check.systemError;
        if (folder.isDirectory() && folder.isAChildOf (base))
        {
            wavelot::test::setFileMode (folder, 0700);
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the check left a file behind";
        }
    }
}

TEST (FolderWriteCheck, TheReasonIsTheSystemsAndReadOnlyWinsOverOtherWords)
{
    const struct { int error; bool readOnly; FolderWriteProblem problem; } cases[] = {
        { EROFS, false, FolderWriteProblem::readOnly },
        { EACCES, true, FolderWriteProblem::readOnly },
        { EACCES, false, FolderWriteProblem::notWritable },
        { EPERM, false, FolderWriteProblem::notWritable },
        { ENOTDIR, false, FolderWriteProblem::notWritable },
        { ENOSPC, false, FolderWriteProblem::full },
        { EDQUOT, false, FolderWriteProblem::full },
        { EIO, false, FolderWriteProblem::other },
        { EFBIG, false, FolderWriteProblem::other },   // a file-size limit is no full disk
    };
    for (const auto& c : cases)
        EXPECT_EQ (platform::folderWriteProblemFor (c.error, c.readOnly), c.problem) << std::strerror (c.error) << " " << c.readOnly;
}
