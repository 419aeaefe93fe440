/*
 * Checks how the start-up turns a raw argument list into a test run, a terminal request, a refused
 * option or files to open. A CommandLine sorts the arguments, and the names it yields go to
 * NamedFiles, which resolves them, gives each an outcome and words the messages and log lines.
 * When the names go to a running editor instead, handOverMessage packs them into one text and
 * readHandOver unpacks it. Relative names depend on the working folder, which the whole process
 * shares, so the tests whose results rest on it set it before they resolve a name.
 */
#include "app/CommandLineFiles.h"
#include "app/StartupSwitches.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>

using startup::Switch;

// Rank decides, not position: --guideshots wins over a --selftest that stands before it, and
// --crashtest over an earlier --recovertest.
TEST (StartupSwitches, TheEarlierSwitchInTheFixedOrderWins)
{
    // In the last row --crashlogtest would outrank --selftest, as a row further up shows, but
    // behind "--" it is only a name and so selfTest stays.
    const struct { juce::StringArray arguments; Switch expected; } cases[] = {
        { {}, Switch::none },
        { { "/home/me/call.wav" }, Switch::none },
        { { "/home/me/tests/latest call.wav" }, Switch::none },     // "test" alone is no switch
        { { "--SELFTEST", "call.wav" }, Switch::none },             // case-sensitive
        { { "--selftest", "/a/call.wav" }, Switch::selfTest },
        { { "--selftest", "a.wav", "--guideshots", "b.wav", "out" }, Switch::guideShots },
        { { "--recovertest", "1", "2", "--crashtest", "a.wav" }, Switch::crashTest },
        { { "x", "--recovertest", "44100", "0.25" }, Switch::recoverTest },
        { { "--autoedittest", "a.wav", "--selftest" }, Switch::autoEditTest },
        { { "--selftest", "--crashlogtest" }, Switch::crashLogTest },
        // A switch is a whole argument: a file name holding its text is a
        // file name, and after "--" every argument is a name.
        { { "/tmp/my--selftest-files/a.wav" }, Switch::none },
        { { "--selftest=a.wav" }, Switch::none },
        { { "a.wav", "--", "--crashlogtest" }, Switch::none },
        { { "--selftest", "--", "--crashlogtest" }, Switch::selfTest },
    };

    for (const auto& c : cases)
    {
        const startup::CommandLine commandLine (c.arguments);
        EXPECT_EQ (commandLine.getSwitch(), c.expected) << c.arguments.joinIntoString ("|");
        // Ties isTestRun to getSwitch, so that callers may ask either one and get the same answer.
        EXPECT_EQ (commandLine.isTestRun(), c.expected != Switch::none) << c.arguments.joinIntoString ("|");
    }

    // Each switch's text inside a name, and each switch after "--".
    for (auto which : { Switch::crashLogTest, Switch::crashTest, Switch::recoverTest, Switch::guideShots,
                        Switch::autoEditTest, Switch::selfTest })
    {
        // The text comes from switchText, so a renamed switch stays covered; a new switch has to
        // be added to the list above by hand.
        const auto text = startup::switchText (which);
        // Four shapes for each switch: inside a longer name, wrapped in quotes, straight after
        // "--", and after "--" between two names. The quoted one shows that quotes are not taken
        // off before an argument is compared with the switches.
        for (const auto& arguments : { juce::StringArray ("take " + text + ".wav"), juce::StringArray ("\"" + text + "\""),
                                       juce::StringArray ("--", text), juce::StringArray ("a.wav", "--", text, "b.wav") })
        {
            const startup::CommandLine commandLine (arguments);
            EXPECT_FALSE (commandLine.isTestRun()) << arguments.joinIntoString ("|");
            // The "--" is a marker and not a name, so it comes off the count: a.wav, "--", the
            // switch's text and b.wav are four arguments but three names.
            EXPECT_EQ (commandLine.getFileNames().size(), arguments.size() - (arguments.contains ("--") ? 1 : 0));
        }
    }
}

