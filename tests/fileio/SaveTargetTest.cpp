// What a save does to the file it replaces and to the folder around it:
// partial files of killed saves, the target's mode and owner, symbolic links
// and read-only files.
#include "Fixtures.h"
#include "document/AudioFileWriter.h"
#include "platform/PartialFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wavelot::test;

namespace
{
constexpr double rate = 44100.0;

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

struct stat statOf (const juce::File& file)
{
    struct stat info {};
    EXPECT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info;
}

mode_t modeOf (const juce::File& file)
{
    return statOf (file).st_mode & 07777;
}

bool save (const juce::File& target, const ExportFormat& format, juce::String& error, int length = 30000)
{
    const auto source = makeTones (2, length, rate);
    return writeBufferToFile (target, source, length, rate, format, error, {}, {});
}

// Starts a save in a child process and kills it halfway, as a crash or a
// power cut would end it.
void saveKilledHalfway (const juce::File& target, const ExportFormat& format)
{
    std::fflush (nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const auto source = makeTones (2, 400000, rate);
        juce::String error;
        writeBufferToFile (target, source, source.getNumSamples(), rate, format, error,
                           [] (float done) { if (done > 0.5f) ::kill (::getpid(), SIGKILL); return true; }, {});
        _exit (0);
    }
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << "the save was not killed halfway";
}
} // namespace

TEST (SaveTarget, KilledSavesLeavePartialsThatTheNextSaveIntoTheFolderRemoves)
{
    for (const size_t preset : { (size_t) 0, (size_t) 9, (size_t) 5 })
    {
        const auto& format = exportPresets()[preset];
        SCOPED_TRACE (format.label);
        const auto folder = makeScratchSubfolder ("killed");
        const auto target = folder.getChildFile ("show." + format.extension);
        const auto other = folder.getChildFile ("other." + format.extension);
        juce::String error;
        ASSERT_TRUE (save (target, format, error)) << error;

        // Each killed save leaves its partial file; the next save into the
        // folder, to any file and killed too, removes the one before.
        saveKilledHalfway (target, format);
        const auto first = namesIn (folder);
        ASSERT_EQ (first.size(), 2) << first.joinIntoString (", ");
        const auto firstPartial = first[1]; // sorted after the target's own name
        EXPECT_TRUE (platform::PartialFile::isPartialFileOf (target, firstPartial)) << firstPartial;

        saveKilledHalfway (target, format);
        saveKilledHalfway (other, format);
        auto leftovers = namesIn (folder);
        leftovers.removeString (target.getFileName());
        ASSERT_EQ (leftovers.size(), 1) << leftovers.joinIntoString (", ");
        EXPECT_TRUE (platform::PartialFile::isPartialFileOf (other, leftovers[0])) << leftovers[0];

        // Names that only look alike belong to the user and stay, as does the
        // partial file of a save that is still running.
        const juce::StringArray usersOwn { target.getFileName() + ".wavelot-partial-notours!", target.getFileName() + ".bak",
                                           "x" + target.getFileName() + ".wavelot-partial-0123abcd",
                                           target.getFileName() + ".wavelot-partial-0123abcd5" };
        for (const auto& name : usersOwn)
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("mine"));
        const platform::PartialFile running (target);
        ASSERT_TRUE (running.isOpen());

        ASSERT_TRUE (save (target, format, error)) << error;

        auto expected = usersOwn;
        expected.add (target.getFileName());
        expected.add (running.getFile().getFileName()); // another file's killed partial is gone too
        expected.sort (false);
        EXPECT_EQ (namesIn (folder), expected);

        ASSERT_TRUE (save (other, format, error)) << error;
        EXPECT_FALSE (namesIn (folder).joinIntoString ("|").contains (other.getFileName() + ".wavelot-partial-"));
    }
}

