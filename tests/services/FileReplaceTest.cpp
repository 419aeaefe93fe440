/*
 * Checks that replacing a file ends with the whole new content or with what was there before, with
 * the expected permission bits and no stray files. The tests call replaceFileText, the JSON
 * helpers and removeReplaceLeftovers directly, then look at the content, mode and number of
 * entries in a scratch folder. SnapshotWriter may still be at work when submit returns, so its
 * test calls waitUntilDone before it looks at the disk.
 */
#include "services/FileReplace.h"
#include "services/SnapshotWriter.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Gives -1 when stat fails, so a missing file never matches an expected mode. A link is followed,
// so the mode is that of its target.
int permissions (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}
} // namespace

// The third argument, true here, asks for the mode of an ordinary document: an existing file keeps
// its own, and a new one gets what the umask leaves. The next test omits it and gets 0600 each
// time.
TEST (FileReplace, ADocumentTheUserSavesOverKeepsItsMode)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("keepmode");
    const auto target = folder.getChildFile ("Show.wavelot");

    // A new document is made as any new file of the user's is, so that a
    // colleague on a shared folder can open it as they open the audio.
    for (const int mask : { 022, 077, 002 })
    {
        const auto other = folder.getChildFile ("New " + juce::String (mask) + ".wavelot");
        // The umask belongs to the whole process, so it is put back before an ASSERT can leave the
        // test.
        const auto previous = ::umask ((mode_t) mask);
        const bool written = replaceFileText (other, "new", true);
        ::umask (previous);
        ASSERT_TRUE (written);
        // A mask of 022 leaves 0644, 077 leaves 0600 and 002 leaves 0664.
        EXPECT_EQ (permissions (other), 0666 & ~mask) << "umask " << mask;
        EXPECT_EQ (other.loadFileAsString(), "new");
        other.deleteFile();
    }

    // The target starts at 0600, which none of the modes below equals, so each of them can only
    // come from the chmod.
    const auto previous = ::umask (077);
    ASSERT_TRUE (replaceFileText (target, "new", true));
    ::umask (previous);
    EXPECT_EQ (permissions (target), 0600);

    for (const int mode : { 0644, 0640, 0664 })
    {
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
        ASSERT_TRUE (replaceFileText (target, "again " + juce::String (mode), true));
        EXPECT_EQ (target.loadFileAsString(), "again " + juce::String (mode));
        EXPECT_EQ (permissions (target), mode);
    }
    // Only the target may be left: the other documents were deleted in the loop, and hidden
    // temporary files would be counted here.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (FileReplace, NewAndReplacedFilesAreTheOwnersAloneAndWhole)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("replace");
    const auto target = folder.getChildFile ("recovery.json");

    ASSERT_TRUE (replaceFileText (target, "first"));
    EXPECT_EQ (target.loadFileAsString(), "first");
    EXPECT_EQ (permissions (target), 0600);

    // A file someone left readable by everyone comes back private.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (replaceFileText (target, "second, longer"));
    EXPECT_EQ (target.loadFileAsString(), "second, longer");
    EXPECT_EQ (permissions (target), 0600);

    // No temporary file is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Temporary names begin with a dot, so the count above, which ignores hidden files, would miss
    // one. This count includes them.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (FileReplace, ASymbolicLinkStaysAndItsTargetGetsTheContent)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("links");
    const auto real = folder.getChildFile ("elsewhere/real.json");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.replaceWithText ("old"));
    const auto link = folder.getChildFile ("recovery.json");
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    // Renaming a new file onto the link's own name would put a plain file in its place, so the
    // replacement has to work on the file the link points to.
    ASSERT_TRUE (replaceFileText (link, "new"));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "new");
    EXPECT_EQ (link.loadFileAsString(), "new");
}

TEST (FileReplace, AFailedWriteLeavesWhatWasThere)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("failing");

    // A rename that cannot happen (the name is taken by a folder that holds
    // something) fails even for root, and leaves no temporary file behind.
    const auto taken = folder.getChildFile ("recovery.json");
    ASSERT_TRUE (taken.createDirectory());
    ASSERT_TRUE (taken.getChildFile ("inside.txt").replaceWithText ("kept"));
    EXPECT_FALSE (replaceFileText (taken, "lost"));
    EXPECT_TRUE (taken.isDirectory());
    EXPECT_EQ (taken.getChildFile ("inside.txt").loadFileAsString(), "kept");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A target in a folder that does not exist fails and makes nothing.
    EXPECT_FALSE (replaceFileText (folder.getChildFile ("missing/x.json"), "x"));
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
}

TEST (FileReplace, JsonTextHasCrLfLineEnds)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("automatic", false);
    // Too large for 32 bits, so the check at the end also shows that the number survives the round
    // trip as a 64-bit value.
    object->setProperty ("lastCheck", (juce::int64) 1700000000123);
    const auto text = jsonFileText (juce::var (object));

    EXPECT_TRUE (text.contains ("\r\n"));
    // With the pairs taken out, a line feed still there would be one without its carriage return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_EQ ((juce::int64) juce::JSON::parse (text)["lastCheck"], (juce::int64) 1700000000123);
}