// A test switch's own arguments lose their quotes but keep their blanks, unlike plain file names,
// which keep both.
TEST (StartupSwitches, ArgumentsAfterTheSwitch)
{
    // The return type is deduced by value, so the result is a copy that outlives the temporary
    // CommandLine.
    const auto own = [] (const juce::StringArray& arguments) { return startup::CommandLine (arguments).getSwitchArguments(); };
    EXPECT_EQ (own ({ "--selftest", "\"/a b/c.wav\"" }), juce::StringArray ("/a b/c.wav"));
    EXPECT_EQ (own ({ "--selftest", "'/x.wav'" }), juce::StringArray ("/x.wav"));
    // A switch without arguments gives the same empty list as no switch at all; only getSwitch or
    // isTestRun tells the two apart.
    EXPECT_EQ (own ({ "--selftest" }), juce::StringArray());
    EXPECT_EQ (own ({ "call.wav" }), juce::StringArray());
    EXPECT_EQ (own ({ "--selftest", "  /a b/c.wav " }), juce::StringArray ("  /a b/c.wav ")) << "never trimmed";
    // "--" lets a test file's name begin with "-".
    EXPECT_EQ (own ({ "--selftest", "--", "-take.wav" }), juce::StringArray ("-take.wav"));
    // Only the first "--" is the marker and is dropped; the second is already a name.
    EXPECT_EQ (own ({ "--crashtest", "--", "--" }), juce::StringArray ("--"));

    // The first character decides: a leading quote is removed even without a partner, while a
    // trailing one alone stays because the text does not begin with a quote.
    EXPECT_EQ (startup::unquote ("\"only-leading"), "only-leading");
    EXPECT_EQ (startup::unquote ("trailing\""), "trailing\"");
    // A lone quote is the first and the last character at once; it must be removed once and leave
    // an empty string.
    EXPECT_EQ (startup::unquote ("\""), "");

    const auto shots = own ({ "--guideshots", "\"/a b/call.wav\"", "/out/shots" });
    ASSERT_EQ (shots.size(), 2);
    EXPECT_EQ (shots[0], "/a b/call.wav");
    EXPECT_EQ (shots[1], "/out/shots");

    // A relative path is taken from the working folder.
    const auto here = wavelot::test::makeScratchSubfolder ("switch files");
    // An assertion that stops the test, because the relative path below would otherwise resolve
    // against some other folder.
    ASSERT_TRUE (here.setAsCurrentWorkingDirectory());
    EXPECT_EQ (startup::CommandLine ({ "--autoedittest", "my call.wav" }).getSwitchFile(), here.getChildFile ("my call.wav"));
    EXPECT_EQ (startup::CommandLine ({ "--autoedittest", "/abs/call.wav" }).getSwitchFile(), juce::File ("/abs/call.wav"));
    // With no argument the result is the empty File, not the working folder, so a caller can tell
    // that no file was named.
    EXPECT_EQ (startup::CommandLine ({ "--selftest" }).getSwitchFile(), juce::File());
}

// The first argument is the length and the second the sample. A missing or unreadable number
// becomes 0, and a negative one passes through unclamped.
TEST (StartupSwitches, RecoverTestNumbers)
{
    // Numbers are read from their leading part: "12abc" gives 12, while "abc" has no leading
    // digits and gives 0.
    const struct { juce::StringArray arguments; juce::int64 length; float sample; } cases[] = {
        { { "44100", "0.25" }, 44100, 0.25f },
        { {}, 0, 0.0f },
        { { "352800" }, 352800, 0.0f },
        { { "-5", "1e-3" }, -5, 0.001f },
        { { "abc", "0.5" }, 0, 0.5f },
        { { "12abc", "-0.123456789" }, 12, -0.123456789f },
    };

    for (const auto& c : cases)
    {
        // No row expects -99, so an output that is left unwritten fails the comparison, even in
        // the rows that expect 0.
        juce::int64 length = -99;
        float sample = -99.0f;
        // The switch has to come first, since getSwitchArguments returns only what follows it.
        juce::StringArray arguments ("--recovertest");
        arguments.addArray (c.arguments);
        startup::readRecoverTestNumbers (startup::CommandLine (arguments).getSwitchArguments(), length, sample);
        EXPECT_EQ (length, c.length) << c.arguments.joinIntoString (" ");
        // Compared exactly, without a tolerance: the text must parse to the very float that the
        // literal in the table has.
        EXPECT_EQ (sample, c.sample) << c.arguments.joinIntoString (" ");
    }
}

