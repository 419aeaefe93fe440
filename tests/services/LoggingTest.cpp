/*
 * Checks the run log from start to stop: what a new file holds, how it is named, which older files
 * are removed, when writing ends and who may read it. Tests that start a log first point
 * XDG_DATA_HOME at a scratch folder through ScopedDataFolder, then call startLogging, ask for
 * currentLogFile while the log runs, and call stopLogging before they read the results. The others
 * give the naming, ordering and stamping functions fixed times or files of their own.
 */
#include "services/AppFolders.h"
#include "services/Logging.h"
#include "services/ProductInfo.h"
#include "services/StampedLogger.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

using wavelot::test::ScopedEnv;

namespace
{
// A data folder of its own for one test, so its log folder starts empty.
struct ScopedDataFolder
{
    ScopedDataFolder()
        : root (wavelot::test::makeScratchSubfolder ("data")),
          override ("XDG_DATA_HOME", root.getFullPathName())
    {
    }

    juce::File logs() const { return root.getChildFile ("Wavelot/Logs"); }

    // Must stay declared before override: members are initialised in the order of declaration, and
    // override takes its value from root.
    juce::File root;
    ScopedEnv override;
};

// A file that ends with a line break gives one more, empty entry at the end, so the last written
// line is at size() - 2.
juce::StringArray linesOf (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    return lines;
}

bool isStamped (const juce::String& line, const juce::String& message)
{
    static const std::regex stamp (R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}  )");
    const auto text = line.toStdString();
    // The stamp takes 25 characters: 10 for the date, a space, 12 for the time with milliseconds
    // and two spaces. What follows must be the message and nothing more.
    return std::regex_search (text, stamp) && line.substring (25) == message;
}
} // namespace

TEST (Logging, AFileBeginsWithTheWelcomeBlockAndTheStartLines)
{
    ScopedDataFolder data;
    startLogging ("--selftest");
    const auto file = currentLogFile();
    juce::Logger::writeToLog ("hello");
    stopLogging();
    stopLogging(); // a second call does nothing

    EXPECT_EQ (file.getParentDirectory(), data.logs());
    EXPECT_TRUE (file.getFileName().startsWith ("Wavelot_"));
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));

    const auto lines = linesOf (file);
    // Five lines of welcome block (two of them blank), four start lines, "hello", "Exit" and the
    // empty entry after the last line break make 12.
    ASSERT_EQ (lines.size(), 12) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "");
    EXPECT_EQ (lines[1], juce::String::repeatedString ("*", 58));
    EXPECT_EQ (lines[2], "Wavelot " + versionText() + " log");
    EXPECT_TRUE (std::regex_match (lines[3].toStdString(), std::regex (R"(Log started: \d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}[ap]m)"))) << lines[3];
    EXPECT_EQ (lines[4], "");
    EXPECT_TRUE (isStamped (lines[5], "Wavelot " + versionText() + " starting (x86_64)  args: --selftest")) << lines[5];
    EXPECT_TRUE (lines[6].substring (25).startsWith ("OS: Linux, 64-bit  CPU: ")) << lines[6];
    EXPECT_TRUE (std::regex_search (lines[6].toStdString(), std::regex (R"( x\d+  RAM: \d+ MB  Language: [a-z]+-[A-Z]+$)"))) << lines[6];
    EXPECT_TRUE (isStamped (lines[7], "Settings folder: " + settingsFolder().getFullPathName())) << lines[7];
    EXPECT_TRUE (isStamped (lines[8], "Log file: " + file.getFullPathName())) << lines[8];
    EXPECT_TRUE (isStamped (lines[9], "hello"));
    EXPECT_TRUE (isStamped (lines[10], "Exit"));
    EXPECT_EQ (lines[11], "");
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
}

TEST (Logging, StartLineWithoutArguments)
{
    // With no arguments the "args:" part is left out altogether.
    EXPECT_EQ (wavelot::detail::logStartLine ({}), "Wavelot " + versionText() + " starting (x86_64)");
}

TEST (Logging, StartUpKeepsTheNineNewestOlderLogsAndTouchesNothingElse)
{
    ScopedDataFolder data;
    ASSERT_TRUE (data.logs().createDirectory());
    const auto now = juce::Time::getCurrentTime();
    for (int i = 0; i < 12; ++i)
    {
        // Names sort the other way round from their ages, so only the times can decide.
        auto f = data.logs().getChildFile ("Wavelot_old" + juce::String (i) + ".log");
        ASSERT_TRUE (f.replaceWithText ("x"));
        // File 0 is one hour old and file 11 is twelve hours old, so a higher number means an
        // older file.
        f.setLastModificationTime (now - juce::RelativeTime::hours (i + 1));
    }
    const juce::StringArray others { "Wavelot_notes.txt", "Other_1.log", "wavelot_lower.log" };
    for (const auto& name : others)
        data.logs().getChildFile (name).replaceWithText ("keep");
    // A folder whose name fits the pattern of a log must survive as well.
    data.logs().getChildFile ("Wavelot_sub.log").createDirectory();

    startLogging ({});
    const auto newFile = currentLogFile();
    stopLogging();

    // Files 0 to 8 are the nine newest. Together with the log just started that makes ten, and 9,
    // 10 and 11 are gone.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (data.logs().getChildFile ("Wavelot_old" + juce::String (i) + ".log").existsAsFile(), i < 9) << i;
    for (const auto& name : others)
        EXPECT_TRUE (data.logs().getChildFile (name).existsAsFile()) << name;
    EXPECT_TRUE (data.logs().getChildFile ("Wavelot_sub.log").isDirectory());
    EXPECT_TRUE (newFile.existsAsFile());
    // Ten logs of the program, plus "Other_1.log" and "wavelot_lower.log". The text file does not
    // match the pattern, and the folder is not a file.
    EXPECT_EQ (data.logs().findChildFiles (juce::File::findFiles, false, "*.log").size(), 10 + 2);
}

