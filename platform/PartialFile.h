#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The file a save writes before it replaces its target: beside the target,
    named "<target name>.wavelot-partial-<8 hex digits>", and locked for as
    long as this object holds it, so that a later save can tell a partial
    file left by a killed save from one still being written.

    When the target exists the partial file is made readable by the user
    alone while it is written; replaceTarget gives it the target's mode and,
    where the system allows, its owner and group before it takes the
    target's place. A partial file that was not moved to the target is
    deleted by the destructor. */
class PartialFile
{
public:
    /** Makes the partial file for a target (a real file or a name for one,
        not a symbolic link: see resolveSaveTarget). */
    explicit PartialFile (const juce::File& target);
    ~PartialFile();

    /** True when the partial file was made and is locked. */
    bool isOpen() const noexcept { return fd >= 0; }

    /** The partial file. */
    const juce::File& getFile() const noexcept { return file; }

    /** Gives the partial file the target's mode and owner (when the target
        exists) and renames it over the target. False when the rename fails;
        the target is then as it was. */
    bool replaceTarget();

    /** True when a file name has the partial-file form for this target. */
    static bool isPartialFileOf (const juce::File& target, const juce::String& fileName);

    /** Deletes the partial files that earlier saves to this target left
        behind (killed or crashed mid-write): only files of the partial form
        for this very target, beside it, that no running save holds. Returns
        how many were deleted. */
    static int removeStale (const juce::File& target);

    /** True when a file name has the partial-file form for some target: a
        name, the marker and 8 lower-case hex digits. */
    static bool isPartialFileName (const juce::String& fileName);

    /** Deletes one partial file that no running save holds: a file (not a
        link) of the partial form whose lock can be taken. True when it was
        deleted. */
    static bool removeIfUnheld (const juce::File& partial);

private:
    juce::File target, file;
    int fd = -1;
    bool moved = false;

    JUCE_DECLARE_NON_COPYABLE (PartialFile)
};

/** Removes a leftover file unless it is a link or a writer that still runs
    holds its lock (flock): true when it went. */
bool removeFileNoWriterHolds (const juce::File& file);
} // namespace platform
