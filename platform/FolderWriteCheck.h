#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Why files cannot be written into a folder. */
enum class FolderWriteProblem
{
    none,         // a file was written, flushed to the disk and removed again
    readOnly,     // the folder's file system is mounted read-only
    notWritable,  // the user may not write there (its permissions, or a link or file in the way)
    full,         // no space is left for the user (a full disk or a used-up quota)
    other         // anything else; the check's systemError says what
};

struct FolderWriteCheck
{
    FolderWriteProblem problem = FolderWriteProblem::none;

    /** True when the folder was not there and could not be made. */
    bool couldNotBeMade = false;

    /** The system's own words for the failure ("Read-only file system"),
        empty when there was none. */
    juce::String systemError;
};

/** Finds out whether new files can be written into the folder the way the
    program writes its own: it makes the folder when missing, then writes a
    small file into it, flushes it to the disk and removes it again. A
    permission check alone would pass a folder that a full disk or a
    read-only file system refuses, and an administrator may write where the
    permission bits say nobody may. */
FolderWriteCheck checkFolderCanBeWritten (const juce::File& folder);

/** The problem a failed system call's errno stands for; readOnlyFileSystem
    says the folder's file system is mounted read-only (statvfs), which
    decides over a refusal the system words otherwise. */
FolderWriteProblem folderWriteProblemFor (int errorNumber, bool readOnlyFileSystem) noexcept;
} // namespace platform