TEST (Logging, NewestFirstOrderingPutsUnreadableFilesLast)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("order");
    auto older = folder.getChildFile ("a.log"), newer = folder.getChildFile ("b.log");
    older.replaceWithText ("a");
    newer.replaceWithText ("b");
    older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (2));
    const auto missing = folder.getChildFile ("missing.log");

    EXPECT_TRUE (logFilesNewestFirst (newer, older));
    EXPECT_FALSE (logFilesNewestFirst (older, newer));
    // The missing file has no modification time to read and ranks behind even a file two days old.
    // Both directions are checked, since a sort needs an order that does not contradict itself.
    EXPECT_TRUE (logFilesNewestFirst (older, missing));
    EXPECT_FALSE (logFilesNewestFirst (missing, older));
}

TEST (Logging, TwoStartsInTheSameSecondGetDistinctNames)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("names");
    const auto start = juce::Time (2025, 2, 5, 14, 3, 9, 7); // 5 Mar 2025 (months count from 0)
    const auto first = wavelot::detail::newLogFile (folder, start);
    EXPECT_EQ (first.getFileName(), "Wavelot_2025-03-05_14-03-09.log");
    // The first name counts as taken only once a file of that name exists, so it is made before
    // asking again.
    ASSERT_TRUE (first.create());
    EXPECT_EQ (wavelot::detail::newLogFile (folder, start).getFileName(), "Wavelot_2025-03-05_14-03-09_2.log");
}

TEST (StampedLogger, StampsEachLineAndCountsUtf8BytesWithoutLineEnds)
{
    EXPECT_EQ (StampedLogger::stampFor (juce::Time (2025, 2, 5, 14, 3, 9, 7)), "2025-03-05 14:03:09.007  ");

    const auto file = wavelot::test::makeScratchSubfolder ("log").getChildFile ("run.log");
    StampedLogger logger (file, "welcome");
    EXPECT_EQ (logger.getBytesWritten(), 0); // the welcome block is not counted
    logger.logMessage (juce::String::fromUTF8 ("caf\xc3\xa9"));
    // 25 bytes of stamp and 5 of text: three plain letters and an accented one that takes two
    // bytes in UTF-8. The line end is written but not counted.
    EXPECT_EQ (logger.getBytesWritten(), 25 + 5);

    const auto lines = linesOf (file);
    EXPECT_TRUE (isStamped (lines[lines.size() - 2], juce::String::fromUTF8 ("caf\xc3\xa9")));
}

TEST (StampedLogger, StopsWithOneNoticeOnceEightMebibytesAreWritten)
{
    EXPECT_EQ (StampedLogger::logFullLine(), "Log is full (8.0 MB): nothing more is written this run");

    const auto file = wavelot::test::makeScratchSubfolder ("log").getChildFile ("full.log");
    StampedLogger logger (file, "welcome");
    const auto sizeAfterWelcome = file.getSize();

    // Exactly up to the limit is still written...
    const auto big = juce::String::repeatedString ("a", (int) (StampedLogger::maxBytes - 25 - 26));
    logger.logMessage (big);
    logger.logMessage ("b");
    EXPECT_EQ (logger.getBytesWritten(), StampedLogger::maxBytes);
    // ...the line that would cross it is replaced by the notice, and then nothing.
    logger.logMessage ("c");
    logger.logMessage ("Exit");

    const auto text = file.loadFileAsString();
    // Line ends do not count towards the limit but do take space on disk: 2 * 2 bytes for the two
    // lines, and 2 more after the notice. The notice carries no stamp, so its length is that of
    // its text.
    EXPECT_EQ (file.getSize(), sizeAfterWelcome + StampedLogger::maxBytes + 2 * 2
                               + StampedLogger::logFullLine().length() + 2);
    EXPECT_TRUE (text.endsWith ("  b\r\n" + StampedLogger::logFullLine() + "\r\n"));
}

TEST (Logging, TheLogAndItsFolderAreTheUsersAlone)
{
    // The log names the user's files and folders; the crash report goes into
    // the same file, and makes it again the same way when it is gone.
    ScopedDataFolder data;
    const auto modeOf = [] (const juce::File& f)
    {
        struct stat info {};
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // lambda that returns the mode.
        EXPECT_EQ (::stat (f.getFullPathName().toRawUTF8(), &info), 0) << f.getFullPathName();
        return info.st_mode & 07777;
    };

    startLogging ({});
    const auto file = currentLogFile();
    juce::Logger::writeToLog ("hello");
    stopLogging();

    // 0700 lets only the owner list or enter the folder, and 0600 lets only the owner read or
    // write the log.
    EXPECT_EQ (modeOf (data.logs()), 0700u);
    EXPECT_EQ (modeOf (file), 0600u);
}
