// The scan helper is looked for beside the program that really runs, however
// that program was started: by a bare name through PATH or through links,
// from another folder. This test program plays the part of the editor: it is
// started again through a link, and the child prints where it would look.
#include "platform/ChildProcessRunner.h"
#include "plugins/PluginScanner.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace
{
constexpr const char* printRequest = "WAVELOT_TEST_PRINT_SCANNER";

/** Starts this test program once more through a shell line (a PATH and a
    folder of its own) and returns the scanner path the child printed. */
juce::String scannerSeenThrough (const juce::String& shellLine)
{
    wavelot::test::ScopedEnv request { printRequest, "1" };
    platform::ChildProcessRunner runner;
    juce::String printed, error;
    runner.run ({ "/bin/sh", "-c", shellLine },
                [&printed] (const juce::String& line)
                {
                    if (line.startsWith ("scanner="))
                        printed = line.fromFirstOccurrenceOf ("scanner=", false, false);
                },
                [] { return true; }, error);
    return printed.isNotEmpty() ? printed : "(nothing printed: " + error + ")";
}

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}
} // namespace

TEST (PluginScan, TheScannerIsLookedForBesideTheProgramHoweverItWasStarted)
{
    if (std::getenv (printRequest) != nullptr)
    {
        std::cout << "scanner=" << PluginScanner::defaultProgram().getFullPathName() << std::endl;
        return;
    }

    // ctest starts this program by its full path, so the framework's answer
    // is right here.
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto expected = program.getParentDirectory().getChildFile ("wavelot-plugin-scan").getFullPathName();

    const auto links = wavelot::test::makeScratchSubfolder ("bin");
    const auto elsewhere = wavelot::test::makeScratchSubfolder ("elsewhere");
    ASSERT_TRUE (program.createSymbolicLink (links.getChildFile ("editor"), true));
    ASSERT_TRUE (links.getChildFile ("editor").createSymbolicLink (elsewhere.getChildFile ("second-link"), true));

    const auto filter = juce::String (" --gtest_filter=PluginScan.TheScannerIsLookedForBesideTheProgramHoweverItWasStarted");
    const struct
    {
        const char* how;
        juce::String line;
    } starts[] = {
        { "a bare name through PATH",
          "cd " + quoted (elsewhere) + " && export PATH=" + quoted (links) + ":/usr/bin:/bin && exec editor" + filter },
        { "a chain of two links, from another folder",
          "cd " + quoted (links) + " && exec ../" + elsewhere.getFileName() + "/second-link" + filter },
    };

    for (const auto& start : starts)
        EXPECT_EQ (scannerSeenThrough (start.line), expected) << start.how;
}
