#pragma once

#include <juce_core/juce_core.h>

/** The partial files of saves that were killed, found again at the next
    start or save: an audio save's partial file (platform::PartialFile) or a
    session save's temporary file (see replaceFileContent).

    A save writes beside its target (see platform::PartialFile), which may be
    anywhere on disk. While its partial file exists, a small record in the
    data folder names it; a kill leaves the record behind with the file, so
    the next start, or the next save, finds the file and deletes it when no
    running save holds its lock. A record whose file is gone is dropped.
    Files that only look like partial files, and were never recorded, are
    never touched. Any thread. */

/** The folder of the records: "Saves in progress" in the data folder. */
juce::File partialFileRecordsFolder();

/** Records a partial file for as long as this object lives. */
class PartialFileRecord
{
public:
    /** Writes the record; a record that cannot be written is silently left out. */
    explicit PartialFileRecord (const juce::File& partialFile);

    /** Deletes the record. */
    ~PartialFileRecord();

    /** Writes the record again when it is gone: a cleaner drops a record
        whose file is not there, as it is until a save has made the file it
        recorded beforehand. */
    void keep();

private:
    void write();

    juce::File partial, record;

    JUCE_DECLARE_NON_COPYABLE (PartialFileRecord)
};

/** Deletes every recorded partial file that no running save holds, and the
    records that no longer name a file; returns how many files were deleted. */
int removeKilledPartialFiles();