TEST (StartupSwitches, AnExistingFileIsOpenedByItsWholeNameAbsoluteOrFromTheWorkingFolder)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("cmdline");
    const auto spaced = folder.getChildFile ("my call.wav");
    // The content is no audio, so Outcome::opened means here that the path exists and is not a
    // folder; nothing is decoded to decide it.
    ASSERT_TRUE (spaced.replaceWithText ("x"));
    const auto blank = folder.getChildFile ("trailing blank.wav ");
    ASSERT_TRUE (blank.replaceWithText ("x"));
    const auto elsewhere = wavelot::test::makeScratchSubfolder ("elsewhere");
    ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());

    using Outcome = startup::NamedFiles::Outcome;
    // Builds a new NamedFiles on each call, so a name is resolved against the working folder of
    // that moment. The last two checks of this test rely on that.
    const auto named = [] (const juce::String& name) { return startup::NamedFiles (juce::StringArray (name)).getNames()[0]; };
    // Files compare by path, so the "../" row passes only if the path is reduced to its plain
    // form. The blanks are tested both ways: the name with its trailing blank is found, and the
    // same name without it is not.
    const struct { juce::String name; juce::File file; Outcome outcome; } cases[] = {
        { spaced.getFullPathName(), spaced, Outcome::opened },
        { folder.getFullPathName(), folder, Outcome::isAFolder },
        { "my call.wav", spaced, Outcome::opened },                                   // relative, from here
        { "../" + folder.getFileName() + "/my call.wav", spaced, Outcome::opened },
        { "gone.wav", folder.getChildFile ("gone.wav"), Outcome::notFound },          // reported by its whole path
        // A name is never trimmed nor unquoted: blanks and quotes are its own.
        { "trailing blank.wav ", blank, Outcome::opened },
        { blank.getFullPathName(), blank, Outcome::opened },
        { "trailing blank.wav", folder.getChildFile ("trailing blank.wav"), Outcome::notFound },
        { " my call.wav", folder.getChildFile (" my call.wav"), Outcome::notFound },
        { "\"my call.wav\"", folder.getChildFile ("\"my call.wav\""), Outcome::notFound },
        // Two paths are one path that does not exist.
        { spaced.getFullPathName() + " " + spaced.getFullPathName(), juce::File (spaced.getFullPathName() + " " + spaced.getFullPathName()),
          Outcome::notFound },
    };
    for (const auto& c : cases)
    {
        const auto result = named (c.name);
        // The file is filled in for names that were not found too, because the messages and the
        // log need its path.
        EXPECT_EQ (result.file, c.file) << "[" << c.name << "]";
        EXPECT_EQ (result.outcome, c.outcome) << "[" << c.name << "]";
    }

    // From another working folder the same name is another file.
    ASSERT_TRUE (elsewhere.setAsCurrentWorkingDirectory());
    // The lambda and the name are the same as before; only the working folder has changed.
    EXPECT_EQ (named ("my call.wav").file, elsewhere.getChildFile ("my call.wav"));
    EXPECT_EQ (named ("my call.wav").outcome, Outcome::notFound);
}

// The first request from the left wins, so --version before --help gives version. Options that
// come after a test switch or after "--" do not count.
TEST (StartupSwitches, HelpAndVersionAreFoundBeforeATestSwitchOnly)
{
    using startup::TerminalRequest;
    const struct { juce::StringArray arguments; TerminalRequest request; } cases[] = {
        { { "--help" }, TerminalRequest::help },
        { { "-h" }, TerminalRequest::help },
        { { "--version" }, TerminalRequest::version },
        { { "call.wav", "--version" }, TerminalRequest::version },
        { { "--version", "--help" }, TerminalRequest::version },
        { {}, TerminalRequest::none },
        { { "--helpful.wav" }, TerminalRequest::none },
        { { "my --help.wav" }, TerminalRequest::none },
        // A test switch's own arguments are its own.
        { { "--selftest", "--help" }, TerminalRequest::none },
        { { "--guideshots", "a.wav", "--version" }, TerminalRequest::none },
        // After "--", names of files.
        { { "--", "-h" }, TerminalRequest::none },
        { { "--", "--help" }, TerminalRequest::none },
        { { "a.wav", "--", "--version" }, TerminalRequest::none },
        { { "--version", "--", "-h" }, TerminalRequest::version },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.request, startup::CommandLine (c.arguments).getTerminalRequest()) << c.arguments.joinIntoString (" ");

    // The help names every switch the start-up reads.
    const auto help = startup::helpText();
    // The blank after the text makes sure the help has the switch as a whole word, not merely as
    // the start of a longer one.
    for (auto which : { startup::Switch::crashLogTest, startup::Switch::crashTest, startup::Switch::recoverTest,
                        startup::Switch::guideShots, startup::Switch::autoEditTest, startup::Switch::selfTest })
        EXPECT_TRUE (help.contains (startup::switchText (which) + " ")) << startup::switchText (which);
}

