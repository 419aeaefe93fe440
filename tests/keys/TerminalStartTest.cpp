// The editor started from a terminal, as a user or a script on Linux starts
// it: --help and --version answer there, with or without a display, and a
// start without a display says that it needs one instead of crashing.
#include "app/StartupSwitches.h"
#include "platform/ChildProcessRunner.h"
#include "services/AppFolders.h"
#include "services/ProductInfo.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#ifndef WAVELOT_PROGRAM
 #error "WAVELOT_PROGRAM names the editor under test"
#endif

using platform::ChildProcessRunner;
using wavelot::test::ScopedEnv;

namespace
{
/** How one run of the program ended, with everything it printed. */
struct Run
{
    ChildProcessRunner::State state = ChildProcessRunner::State::notStarted;
    int exitCode = -1;
    juce::StringArray lines;
    juce::String outcome;
};

/** Runs the program with the arguments and the display given (none when
    null) and waits for its output to close and the program to end. A run
    that has not ended within two minutes is stopped and reported so. */
Run runProgram (const juce::StringArray& arguments, const char* display)
{
    std::unique_ptr<ScopedEnv> env = display != nullptr ? std::make_unique<ScopedEnv> ("DISPLAY", display)
                                                        : std::make_unique<ScopedEnv> ("DISPLAY", nullptr);
    Run run;
    ChildProcessRunner runner;
    juce::StringArray command { WAVELOT_PROGRAM };
    command.addArray (arguments);
    juce::String error;
    if (! runner.start (command, error))
    {
        run.outcome = error;
        return run;
    }

    juce::String line;
    for (;;)
    {
        const auto result = runner.readLine (line, 120000);
        if (result == ChildProcessRunner::ReadResult::line)
            run.lines.add (line);
        else
            break;
    }
    if (! runner.waitForExit (120000))
        runner.stop();

    run.state = runner.getState();
    run.exitCode = runner.getExitCode();
    run.outcome = runner.describeOutcome();
    return run;
}

bool anyLogHoldsACrash()
{
    for (const auto& log : logFolder().findChildFiles (juce::File::findFiles, false, "Wavelot_*.log"))
        if (log.loadFileAsString().contains ("CRASH"))
            return true;
    return false;
}

/** The display of the test (xvfb-run's), and none. */
std::vector<const char*> displays()
{
    static const juce::String ours = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    std::vector<const char*> result { nullptr };
    if (ours.isNotEmpty())
        result.push_back (ours.toRawUTF8());
    return result;
}
} // namespace

TEST (TerminalStart, HelpListsEverySwitchAndExitsWithOrWithoutADisplay)
{
    for (const auto* display : displays())
    {
        SCOPED_TRACE (display != nullptr ? display : "no display");
        for (const auto* help : { "--help", "-h" })
        {
            SCOPED_TRACE (help);
            const auto run = runProgram ({ help }, display);
            ASSERT_EQ (run.state, ChildProcessRunner::State::exited) << run.outcome;
            EXPECT_EQ (run.exitCode, 0);
            const auto text = run.lines.joinIntoString ("\n");
            EXPECT_TRUE (text.startsWith ("Usage: Wavelot [FILE]")) << text;
            for (const auto* shown : { "--selftest", "--autoedittest", "--guideshots", "--crashtest", "--recovertest",
                                       "--crashlogtest", "--help", "--version", "WAVELOT_TEMP_DIR", "DISPLAY" })
                EXPECT_TRUE (text.contains (shown)) << shown << " is not in the help:\n" << text;
        }
    }
}

TEST (TerminalStart, VersionPrintsTheVersionAndExitsWithOrWithoutADisplay)
{
    for (const auto* display : displays())
    {
        SCOPED_TRACE (display != nullptr ? display : "no display");
        const auto run = runProgram ({ "--version" }, display);
        ASSERT_EQ (run.state, ChildProcessRunner::State::exited) << run.outcome;
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_EQ (run.lines, juce::StringArray ("Wavelot " + versionText()));
    }
}

TEST (TerminalStart, WithoutADisplayTheEditorSaysItNeedsOneAndExits)
{
    const auto file = wavelot::test::makeScratchSubfolder ("calls").getChildFile ("call.wav");
    struct Case { const char* label; juce::StringArray arguments; const char* display; const char* why; };
    const Case cases[] = {
        { "no arguments", {}, nullptr, "DISPLAY is not set" },
        { "a file", { file.getFullPathName() }, nullptr, "DISPLAY is not set" },
        { "an empty DISPLAY", {}, "", "DISPLAY is not set" },
        { "a display that is not there", {}, ":4711", "the display \":4711\" could not be opened" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto run = runProgram (c.arguments, c.display);
        ASSERT_EQ (run.state, ChildProcessRunner::State::exited) << run.outcome;
        EXPECT_EQ (run.exitCode, 1);
        const auto text = run.lines.joinIntoString ("\n");
        EXPECT_TRUE (text.startsWith ("Wavelot needs a graphical display, and " + juce::String (c.why) + ".")) << text;
        EXPECT_FALSE (anyLogHoldsACrash()) << "a crash report was written";
    }
}

TEST (TerminalStart, TheTestRunsNeedNoDisplay)
{
    // They make no window: a guide-shot run on a file that is not there
    // answers in its own words, as on a display.
    const auto folder = wavelot::test::makeScratchSubfolder ("shots");
    const auto missing = folder.getChildFile ("missing.wav");
    const auto run = runProgram ({ "--guideshots", missing.getFullPathName(), folder.getChildFile ("out").getFullPathName() },
                                 nullptr);
    ASSERT_EQ (run.state, ChildProcessRunner::State::exited) << run.outcome;
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.lines, juce::StringArray ("can't open " + missing.getFullPathName()));
}
