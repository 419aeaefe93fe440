/*
 * Keeps a note on disk for a partial file while it is being written, and uses notes left behind to
 * clean up after killed writes. The object writes the file's full path into the records folder and
 * deletes that note in its destructor, which a killed process never runs. The clean-up reads the
 * paths back and lets the name's form decide which lock-checking delete applies.
 */
#include "services/LeftoverFiles.h"

#include "platform/PartialFile.h"
#include "platform/PrivateFiles.h"
#include "services/AppFolders.h"
#include "services/FileReplace.h"

juce::File partialFileRecordsFolder()
{
    return dataFolder().getChildFile ("Saves in progress");
}

PartialFileRecord::PartialFileRecord (const juce::File& partialFile) : partial (partialFile)
{
    write();
}

void PartialFileRecord::keep()
{
    // An empty record means that no write has succeeded yet, so this also retries after a failure.
    if (record == juce::File() || ! record.existsAsFile())
        write();
}

void PartialFileRecord::write()
{
    const auto folder = partialFileRecordsFolder();
    if (! platform::createPrivateFolder (folder))
        return;

    const auto path = partial.getFullPathName();
    // The name is a hash of the path, so writing again for the same partial file reuses the same
    // record.
    const auto candidate = folder.getChildFile (juce::String::toHexString (path.hashCode64()) + ".txt");
    juce::FileOutputStream out (candidate);
    // JUCE opens an existing file for appending, hence the rewind and truncate. The member is set
    // only after a complete write, so the destructor deletes nothing otherwise.
    if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.writeText (path, false, false, nullptr))
        record = candidate;
}

PartialFileRecord::~PartialFileRecord()
{
    if (record != juce::File())
        record.deleteFile();
}

int removeKilledPartialFiles()
{
    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (partialFileRecordsFolder(), false, "*.txt", juce::File::findFiles))
    {
        const auto record = entry.getFile();
        const auto path = record.loadFileAsString().trim();
        // Damaged or empty text becomes an empty File, which fails the test below, and its record
        // is dropped.
        const juce::File partial (juce::File::isAbsolutePath (path) ? path : juce::String());

        // Only a file of the partial form (or a replacement's temporary
        // form) is ever deleted; one a running save holds keeps its record
        // for a later look.
        const auto name = partial.getFileName();
        const bool isPartial = platform::PartialFile::isPartialFileName (name);
        const bool isTemporary = ! isPartial && isReplaceTemporaryName (name);

        if (partial != juce::File() && (isPartial || isTemporary) && partial.existsAsFile() && ! partial.isSymbolicLink())
        {
            // Skipping the rest of the loop body keeps the record, so a later call tries this file
            // again.
            if (! (isPartial ? platform::PartialFile::removeIfUnheld (partial) : removeUnheldReplaceTemporary (partial)))
                continue;
            ++removed;
        }

        record.deleteFile();
    }

    return removed;
}