// Reports the first unknown option only: of --verbose and -q it returns --verbose. An empty string
// means that there is none.
TEST (StartupSwitches, AnOptionTheEditorDoesNotKnowIsFoundAndRefused)
{
    // In the --recovertest row "-0.25" begins with a dash but must pass, or negative samples could
    // not be given to that test run.
    const struct { juce::StringArray arguments; const char* unknown; } cases[] = {
        { {}, "" },
        { { "call.wav" }, "" },
        { { "--foo" }, "--foo" },
        { { "-V" }, "-V" },
        { { "-x", "a.wav" }, "-x" },
        { { "a.wav", "--verbose", "-q" }, "--verbose" },
        { { "-" }, "" },                                  // a file named "-"
        { { "--", "-take 2.wav" }, "" },                  // after "--", names only
        { { "a.wav", "--", "--", "-x" }, "" },
        { { "--help", "--version", "-h" }, "" },
        { { "--selftest", "-x" }, "" },                   // a test run's arguments are its own
        { { "--recovertest", "100", "-0.25" }, "" },
        { { "take --selftest.wav", "-x" }, "-x" },        // a name holding a switch's text is no test run
    };
    for (const auto& c : cases)
        EXPECT_EQ (startup::CommandLine (c.arguments).getUnknownOption(), juce::String (c.unknown)) << c.arguments.joinIntoString (" ");

    EXPECT_EQ (startup::unknownOptionText ("-V"),
               "Wavelot: unknown option -V\nWavelot --help lists what it takes on the command line.\n");
    // A shell takes 0 for success, so a refused command line needs another value.
    EXPECT_NE (startup::commandLineRefused, 0);
    EXPECT_NE (startup::commandLineRefused, 1) << "not the no-display or failed-test code";
    // Binds the help to the constant: whoever changes the exit code must keep the number in the
    // help in step.
    EXPECT_TRUE (startup::helpText().contains ("exit code " + juce::String (startup::commandLineRefused)));
}

