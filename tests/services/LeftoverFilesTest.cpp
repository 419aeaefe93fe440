#include "services/LeftoverFiles.h"

#include "services/FileReplace.h"

#include "platform/PartialFile.h"
#include "support/ChildRun.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <unistd.h>

using namespace wavelot::test;

TEST (LeftoverFiles, RecordedPartialsOfKilledSavesGoAndNothingElse)
{
    const auto folder = makeScratchSubfolder ("partials");

    // A save killed halfway: the child's objects are never destroyed (it
    // ends with _exit), as a kill ends it, so its partial file and its record stay.
    const auto killed = runInChild ([&folder] (juce::String& text)
    {
        const auto* partial = new platform::PartialFile (folder.getChildFile ("a.wav"));
        new PartialFileRecord (partial->getFile());
        text = partial->getFile().getFullPathName();
        return partial->isOpen() ? 0 : 1;
    }, {});
    ASSERT_TRUE (killed.succeeded()) << killed.describe();
    const juce::File leftover (killed.text);
    ASSERT_TRUE (leftover.existsAsFile());

    // A save still running here; a file that only looks like a partial one;
    // records naming a file of another form and a file that is gone.
    platform::PartialFile running (folder.getChildFile ("c.wav"));
    ASSERT_TRUE (running.isOpen());
    const PartialFileRecord runningRecord (running.getFile());
    const auto lookalike = folder.getChildFile ("b.wav.wavelot-partial-0123abcd");
    ASSERT_TRUE (lookalike.replaceWithText ("the user's"));
    const auto notes = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("the user's"));
    const auto records = partialFileRecordsFolder();
    ASSERT_TRUE (records.getChildFile ("notes.txt").replaceWithText (notes.getFullPathName()));
    ASSERT_TRUE (records.getChildFile ("gone.txt").replaceWithText (folder.getChildFile ("gone.wav.wavelot-partial-89abcdef").getFullPathName()));
    ASSERT_TRUE (records.getChildFile ("relative.txt").replaceWithText ("a.wav.wavelot-partial-89abcdef"));

    EXPECT_EQ (removeKilledPartialFiles(), 1);
    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (running.getFile().existsAsFile()) << "a running save's file stays";
    EXPECT_TRUE (lookalike.existsAsFile()) << "never recorded, never touched";
    EXPECT_TRUE (notes.existsAsFile());

    // Only the running save's record is left, for a later look.
    const auto left = records.findChildFiles (juce::File::findFiles, false, "*.txt");
    ASSERT_EQ (left.size(), 1);
    EXPECT_EQ (left[0].loadFileAsString(), running.getFile().getFullPathName());
    EXPECT_EQ (removeKilledPartialFiles(), 0);
}

TEST (LeftoverFiles, ARecordLastsAsLongAsItsSave)
{
    const auto folder = makeScratchSubfolder ("record");
    const auto countRecords = [] { return partialFileRecordsFolder().findChildFiles (juce::File::findFiles, false, "*.txt").size(); };
    const auto before = countRecords();
    {
        platform::PartialFile partial (folder.getChildFile ("x.flac"));
        const PartialFileRecord record (partial.getFile());
        EXPECT_EQ (countRecords(), before + 1);
    }
    EXPECT_EQ (countRecords(), before);
}