TEST (SaveTarget, SavingOverAFileKeepsItsModeAndOwner)
{
    const auto folder = makeScratchSubfolder ("mode");
    const auto format = exportPresets()[0];

    for (const mode_t mode : { (mode_t) 0600, (mode_t) 0640, (mode_t) 0604, (mode_t) 0666, (mode_t) 0700, (mode_t) 0200 })
    {
        const auto target = folder.getChildFile ("call.wav");
        ASSERT_TRUE (target.replaceWithText ("old"));
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), mode), 0);

        juce::String error;
        ASSERT_TRUE (save (target, format, error)) << error;
        EXPECT_EQ (modeOf (target), mode) << std::oct << mode;
        EXPECT_GT (target.getSize(), 1000);
        target.deleteFile();
    }

    // A new file is made as any new file is: the user's umask decides.
    const auto fresh = folder.getChildFile ("new.wav");
    const auto mask = ::umask (022);
    ::umask (mask);
    juce::String error;
    ASSERT_TRUE (save (fresh, format, error)) << error;
    EXPECT_EQ (modeOf (fresh), 0666 & ~mask);

    // Only root can give a file away: there the owner is kept too.
    if (::geteuid() == 0)
    {
        const auto owned = folder.getChildFile ("owned.wav");
        ASSERT_TRUE (owned.replaceWithText ("someone else's"));
        ASSERT_EQ (::chown (owned.getFullPathName().toRawUTF8(), 4321, 8765), 0);
        ASSERT_TRUE (save (owned, format, error)) << error;
        EXPECT_EQ (statOf (owned).st_uid, (uid_t) 4321);
        EXPECT_EQ (statOf (owned).st_gid, (gid_t) 8765);
    }
}

TEST (SaveTarget, SavingThroughALinkWritesTheFileItNames)
{
    const auto folder = makeScratchSubfolder ("links");
    const auto shows = folder.getChildFile ("shows");
    ASSERT_TRUE (shows.createDirectory());
    const auto real = shows.getChildFile ("monday.wav");
    ASSERT_TRUE (real.replaceWithText ("old"));
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0640), 0);

    // A relative link, and a link to that link.
    const auto link = folder.getChildFile ("latest.wav");
    const auto alias = folder.getChildFile ("alias.wav");
    ASSERT_EQ (::symlink ("shows/monday.wav", link.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (link.getFullPathName().toRawUTF8(), alias.getFullPathName().toRawUTF8()), 0);
    auto formats = makeFormats();

    struct Case { juce::File savedTo; int length; };
    for (const auto& c : { Case { link, 20000 }, Case { alias, 25000 } })
    {
        juce::String error;
        ASSERT_TRUE (save (c.savedTo, exportPresets()[0], error, c.length)) << error;

        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_TRUE (alias.isSymbolicLink());
        EXPECT_EQ (readAll (*formats, real).getNumSamples(), c.length) << c.savedTo.getFileName();
        EXPECT_EQ (modeOf (real), (mode_t) 0640);
        EXPECT_EQ (namesIn (folder), juce::StringArray ({ "alias.wav", "latest.wav", "shows" }));
        EXPECT_EQ (namesIn (shows), juce::StringArray ({ "monday.wav" }));
    }

    // A link to a file that is not there yet makes that file.
    const auto ahead = folder.getChildFile ("tuesday-link.wav");
    ASSERT_EQ (::symlink ("shows/tuesday.wav", ahead.getFullPathName().toRawUTF8()), 0);
    juce::String error;
    ASSERT_TRUE (save (ahead, exportPresets()[0], error)) << error;
    EXPECT_TRUE (ahead.isSymbolicLink());
    EXPECT_EQ (readAll (*formats, shows.getChildFile ("tuesday.wav")).getNumSamples(), 30000);
}

TEST (SaveTarget, AReadOnlyFileIsRefusedAndLeftAsItWas)
{
    // Root may write any file, so the mode bits are what counts.
    const auto folder = makeScratchSubfolder ("readonly");
    for (const mode_t mode : { (mode_t) 0444, (mode_t) 0400, (mode_t) 0000 })
    {
        for (const size_t preset : { (size_t) 0, (size_t) 9, (size_t) 3 })
        {
            const auto& format = exportPresets()[preset];
            const auto target = folder.getChildFile ("archive." + format.extension);
            ASSERT_TRUE (target.replaceWithText ("the broadcast copy"));
            ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), mode), 0);
            const auto link = folder.getChildFile ("link." + format.extension);
            ASSERT_EQ (::symlink (target.getFileName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

            for (const auto& savedTo : { target, link })
            {
                juce::String error;
                EXPECT_FALSE (save (savedTo, format, error)) << format.label;
                EXPECT_EQ (error, "Can't save over " + savedTo.getFileName() + ": the file is read-only");
                EXPECT_EQ (modeOf (target), mode);
                ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);
                EXPECT_EQ (target.loadFileAsString(), "the broadcast copy") << format.label;
                ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), mode), 0);
                EXPECT_EQ (namesIn (folder).size(), 2) << namesIn (folder).joinIntoString (", ");
            }

            ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);
            target.deleteFile();
            link.deleteFile();
        }
    }
}