// The first name that can be opened wins, not simply the first one given: with gone.wav, calls and
// b.wav, the first two are passed over and b.wav opens.
TEST (StartupSwitches, EachArgumentIsANameAndTheFirstFileIsOpened)
{
    const auto here = wavelot::test::makeScratchSubfolder ("named");
    for (const auto* name : { "a.wav", "b.wav", "c.wav", "my call.wav", "-take.wav" })
        ASSERT_TRUE (here.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (here.getChildFile ("calls").createDirectory());
    ASSERT_TRUE (here.setAsCurrentWorkingDirectory());
    const auto at = [&] (const char* name) { return here.getChildFile (name).getFullPathName(); };

    using Outcome = startup::NamedFiles::Outcome;
    const struct
    {
        const char* label;
        juce::StringArray arguments;
        // Null where no name can be opened; the check below turns it into the empty File.
        const char* opened;
        // One outcome for each name, in the order given; the "--" marker has none.
        std::vector<Outcome> outcomes;
        // Names with the same outcome share one line, and they appear by file name even when they
        // were given by full path.
        juce::StringArray lines;
    } cases[] = {
        { "none", {}, nullptr, {}, {} },
        { "one", { "a.wav" }, "a.wav", { Outcome::opened }, {} },
        { "one with a blank", { "my call.wav" }, "my call.wav", { Outcome::opened }, {} },
        { "two", { "a.wav", "b.wav" }, "a.wav", { Outcome::opened, Outcome::notTheFirst },
          { "b.wav was not opened: Wavelot opens only the first file named, a.wav." } },
        { "three, absolute", { at ("c.wav"), at ("a.wav"), at ("b.wav") }, "c.wav",
          { Outcome::opened, Outcome::notTheFirst, Outcome::notTheFirst },
          { "a.wav and b.wav were not opened: Wavelot opens only the first file named, c.wav." } },
        { "a folder", { "calls" }, nullptr, { Outcome::isAFolder }, { "calls is a folder, not an audio file" } },
        { "a missing one first", { "gone.wav", "calls", "b.wav" }, "b.wav",
          { Outcome::notFound, Outcome::isAFolder, Outcome::opened },
          { "gone.wav could not be found", "calls is a folder, not an audio file" } },
        { "after --", { "--", "-take.wav" }, "-take.wav", { Outcome::opened }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const startup::NamedFiles named (startup::fileNamesIn (c.arguments));
        EXPECT_EQ (named.getFileToOpen(), c.opened == nullptr ? juce::File() : here.getChildFile (c.opened));
        std::vector<Outcome> outcomes;
        for (const auto& name : named.getNames())
            outcomes.push_back (name.outcome);
        EXPECT_EQ (outcomes, c.outcomes);
        EXPECT_EQ (named.notOpenedLines(), c.lines);
        // The log does not group: the row with three absolute names gives one line for the user
        // but two log lines.
        EXPECT_EQ (named.logLines().size(), (int) std::count_if (outcomes.begin(), outcomes.end(),
                                                                 [] (Outcome o) { return o != Outcome::opened; }));
    }

    // What *.wav gives in a folder of many: five names, then how many more.
    juce::StringArray many { "a.wav" };
    // The files must exist, or they would be reported as not found. Of these eight, five are named
    // and the other three are counted.
    for (int i = 0; i < 8; ++i)
    {
        const auto name = "take " + juce::String (i) + ".wav";
        ASSERT_TRUE (here.getChildFile (name).replaceWithText ("x"));
        many.add (name);
    }
    EXPECT_EQ (startup::NamedFiles (many).notOpenedLines(),
               juce::StringArray ("take 0.wav, take 1.wav, take 2.wav, take 3.wav, take 4.wav and 3 more were not opened: "
                                  "Wavelot opens only the first file named, a.wav."));

    // The log has each name by its full path.
    const juce::StringArray logged { "Open failed: " + at ("gone.wav") + ": could not be found",
                                     "Open failed: " + at ("calls") + ": is a folder",
                                     "Not opened: " + at ("b.wav") + ": only the first file named is opened" };
    // The log keeps the order of the arguments, and a.wav has no line because it was opened.
    EXPECT_EQ (startup::NamedFiles ({ "gone.wav", "calls", "a.wav", "b.wav" }).logLines(), logged);
}

// Names travel as full paths, because the editor that receives them may have a different working
// folder.
TEST (StartupSwitches, ASecondStartHandsOverEveryNameResolved)
{
    const auto here = wavelot::test::makeScratchSubfolder ("second");
    ASSERT_TRUE (here.setAsCurrentWorkingDirectory());
    const auto at = [&] (const juce::String& name) { return here.getChildFile (name).getFullPathName(); };
    // The literal is split because the b that follows is a hex digit and would be read as part of
    // the \x9c escape.
    const juce::String umlaut (juce::CharPointer_UTF8 ("\xc3\x9c" "bergabe.wav"));

    // The last row has the characters that could upset a text format: quotes, a leading bracket, a
    // line break and a letter outside ASCII. Each name must come back unchanged.
    const struct { juce::StringArray names; juce::StringArray handed; } cases[] = {
        { {}, {} },
        { { "a.wav" }, { at ("a.wav") } },
        { { "/abs/a.wav" }, { "/abs/a.wav" } },
        { { "a.wav", "b c.wav" }, { at ("a.wav"), at ("b c.wav") } },
        { { "\"quoted\".wav", "[x].wav", "line\nend.wav", umlaut },
          { at ("\"quoted\".wav"), at ("[x].wav"), at ("line\nend.wav"), at (umlaut) } },
    };
    for (const auto& c : cases)
    {
        const auto handed = startup::readHandOver (startup::handOverMessage (c.names));
        EXPECT_EQ (handed.names.joinIntoString ("|"), c.handed.joinIntoString ("|"));
        EXPECT_EQ (handed.namesLeftOut, 0);
    }

    // One path travels as it always has, so a running editor of the last
    // version takes it; and such a path, quoted or padded, is still read.
    EXPECT_EQ (startup::handOverMessage ({ "a.wav" }), at ("a.wav"));
    EXPECT_EQ (startup::readHandOver ("  \"/x/my call.wav\" ").names, juce::StringArray ("/x/my call.wav"));
    // An opening bracket alone does not make a list; a text that cannot be read as one is taken
    // whole as a single path.
    EXPECT_EQ (startup::readHandOver ("[not a list").names, juce::StringArray ("[not a list"));

    // A name's blanks travel with it: one path goes over whole.
    for (const juce::String name : { "trailing blank.wav ", " leading blank.wav", "  " })
    {
        // The blanks must survive although the reader drops padding around a quoted path, as
        // checked above. Even a name of two blanks is a name.
        EXPECT_EQ (startup::readHandOver (startup::handOverMessage ({ name })).names, juce::StringArray (at (name))) << "[" << name << "]";
        // Repeated with a second name, so that both a single path and a list are shown to keep the
        // blanks.
        EXPECT_EQ (startup::readHandOver (startup::handOverMessage ({ name, "b.wav" })).names, juce::StringArray (at (name), at ("b.wav")));
    }

    // What *.wav gives in a folder of thousands stays within what the
    // running editor takes, and says how many names it left out.
    juce::StringArray many;
    // Each name has at least 40 characters, so the names alone come to over 200,000 bytes before
    // the folder is put in front.
    for (int i = 0; i < 5000; ++i)
        many.add ("a rather long name for take number " + juce::String (i) + ".wav");
    const auto message = startup::handOverMessage (many);
    // The limit is in UTF-8 bytes, not characters, so names outside ASCII use it up faster.
    EXPECT_LE (message.getNumBytesAsUTF8(), (size_t) startup::handOverBytes);
    const auto handed = startup::readHandOver (message);
    // Without a lower bound, a message that dropped nearly every name would pass the size check
    // too.
    EXPECT_GT (handed.names.size(), 100);
    // Each name is either handed over or counted as left out; none may vanish unreported.
    EXPECT_EQ (handed.names.size() + handed.namesLeftOut, 5000);
    // Names are kept from the front, which matters because the first one that can be opened is the
    // one that opens.
    EXPECT_EQ (handed.names[0], here.getChildFile (many[0]).getFullPathName());
}

// Each kind of failure gets at most one line: not found, a folder, or not the first file. That
// bounds the message however many names there are.
TEST (StartupSwitches, WhatWasNotOpenedIsSaidInThreeLinesAtMost)
{
    const auto here = wavelot::test::makeScratchSubfolder ("many");
    ASSERT_TRUE (here.setAsCurrentWorkingDirectory());
    ASSERT_TRUE (here.getChildFile ("first.wav").replaceWithText ("x"));
    // Missing files and folders alternate, so the grouping has to gather names that are not
    // neighbours. The only file that can be opened comes last, after sixteen failures.
    juce::StringArray names;
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE (here.getChildFile ("folder " + juce::String (i)).createDirectory());
        names.add ("gone " + juce::String (i) + ".wav");
        names.add ("folder " + juce::String (i));
    }
    names.add ("first.wav");

    // Names left out are known only by number. With a file opened, they join the line about the
    // first file; with none opened, that reason would be untrue and the line only says that they
    // were not opened.
    const struct { const char* label; juce::StringArray names; int leftOut; juce::StringArray lines; } cases[] = {
        { "two missing", { "gone 0.wav", "gone 1.wav" }, 0, { "gone 0.wav and gone 1.wav could not be found" } },
        { "two folders", { "folder 0", "folder 1" }, 0, { "folder 0 and folder 1 are folders, not audio files" } },
        { "many of each", names, 0,
          { "gone 0.wav, gone 1.wav, gone 2.wav, gone 3.wav, gone 4.wav and 3 more could not be found",
            "folder 0, folder 1, folder 2, folder 3, folder 4 and 3 more are folders, not audio files" } },
        { "names left out by a second start", { "first.wav", "gone 0.wav" }, 40,
          { "gone 0.wav could not be found",
            "40 more were not opened: Wavelot opens only the first file named, first.wav." } },
        { "left out, and nothing opened", { "gone 0.wav" }, 1, { "gone 0.wav could not be found", "1 more was not opened." } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const startup::NamedFiles named (c.names, c.leftOut);
        EXPECT_EQ (named.notOpenedLines().joinIntoString ("\n"), c.lines.joinIntoString ("\n"));
        // One log line for each name that was not opened, plus a single one for all those left
        // out. For first.wav and gone 0.wav with 40 left out that is 2 - 1 + 1 = 2.
        EXPECT_EQ (named.logLines().size(), c.names.size() - (named.getFileToOpen() != juce::File() ? 1 : 0) + (c.leftOut > 0 ? 1 : 0));
    }
}