TEST (LeftoverFiles, TemporariesOfKilledReplacementsGoWhenRecordedOrBesideTheNextOne)
{
    const auto folder = makeScratchSubfolder ("replace-temps");
    const auto target = folder.getChildFile ("Show.wavelot");
    ASSERT_TRUE (target.replaceWithText ("old"));

    // A recorded replacement killed halfway leaves its temporary and its record.
    const auto killed = runInChild ([&folder] (juce::String& text)
    {
        const auto temporary = folder.getChildFile (".Other.wavelot.Ab12Cd");
        if (! temporary.replaceWithText ("half"))
            return 1;
        new PartialFileRecord (temporary);
        text = temporary.getFullPathName();
        return 0;
    }, {});
    ASSERT_TRUE (killed.succeeded()) << killed.describe();

    // One still being written (its lock held here), an unrecorded one of
    // this target, and names that only look alike.
    const auto held = folder.getChildFile (".Show.wavelot.Held01");
    ASSERT_TRUE (held.replaceWithText ("writing"));
    const int holder = ::open (held.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (holder, 0);
    ASSERT_EQ (::flock (holder, LOCK_EX), 0);
    const auto unrecorded = folder.getChildFile (".Show.wavelot.Zq9xY1");
    ASSERT_TRUE (unrecorded.replaceWithText ("killed"));
    const auto lookalikes = { folder.getChildFile (".Show.wavelot.toolong7"), folder.getChildFile ("Show.wavelot.Ab12Cd"),
                              folder.getChildFile (".Show.wavelot.Ab-2Cd") };
    for (const auto& file : lookalikes)
        ASSERT_TRUE (file.replaceWithText ("the user's"));

    struct { const char* name; bool form; } names[] = {
        { ".Show.wavelot.Ab12Cd", true }, { ".recovery.json.x1Y2z3", true }, { "Show.wavelot.Ab12Cd", false },
        { ".Show.wavelot.Ab-2Cd", false }, { ".Show.wavelot.toolong7", false }, { "..Ab12Cd", false },
    };
    for (const auto& n : names)
        EXPECT_EQ (isReplaceTemporaryName (n.name), n.form) << n.name;

    // The next start: recorded ones anywhere.
    EXPECT_EQ (removeKilledPartialFiles(), 1);
    EXPECT_FALSE (juce::File (killed.text).exists());

    // The next replacement of this target: its own unheld ones.
    EXPECT_EQ (removeReplaceLeftovers (target), 1);
    EXPECT_FALSE (unrecorded.exists());
    EXPECT_TRUE (held.existsAsFile()) << "a running replacement's temporary stays";
    for (const auto& file : lookalikes)
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
    EXPECT_EQ (target.loadFileAsString(), "old");
    ::close (holder);

    // A replacement that records itself leaves neither file nor record.
    const auto records = [] { return partialFileRecordsFolder().findChildFiles (juce::File::findFiles, false, "*.txt").size(); };
    const auto before = records();
    ASSERT_TRUE (replaceFileText (target, "new", true, true));
    EXPECT_EQ (records(), before);
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".Show.wavelot.*").size(), 3) << "the held one and two look-alikes";
}

TEST (LeftoverFiles, AReplacementKilledAtAnyPointLeavesNothingTheNextStartMisses)
{
    // The child's file size limit kills it (SIGXFSZ) at its first write past
    // the limit: with none allowed, while it writes the record of its
    // temporary file; with room for the record alone, while it writes the
    // temporary file itself.
    const auto folder = makeScratchSubfolder ("killed-replace");
    const auto target = folder.getChildFile ("Show.wavelot");
    ASSERT_TRUE (target.replaceWithText ("old"));
    // The record holds the temporary's path: the folder, "/.", the name, "." and six letters.
    const auto recordBytes = (juce::int64) (folder.getFullPathName().getNumBytesAsUTF8() + 2
                                            + target.getFileName().getNumBytesAsUTF8() + 7);
    const juce::String content = juce::String::repeatedString ("new session ", 1000);
    ASSERT_GT ((juce::int64) content.getNumBytesAsUTF8(), recordBytes);

    struct Case { const char* name; rlim_t fileBytes; };
    const Case cases[] = { { "writing the record", 0 }, { "writing the temporary", (rlim_t) recordBytes } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto killed = runInChild ([&] (juce::String&)
        {
            const rlimit limit { c.fileBytes, c.fileBytes };
            ::setrlimit (RLIMIT_FSIZE, &limit);
            std::signal (SIGXFSZ, SIG_DFL);
            replaceFileText (target, content, true, true);
            return 0;
        }, {});
        ASSERT_EQ (killed.signal, SIGXFSZ) << killed.describe();

        // The next start.
        removeKilledPartialFiles();
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".Show.wavelot.*").size(), 0);
        EXPECT_EQ (target.loadFileAsString(), "old");
        EXPECT_EQ (partialFileRecordsFolder().findChildFiles (juce::File::findFiles, false, "*.txt").size(), 0);
    }
}
