#include "services/LeftoverFiles.h"

#include "platform/PartialFile.h"
#include "support/ChildRun.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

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