// Brackets inside a string do not count, and an escaped quote does not end the string. The second
// case goes object, array, array, object, which makes 4. Brackets that are never closed count too,
// so the depth can be measured on text that is not valid JSON.
TEST (FileReplace, NestingIsMeasuredOutsideStrings)
{
    struct Case { juce::String text; int depth; };
    const Case cases[] = {
        { "{}", 1 },
        { "{\"a\": [1, [2, {\"b\": 3}]]}", 4 },
        { "{\"a\": \"[[[[{{{{\"}", 1 },
        { "{\"a\": \"\\\"[[[\"}", 1 },
        { "3", 0 },
        { juce::String::repeatedString ("[", 16384), 16384 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (jsonNestingDepth (c.text), c.depth) << c.text.substring (0, 40);

    EXPECT_TRUE (parseJsonWithin ("[[[1]]]", 3).isArray());
    // The limit is inclusive: three levels pass with a limit of 3 and are refused with 2. A
    // refusal and a parse error both come back as void.
    EXPECT_TRUE (parseJsonWithin ("[[[1]]]", 2).isVoid());
    EXPECT_TRUE (parseJsonWithin (juce::String::repeatedString ("[", 16384), 64).isVoid());
    EXPECT_TRUE (parseJsonWithin ("{\"a\": ", 64).isVoid()) << "truncated";
}

TEST (SnapshotWriter, WritesDeletesAndTellsWhichSnapshotIsOnDisk)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("snapshots");
    const auto target = folder.getChildFile ("recovery.json");
    SnapshotWriter writer (target);
    // 0 stands for no snapshot written yet.
    EXPECT_EQ (writer.onDiskSnapshot(), 0);

    auto* object = new juce::DynamicObject();
    object->setProperty ("saved", "now");
    const auto first = writer.submit (juce::var (object));
    ASSERT_TRUE (writer.waitUntilDone (10000));
    EXPECT_EQ (writer.onDiskSnapshot(), first);
    EXPECT_EQ (juce::JSON::parse (target.loadFileAsString())["saved"].toString(), "now");
    EXPECT_EQ (permissions (target), 0600);

    // A void value asks for the file to be deleted. The deletion has a number of its own, and that
    // number is reported once the file is gone.
    const auto second = writer.submit (juce::var());
    ASSERT_TRUE (writer.waitUntilDone (10000));
    EXPECT_EQ (writer.onDiskSnapshot(), second);
    EXPECT_FALSE (target.exists());

    // A write that fails keeps the number of what the disk really holds.
    SnapshotWriter failing (folder.getChildFile ("missing/recovery.json"));
    object = new juce::DynamicObject();
    object->setProperty ("saved", "later");
    // The parent folder does not exist, so this write cannot succeed and the number stays at 0.
    failing.submit (juce::var (object));
    ASSERT_TRUE (failing.waitUntilDone (10000));
    EXPECT_EQ (failing.onDiskSnapshot(), 0);
}

TEST (FileReplace, LeftoversOfKilledReplacementsAreRemovedAndNothingElse)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("leftovers");
    const auto target = folder.getChildFile ("recovery.json");
    ASSERT_TRUE (replaceFileText (target, "{}"));

    struct Case
    {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        { ".recovery.json.Ab12Cd", true },     // what mkstemp makes
        { ".recovery.json.zzzzzz", true },
        { ".recovery.json.Ab12C", false },     // five characters
        { ".recovery.json.Ab12Cd5", false },   // seven
        { ".recovery.json.Ab-2Cd", false },
        { "recovery.json.Ab12Cd", false },     // not hidden
        { ".recovery.json.Ab12Cd.bak", false },
        { ".settings.json.Ab12Cd", false },    // another file's
    };
    for (const auto& c : cases)
        ASSERT_TRUE (folder.getChildFile (c.name).replaceWithText ("half"));
    const auto elsewhere = wavelot::test::makeScratchSubfolder ("elsewhere").getChildFile ("kept");
    ASSERT_TRUE (elsewhere.replaceWithText ("not ours"));
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder.getChildFile (".recovery.json.Link12"), true));

    // The two are the names ending in Ab12Cd and zzzzzz, each with six letters or digits after the
    // hidden target name. The link's name has that form as well, so 3 would mean that the link had
    // been removed too.
    EXPECT_EQ (removeReplaceLeftovers (target), 2);
    for (const auto& c : cases)
        EXPECT_EQ (folder.getChildFile (c.name).exists(), ! c.removed) << c.name;
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_TRUE (elsewhere.existsAsFile()) << "a link is left alone";
    EXPECT_TRUE (folder.getChildFile (".recovery.json.Link12").isSymbolicLink());
}
