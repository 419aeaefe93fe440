#include "app/StartupSwitches.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

using startup::Switch;

TEST (StartupSwitches, TheEarlierSwitchInTheFixedOrderWins)
{
    const struct { const char* parameters; Switch expected; } cases[] = {
        { "", Switch::none },
        { "/home/me/call.wav", Switch::none },
        { "/home/me/tests/latest call.wav", Switch::none },     // "test" alone is no switch
        { "--SELFTEST call.wav", Switch::none },                // case-sensitive
        { "--selftest /a/call.wav", Switch::selfTest },
        { "--selftest a.wav --guideshots b.wav out", Switch::guideShots },
        { "--recovertest 1 2 --crashtest a.wav", Switch::crashTest },
        { "x --recovertest 44100 0.25", Switch::recoverTest },
        { "--autoedittest a.wav --selftest", Switch::autoEditTest },
        { "--selftest --crashlogtest", Switch::crashLogTest },
        { "/tmp/my--selftest-files/a.wav", Switch::selfTest },  // a substring anywhere counts
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (startup::findSwitch (c.parameters), c.expected) << c.parameters;
        EXPECT_EQ (startup::isTestRun (c.parameters), c.expected != Switch::none) << c.parameters;
    }
}

TEST (StartupSwitches, ArgumentsAfterTheSwitch)
{
    EXPECT_EQ (startup::textAfter ("--selftest   \"/a b/c.wav\"  ", Switch::selfTest), "\"/a b/c.wav\"");
    EXPECT_EQ (startup::unquote (startup::textAfter ("--selftest \"/a b/c.wav\"", Switch::selfTest)), "/a b/c.wav");
    EXPECT_EQ (startup::unquote (startup::textAfter ("--selftest '/x.wav'", Switch::selfTest)), "/x.wav");
    EXPECT_EQ (startup::textAfter ("--selftest", Switch::selfTest), "");
    EXPECT_EQ (startup::textAfter ("call.wav", Switch::selfTest), "");

    EXPECT_EQ (startup::unquote ("\"only-leading"), "only-leading");
    EXPECT_EQ (startup::unquote ("trailing\""), "trailing\"");
    EXPECT_EQ (startup::unquote ("\""), "");

    const auto tokens = startup::splitTokens ("  \"/a b/call.wav\"\t/out/shots \r\n");
    ASSERT_EQ (tokens.size(), 2);
    EXPECT_EQ (tokens[0], "/a b/call.wav");
    EXPECT_EQ (tokens[1], "/out/shots");
    EXPECT_TRUE (startup::splitTokens ("").isEmpty());
}

TEST (StartupSwitches, RecoverTestNumbers)
{
    const struct { const char* text; juce::int64 length; float sample; } cases[] = {
        { "44100 0.25", 44100, 0.25f },
        { "", 0, 0.0f },
        { "352800", 352800, 0.0f },
        { "  -5   1e-3 ", -5, 0.001f },
        { "abc 0.5", 0, 0.5f },
        { "12abc -0.123456789", 12, -0.123456789f },
    };

    for (const auto& c : cases)
    {
        juce::int64 length = -99;
        float sample = -99.0f;
        startup::readRecoverTestNumbers (c.text, length, sample);
        EXPECT_EQ (length, c.length) << c.text;
        EXPECT_EQ (sample, c.sample) << c.text;
    }
}

TEST (StartupSwitches, AnExistingFileIsOpenedByItsPathAbsoluteOrFromTheWorkingFolder)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("cmdline");
    const auto spaced = folder.getChildFile ("my call.wav");
    ASSERT_TRUE (spaced.replaceWithText ("x"));
    const auto elsewhere = wavelot::test::makeScratchSubfolder ("elsewhere");
    ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());

    EXPECT_EQ (startup::fileToOpen ("\"" + spaced.getFullPathName() + "\""), spaced);
    EXPECT_EQ (startup::fileToOpen ("  " + spaced.getFullPathName() + " "), spaced);
    EXPECT_EQ (startup::fileToOpen (folder.getFullPathName()), juce::File());              // a folder
    EXPECT_EQ (startup::fileToOpen ("my call.wav"), spaced);                                // relative, from here
    EXPECT_EQ (startup::fileToOpen ("\"my call.wav\""), spaced);
    EXPECT_EQ (startup::fileToOpen ("../" + folder.getFileName() + "/my call.wav"), spaced);
    EXPECT_EQ (startup::fileToOpen (folder.getChildFile ("gone.wav").getFullPathName()), juce::File());
    EXPECT_EQ (startup::fileToOpen (""), juce::File());
    // Two paths are one path that does not exist.
    EXPECT_EQ (startup::fileToOpen (spaced.getFullPathName() + " " + spaced.getFullPathName()), juce::File());

    // What is named but not there is reported, not ignored.
    const auto gone = folder.getChildFile ("gone.wav");
    EXPECT_EQ (startup::missingFile (gone.getFullPathName()), gone);
    EXPECT_EQ (startup::missingFile ("\"" + gone.getFullPathName() + "\""), gone);
    EXPECT_EQ (startup::missingFile (folder.getFullPathName()), folder) << "a folder is no file to open";
    EXPECT_EQ (startup::missingFile (spaced.getFullPathName()), juce::File()) << "there";
    EXPECT_EQ (startup::missingFile ("my call.wav"), juce::File()) << "there, from here";
    EXPECT_EQ (startup::missingFile ("gone.wav"), gone) << "relative, by its whole path";
    EXPECT_EQ (startup::missingFile (""), juce::File());

    // From another working folder the same name is another file.
    ASSERT_TRUE (elsewhere.setAsCurrentWorkingDirectory());
    EXPECT_EQ (startup::fileToOpen ("my call.wav"), juce::File());
    EXPECT_EQ (startup::missingFile ("my call.wav"), elsewhere.getChildFile ("my call.wav"));
}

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
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.request, startup::findTerminalRequest (c.arguments)) << c.arguments.joinIntoString (" ");

    // The help names every switch the start-up reads.
    const auto help = startup::helpText();
    for (auto which : { startup::Switch::crashLogTest, startup::Switch::crashTest, startup::Switch::recoverTest,
                        startup::Switch::guideShots, startup::Switch::autoEditTest, startup::Switch::selfTest })
        EXPECT_TRUE (help.contains (startup::switchText (which) + " ")) << startup::switchText (which);
}
