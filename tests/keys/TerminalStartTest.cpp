// The editor started from a terminal, as a user or a script on Linux starts
// it: --help and --version answer there, with or without a display, a start
// without a display says that it needs one instead of crashing, an option
// it does not know is refused, each file name is a name of its own, and a
// second start hands its files to the editor that runs and brings it
// forward.
#include "app/StartupSwitches.h"
#include "platform/ChildProcessRunner.h"
#include "services/AppFolders.h"
#include "services/ProductInfo.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// The X headers last: their macros clash with names of the framework's.
#include "tests/keys/ProgramWindows.h"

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

/** Runs the command (a program found through PATH when it is a bare name)
    with the display given (none when null) and waits for its output to
    close and the program to end. A run that has not ended within two
    minutes is stopped and reported so. */
Run runCommand (const juce::StringArray& command, const char* display)
{
    std::unique_ptr<ScopedEnv> env = display != nullptr ? std::make_unique<ScopedEnv> ("DISPLAY", display)
                                                        : std::make_unique<ScopedEnv> ("DISPLAY", nullptr);
    Run run;
    ChildProcessRunner runner;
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

/** Runs the program with the arguments, as runCommand does. */
Run runProgram (const juce::StringArray& arguments, const char* display)
{
    juce::StringArray command { WAVELOT_PROGRAM };
    command.addArray (arguments);
    return runCommand (command, display);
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

namespace
{
constexpr int waitMs = 20000;

/** A scratch folder for the starts of one test: XDG_DATA_HOME and the temp
    audio folder (WAVELOT_TEMP_DIR) inside it. The data folder in it holds
    the log, the recovery files and the socket a second start hands its
    files over through. Removed with what an editor stopped half way left in it. */
struct DataFolder
{
    DataFolder() : folder (wavelot::test::makeScratchSubfolder ("data")) {}
    ~DataFolder() { folder.deleteRecursively(); }

    juce::File temp() const    { return folder.getChildFile ("Temp"); }
    juce::File share() const   { return folder.getChildFile ("share"); }
    juce::File data() const    { return share().getChildFile ("Wavelot"); }

    juce::String log() const
    {
        juce::String text;
        for (const auto& file : data().getChildFile ("Logs").findChildFiles (juce::File::findFiles, false, "Wavelot_*.log"))
            text << file.loadFileAsString();
        return text;
    }

    bool waitForLog (const juce::String& line) const
    {
        return waitUntil ([&] { return log().contains (line); });
    }

    static bool waitUntil (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (20);
        }
        return true;
    }

    juce::File folder;
};

/** One start of the program from a terminal, with the display given (none
    when null) and its data in the folder given, through a wrapper command
    when one is given. It may end by itself or run on as the editor; what it
    prints (standard output and error together) is read as it comes, and an
    editor still running at the end is stopped. */
class TerminalRun
{
public:
    TerminalRun (const juce::StringArray& arguments, const char* display, const DataFolder& data,
                 const juce::StringArray& wrapper = {})
    {
        std::unique_ptr<ScopedEnv> shownOn = display != nullptr ? std::make_unique<ScopedEnv> ("DISPLAY", display)
                                                                : std::make_unique<ScopedEnv> ("DISPLAY", nullptr);
        ScopedEnv temp ("WAVELOT_TEMP_DIR", data.temp().getFullPathName());
        ScopedEnv share ("XDG_DATA_HOME", data.share().getFullPathName());
        auto command = wrapper;
        command.add (WAVELOT_PROGRAM);
        command.addArray (arguments);
        started = runner.start (command, error);
    }

    ~TerminalRun()    { runner.stop(); }

    int pid() const   { return runner.getProcessId(); }

    /** Reads everything it prints until it ends; false when it is still
        running after the wait. */
    bool waitForEnd()
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;
        juce::String line;
        while (runner.readLine (line, (int) (end - juce::jmin (end, juce::Time::getMillisecondCounter())))
               == ChildProcessRunner::ReadResult::line)
            printed.add (line);
        return runner.waitForExit ((int) (end - juce::jmin (end, juce::Time::getMillisecondCounter())));
    }

    /** Takes in what it has printed so far. */
    void readPrinted()
    {
        juce::String line;
        while (runner.readLine (line, 0) == ChildProcessRunner::ReadResult::line)
            printed.add (line);
    }

    int exitCode() const    { return runner.getState() == ChildProcessRunner::State::exited ? runner.getExitCode() : -1; }

    bool started = false;
    juce::String error;
    juce::StringArray printed;

private:
    ChildProcessRunner runner;
};

/** Writes a short mono WAV of a tone. */
bool writeWav (const juce::File& file)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    juce::AudioBuffer<float> buffer (1, 22050);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.3f * std::sin ((float) i * 0.0627f));
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** Writes the tone of writeWav as an MP3 (through ffmpeg's LAME encoder). */
bool writeMp3 (const juce::File& file)
{
    const auto wav = file.getSiblingFile (file.getFileNameWithoutExtension() + "-source.wav");
    if (! writeWav (wav))
        return false;
    ChildProcessRunner encoder;
    juce::String error;
    const bool encoded = encoder.run ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav.getFullPathName(),
                                        "-codec:a", "libmp3lame", "-b:a", "64k", file.getFullPathName() },
                                      [] (const juce::String&) {}, [] { return true; }, error);
    wav.deleteFile();
    return encoded && file.existsAsFile();
}

/** Waits for the program's main window to show on the display. */
::Window waitForMainWindow (const keys_test::ProgramWindows& windows, int pid)
{
    ::Window main = 0;
    const auto shown = [&]
    {
        main = windows.mainWindow (pid);
        return main != 0 && windows.isViewable (main);
    };
    return DataFolder::waitUntil (shown) ? main : 0;
}

/** Waits for the program's window with this title to show with the
    keyboard focus, as the editor's main window takes it when nothing else
    is in front. (On its way there the framework makes and drops a first
    small window titled "Wavelot": a window titled by an opened file is the
    one that stays.) */
::Window waitForFocusedWindow (const keys_test::ProgramWindows& windows, int pid, const juce::String& title)
{
    ::Window shown = 0;
    return DataFolder::waitUntil ([&]
    {
        shown = windows.shownWindow (pid, title);
        return shown != 0 && windows.hasKeyboardFocus (shown);
    }) ? shown : 0;
}

/** An editor start of the table: what the row's start prints, opens, logs
    and shows, once the editor runs. */
struct EditorRow
{
    juce::StringArray printed;
    juce::String opened;     // full path, empty for none
    juce::StringArray logged;
    juce::String openedAs;   // what the log says of the opened audio, when the row checks it
};

/** Checks what an editor logs and shows of the names it was given, once its
    main window is up. */
void expectEditorOutcome (const EditorRow& row, const DataFolder& data, const keys_test::ProgramWindows& windows, int pid)
{
    if (row.opened.isNotEmpty())
    {
        EXPECT_TRUE (data.waitForLog ("Opened " + row.opened + ": " + row.openedAs))
            << "it did not open " << row.opened << " as " << row.openedAs << "\n" << data.log();
    }

    const auto log = data.log();
    for (const auto& line : row.logged)
        EXPECT_TRUE (log.contains (line)) << "the log lacks: " << line << "\n" << log;

    if (row.logged.isEmpty())
    {
        EXPECT_FALSE (log.contains ("Open failed: ") || log.contains ("Not opened: ")) << log;
    }
    else
    {
        EXPECT_TRUE (DataFolder::waitUntil ([&] { return windows.shownWindow (pid, "Open") != 0; }))
            << "no box says what was not opened";
    }
}
} // namespace

// Every way a terminal user starts the editor, as one table: what each start
// prints and how it ends without a display and with one, and what a second
// start does when the editor already runs (the second start prints what the
// first would and ends; the running editor comes forward from being
// minimised and opens and says what the first would have; it runs with
// running.wav open). Each start runs in a working folder holding a.wav,
// b.wav, c.wav, "-take 2.wav", running.wav and the folder calls, files
// named after each switch and holding its text, WAV files under names that
// do not say so and an MP3 under a WAV's name, with data folders of its own.
TEST (TerminalStart, EveryTerminalStartAsOneTable)
{
    keys_test::ProgramWindows windows;
    ASSERT_TRUE (windows.isOpen()) << "no X display (run under xvfb-run)";
    const juce::String display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    const auto here = wavelot::test::makeScratchSubfolder ("calls here");
    for (const auto* name : { "a.wav", "b.wav", "c.wav", "-take 2.wav", "running.wav" })
        ASSERT_TRUE (writeWav (here.getChildFile (name)));
    ASSERT_TRUE (here.getChildFile ("calls").createDirectory());
    ASSERT_TRUE (here.setAsCurrentWorkingDirectory());
    const auto path = [&] (const juce::String& name) { return here.getChildFile (name).getFullPathName(); };

    // Each switch and option by its name (after "--") and inside a name; a
    // WAV file under names that do not say so; the same MP3 under its own
    // name and a WAV's.
    const juce::StringArray switches { "--crashlogtest", "--crashtest", "--recovertest", "--guideshots", "--autoedittest",
                                       "--selftest" };
    juce::StringArray switchNamed (switches);
    switchNamed.addArray ({ "-h", "--help", "--version" });
    for (const auto& name : switchNamed)
        ASSERT_TRUE (writeWav (here.getChildFile (name)));
    for (const auto& text : switches)
        ASSERT_TRUE (writeWav (here.getChildFile ("take " + text + ".wav")));
    for (const auto* name : { "noext", "call.wav.part", "trailing blank.wav " })
        ASSERT_TRUE (writeWav (here.getChildFile (name)));
    ASSERT_TRUE (writeMp3 (here.getChildFile ("tone.mp3")));
    ASSERT_TRUE (here.getChildFile ("tone.mp3").copyFileTo (here.getChildFile ("mp3 named.wav")));
    const juce::String toneAs ("44100 Hz, 16-bit, 1 ch, 0:00.500");

    // What *.wav gives in a folder of a long series: more names than one
    // message to a running editor holds.
    juce::StringArray series { "a.wav" };
    for (int i = 0; i < 2000; ++i)
    {
        series.add ("take " + juce::String (i).paddedLeft ('0', 4) + ".wav");
        ASSERT_TRUE (here.getChildFile (series[i + 1]).replaceWithText ("not opened"));
    }

    constexpr int editorRuns = -1;
    const juce::String helpPointer ("Wavelot --help lists what it takes on the command line.");
    const auto onlyTheFirst = [] (const juce::String& which) { return "Wavelot: " + which + " not opened: Wavelot opens only the first file named, a.wav."; };
    const auto notTheFirst = [&] (const char* name) { return "Not opened: " + path (name) + ": only the first file named is opened"; };
    auto help = juce::StringArray::fromLines (startup::helpText().trimEnd());

    struct Row
    {
        juce::String label;
        juce::StringArray arguments;
        int exitCode;               // of a start that ends by itself, with a display or without; editorRuns for the editor
        EditorRow editor;           // what it prints, and for the editor what it opens and logs
    };
    std::vector<Row> rows = {
        { "no argument", {}, editorRuns, {} },
        { "one file, absolute", { path ("a.wav") }, editorRuns, { {}, path ("a.wav"), {} } },
        { "one file, relative", { "a.wav" }, editorRuns, { {}, path ("a.wav"), {} } },
        { "two files", { "a.wav", "b.wav" }, editorRuns,
          { { onlyTheFirst ("b.wav was") }, path ("a.wav"), { notTheFirst ("b.wav") } } },
        { "a folder", { "calls" }, editorRuns,
          { { "Wavelot: calls is a folder, not an audio file" }, {}, { "Open failed: " + path ("calls") + ": is a folder" } } },
        { "a missing file", { "gone.wav" }, editorRuns,
          { { "Wavelot: gone.wav could not be found" }, {}, { "Open failed: " + path ("gone.wav") + ": could not be found" } } },
        { "a missing file, a folder and what *.wav gives", { "gone.wav", "calls", "a.wav", "b.wav", "c.wav" }, editorRuns,
          { { "Wavelot: gone.wav could not be found", "Wavelot: calls is a folder, not an audio file", onlyTheFirst ("b.wav and c.wav were") },
            path ("a.wav"),
            { "Open failed: " + path ("gone.wav") + ": could not be found", "Open failed: " + path ("calls") + ": is a folder",
              notTheFirst ("b.wav"), notTheFirst ("c.wav") } } },
        { "a file whose name begins with -, after --", { "--", "-take 2.wav" }, editorRuns, { {}, path ("-take 2.wav"), {} } },
        { "a long series of files", series, editorRuns,
          { { onlyTheFirst ("take 0000.wav, take 0001.wav, take 0002.wav, take 0003.wav, take 0004.wav and 1995 more were") },
            path ("a.wav"), { notTheFirst ("take 0000.wav") } } },
        { "an unknown switch", { "--foo" }, 2, { { "Wavelot: unknown option --foo", helpPointer }, {}, {} } },
        { "an unknown short switch", { "-V" }, 2, { { "Wavelot: unknown option -V", helpPointer }, {}, {} } },
        { "an unknown switch before a file", { "-x", "a.wav" }, 2, { { "Wavelot: unknown option -x", helpPointer }, {}, {} } },
        { "--help", { "--help" }, 0, { help, {}, {} } },
        { "--version", { "--version" }, 0, { { "Wavelot " + versionText() }, {}, {} } },
        // The content chooses the reader when the name's ending does not.
        { "a WAV file with no ending", { "noext" }, editorRuns, { {}, path ("noext"), {}, toneAs } },
        { "a WAV file ending in .part", { "call.wav.part" }, editorRuns, { {}, path ("call.wav.part"), {}, toneAs } },
        { "a WAV file whose name ends in a blank", { "trailing blank.wav " }, editorRuns,
          { {}, path ("trailing blank.wav "), {}, toneAs } },
        { "an MP3", { "tone.mp3" }, editorRuns, { {}, path ("tone.mp3"), {}, toneAs } },
        { "an MP3 named .wav", { "mp3 named.wav" }, editorRuns, { {}, path ("mp3 named.wav"), {}, toneAs } },
    };
    // A switch is a whole argument before "--".
    for (const auto& text : switches)
        rows.push_back ({ "a name holding " + text, { "take " + text + ".wav" }, editorRuns,
                          { {}, path ("take " + text + ".wav"), {}, toneAs } });
    for (const auto& name : switchNamed)
        rows.push_back ({ "a file named " + name + ", after --", { "--", name }, editorRuns, { {}, path (name), {}, toneAs } });

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);

        [&]   // an assertion ends this part of the row alone
        {
            SCOPED_TRACE ("without a display");
            DataFolder data;
            TerminalRun run (row.arguments, nullptr, data);
            ASSERT_TRUE (run.started) << run.error;
            ASSERT_TRUE (run.waitForEnd());
            if (row.exitCode == editorRuns)
            {
                EXPECT_EQ (run.exitCode(), 1);
                ASSERT_EQ (run.printed.size(), 1) << run.printed.joinIntoString ("\n");
                EXPECT_TRUE (run.printed[0].startsWith ("Wavelot needs a graphical display, and DISPLAY is not set.")) << run.printed[0];
            }
            else
            {
                EXPECT_EQ (run.exitCode(), row.exitCode);
                EXPECT_EQ (run.printed.joinIntoString ("\n"), row.editor.printed.joinIntoString ("\n"));
            }
        }();

        [&]
        {
            SCOPED_TRACE ("with a display");
            DataFolder data;
            TerminalRun run (row.arguments, display.toRawUTF8(), data);
            ASSERT_TRUE (run.started) << run.error;
            if (row.exitCode == editorRuns)
            {
                ASSERT_NE (waitForMainWindow (windows, run.pid()), 0u) << "no editor window";
                expectEditorOutcome (row.editor, data, windows, run.pid());
                // What it printed, it printed before it made its window.
                run.readPrinted();
                EXPECT_EQ (run.printed.joinIntoString ("\n"), row.editor.printed.joinIntoString ("\n"));
            }
            else
            {
                ASSERT_TRUE (run.waitForEnd());
                EXPECT_EQ (run.exitCode(), row.exitCode);
                EXPECT_EQ (run.printed.joinIntoString ("\n"), row.editor.printed.joinIntoString ("\n"));
                EXPECT_FALSE (data.data().getChildFile ("Logs").exists()) << "the refused start went on to start the editor";
            }
        }();

        [&]
        {
            SCOPED_TRACE ("handed to a running editor");
            DataFolder data;
            TerminalRun editor ({ path ("running.wav") }, display.toRawUTF8(), data);
            ASSERT_TRUE (editor.started) << editor.error;
            const auto main = waitForFocusedWindow (windows, editor.pid(), "running.wav - Wavelot");
            ASSERT_NE (main, 0u) << "the running editor never showed its window";
            windows.minimise (main);
            ASSERT_TRUE (DataFolder::waitUntil ([&] { return ! windows.isViewable (main); })) << data.log();

            TerminalRun second (row.arguments, display.toRawUTF8(), data);
            ASSERT_TRUE (second.started) << second.error;
            ASSERT_TRUE (second.waitForEnd());
            EXPECT_EQ (second.exitCode(), row.exitCode == editorRuns ? 0 : row.exitCode);
            EXPECT_EQ (second.printed.joinIntoString ("\n"), row.editor.printed.joinIntoString ("\n"));

            if (row.exitCode == editorRuns)
            {
                EXPECT_TRUE (DataFolder::waitUntil ([&] { return windows.isViewable (main); }))
                    << "the minimised editor did not come forward\n" << data.log();
                expectEditorOutcome (row.editor, data, windows, editor.pid());
            }
            else
            {
                // A second start with no file, after it: the running editor
                // hears that one alone.
                TerminalRun after ({}, display.toRawUTF8(), data);
                ASSERT_TRUE (after.waitForEnd());
                EXPECT_EQ (after.exitCode(), 0);
                EXPECT_TRUE (data.waitForLog ("Second start: no file"));
                int handOvers = 0;
                for (const auto& line : juce::StringArray::fromLines (data.log()))
                    handOvers += line.contains ("Second start: ") ? 1 : 0;
                EXPECT_EQ (handOvers, 1) << data.log();
            }
        }();
    }
}

// The editor finds its own files from where the program really is, however
// it was started: by a bare name through PATH, through a link on PATH (under
// its own name or another), through a chain of links, each from a working
// folder of its own. Auto Edit's run finds its helper beside the program and
// listens to a three-second tone.
TEST (TerminalStart, AutoEditFindsItsHelpersHoweverTheEditorIsStarted)
{
    const juce::File program (WAVELOT_PROGRAM);
    const auto bin = wavelot::test::makeScratchSubfolder ("bin");
    const auto apps = wavelot::test::makeScratchSubfolder ("apps");
    const auto here = wavelot::test::makeScratchSubfolder ("elsewhere");
    ASSERT_TRUE (program.createSymbolicLink (bin.getChildFile ("Wavelot"), true));
    ASSERT_TRUE (program.createSymbolicLink (bin.getChildFile ("wavelot-editor"), true));
    ASSERT_TRUE (program.createSymbolicLink (apps.getChildFile ("Wavelot"), true));
    ASSERT_TRUE (apps.getChildFile ("Wavelot").createSymbolicLink (bin.getChildFile ("linked twice"), true));

    // Three seconds of a tone, in the working folder.
    const auto tone = here.getChildFile ("tone.wav");
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (tone);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> buffer (1, 3 * 44100);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.3f * std::sin ((float) i * 0.0627f));
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }
    ASSERT_TRUE (here.setAsCurrentWorkingDirectory());

    const juce::String systemPath ("/usr/bin:/bin");
    const struct { const char* label; juce::String program; juce::String path; } rows[] = {
        { "by its name through PATH", "Wavelot", program.getParentDirectory().getFullPathName() + ":" + systemPath },
        { "through a link on PATH", "Wavelot", bin.getFullPathName() + ":" + systemPath },
        { "through a link of another name on PATH", "wavelot-editor", bin.getFullPathName() + ":" + systemPath },
        { "through a chain of two links, by its path", bin.getChildFile ("linked twice").getFullPathName(), systemPath },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        ScopedEnv path ("PATH", row.path);
        ScopedEnv helpers ("WAVELOT_AUTOEDIT_HELPERS", nullptr);
        const auto run = runCommand ({ row.program, "--autoedittest", "tone.wav" }, nullptr);
        const auto text = run.lines.joinIntoString ("\n");
        ASSERT_EQ (run.state, ChildProcessRunner::State::exited) << run.outcome << "\n" << text;
        EXPECT_EQ (run.exitCode, 0) << text;
        EXPECT_FALSE (text.contains ("helpers missing")) << text;
        EXPECT_TRUE (run.lines.size() > 0 && text.contains ("\nran on CPU in ")) << text;
        EXPECT_EQ (run.lines[run.lines.size() - 1], "0 failure(s)") << text;
    }
}

// The temp audio folder is checked as the editor starts, by writing into
// it: a folder that can't be written is named in a box at once, with the
// reason (not at the first open, as a guess of a full disk). An
// administrator writes where the permissions say nobody may, so the
// not-writable start runs without that power; the read-only and full
// folders are a read-only bind mount and a small filled tmpfs in a mount
// namespace of the start's own, where the system allows one.
TEST (TerminalStart, TheTempFolderIsCheckedAsTheEditorStarts)
{
    keys_test::ProgramWindows windows;
    ASSERT_TRUE (windows.isOpen()) << "no X display (run under xvfb-run)";
    const juce::String display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    const auto file = wavelot::test::makeScratchSubfolder ("calls").getChildFile ("call.wav");
    ASSERT_TRUE (writeWav (file));

    const bool root = ::geteuid() == 0;
    const juce::StringArray withoutAdminPower { "setpriv", "--bounding-set", "-dac_override,-dac_read_search" };
    juce::StringArray ownMounts { "unshare", "--mount", "--propagation", "private" };
    if (! root)
        ownMounts.add ("--map-root-user");
    ChildProcessRunner probe;
    juce::StringArray probeCommand (ownMounts);
    probeCommand.add ("true");
    juce::String probeError;
    const bool mountsAllowed = probe.run (probeCommand, [] (const juce::String&) {}, [] { return true; }, probeError);

    // The script prepares the namespace's mounts, then the editor runs in it.
    const auto inNamespace = [&] (const juce::String& script)
    {
        auto command = ownMounts;
        command.addArray ({ "sh", "-c", script + " && exec \"$0\" \"$@\"" });
        return command;
    };

    struct Row
    {
        const char* label;
        bool needsMounts;
        std::function<juce::StringArray (const juce::File& temp)> prepare;   // the wrapper command
        const char* reason;   // the reason the box and the log give; nullptr for a folder that is fine
    };
    const Row rows[] = {
        { "a folder that can be written", false, [] (const juce::File& temp) { temp.createDirectory(); return juce::StringArray(); }, nullptr },
        { "a folder the user may not write to", false,
          [&] (const juce::File& temp)
          {
              temp.createDirectory();
              wavelot::test::setFileMode (temp, 0500);
              return root ? withoutAdminPower : juce::StringArray();
          },
          "it is not writable" },
        { "a folder on a read-only file system", true,
          [&] (const juce::File& temp)
          {
              temp.createDirectory();
              return inNamespace ("mount --bind -o ro '" + temp.getFullPathName() + "' '" + temp.getFullPathName() + "'");
          },
          "it is read-only" },
        { "a folder on a full disk", true,
          [&] (const juce::File& temp)
          {
              temp.createDirectory();
              const auto where = "'" + temp.getFullPathName() + "'";
              return inNamespace ("mount -t tmpfs -o size=256k,mode=0700 tmpfs " + where
                                  + " && { head -c 1M /dev/zero > " + where + "/filler 2>/dev/null; true; }");
          },
          "the disk is full" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        if (row.needsMounts && ! mountsAllowed)
        {
            std::cout << "[ NOTE     ] " << row.label << ": not run, this system allows no mount namespace ("
                      << probe.describeOutcome() << ")" << std::endl;
            continue;
        }

        DataFolder data;
        const auto temp = data.temp();
        const auto wrapper = row.prepare (temp);
        TerminalRun run ({ file.getFullPathName() }, display.toRawUTF8(), data, wrapper);
        ASSERT_TRUE (run.started) << run.error;
        ASSERT_NE (waitForMainWindow (windows, run.pid()), 0u) << "no editor window";

        const auto line = "Temp audio folder " + temp.getFullPathName() + " can't be written: ";
        if (row.reason == nullptr)
        {
            EXPECT_TRUE (data.waitForLog ("Opened " + file.getFullPathName() + ": "));
            EXPECT_FALSE (data.log().contains (line)) << data.log();
        }
        else
        {
            EXPECT_TRUE (data.waitForLog (line + row.reason)) << data.log();
            const auto said = data.log().fromFirstOccurrenceOf (line, false, false).upToFirstOccurrenceOf ("\n", false, false);
            EXPECT_EQ (said.contains ("full"), juce::String (row.reason) == "the disk is full") << said;
            EXPECT_TRUE (DataFolder::waitUntil ([&] { return windows.shownWindow (run.pid(), "Temp audio folder") != 0; }))
                << "no box names the folder";
        }
        run.readPrinted();
        wavelot::test::setFileMode (temp, 0700);
    }
}

namespace
{
/** A lock another program holds on the file until it is destroyed (a
    second open of the file: a lock of its own). */
struct HeldLock
{
    explicit HeldLock (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        held = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock()    { if (fd >= 0) ::close (fd); }

    int fd = -1;
    bool held = false;
};

/** A connection to the socket in the folder that sends nothing; -1 when
    nobody takes it now. */
int idleConnection (const juce::File& folder)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, folder.getChildFile ("instance.sock").getFullPathName().toRawUTF8());
    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
        return fd;
    ::close (fd);
    return -1;
}
} // namespace

// Starts beside other users and other programs, as one table: a lock held in
// a temp folder others share, a lock held in the user's own data folder, an
// editor that runs but never answers, and one whose socket twelve idle
// connections keep busy. No start waits without a word: each shows its
// window, says what it could not do within seconds and keeps no one's
// recovery files but its own.
TEST (TerminalStart, BesideOtherUsersAndHeldLocksAsOneTable)
{
    keys_test::ProgramWindows windows;
    ASSERT_TRUE (windows.isOpen()) << "no X display (run under xvfb-run)";
    const juce::String display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    const auto calls = wavelot::test::makeScratchSubfolder ("calls");
    const auto file = calls.getChildFile ("call.wav");
    ASSERT_TRUE (writeWav (file) && writeWav (calls.getChildFile ("running.wav")));

    struct Row
    {
        const char* label;
        // Sets up what else holds the folders before the start; what it
        // returns is held until the row ends.
        std::function<std::vector<std::shared_ptr<void>> (const DataFolder&)> around;
        juce::String printed;       // the line it prints, empty for none
        const char* box;            // the title of the box it shows, null for none
        bool handedOver;            // the start ends, its file opened by the editor that runs
    };

    const auto hold = [] (const juce::File& lockFile)
    {
        auto lock = std::make_shared<HeldLock> (lockFile);
        EXPECT_TRUE (lock->held) << lockFile.getFullPathName();
        return std::shared_ptr<void> (lock);
    };
    const auto lockText = [] (const DataFolder& data)
    {
        return "Wavelot: A second start of Wavelot cannot hand its files over to this window and opens an editor of its own: Could not lock "
               + data.data().getChildFile ("instance.lock").getFullPathName() + " within 3 seconds: another program holds it";
    };

    const Row rows[] = {
        // Another user's start holds instance.lock beside the shared temp folder.
        { "a temp folder others share, with another holder of the lock beside it",
          [&] (const DataFolder& data) { return std::vector<std::shared_ptr<void>> { hold (data.temp().getSiblingFile ("instance.lock")) }; },
          {}, nullptr, false },
        { "another holder of the lock in its own data folder",
          [&] (const DataFolder& data) { return std::vector<std::shared_ptr<void>> { hold (data.data().getChildFile ("instance.lock")) }; },
          "(lock)", "Second starts", false },
        // A listener that never answers, and the recovery files it keeps.
        { "an editor that runs but never answers",
          [&] (const DataFolder& data)
          {
              data.data().createDirectory();
              auto listener = std::make_shared<int> (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
              sockaddr_un address {};
              address.sun_family = AF_UNIX;
              std::strcpy (address.sun_path, data.data().getChildFile ("instance.sock").getFullPathName().toRawUTF8());
              EXPECT_EQ (::bind (*listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
              EXPECT_EQ (::listen (*listener, 8), 0);
              return std::vector<std::shared_ptr<void>> { std::shared_ptr<void> (listener.get(), [listener] (void*) { ::close (*listener); }),
                                                          hold (data.data().getChildFile ("recovery.owner.lock")) };
          },
          "Wavelot: Another Wavelot is running but did not take the file within 3 seconds, so this start opens an editor of its own",
          "Recovery", false },
        { "an editor whose socket twelve idle connections keep busy",
          [&] (const DataFolder& data)
          {
              auto editor = std::make_shared<TerminalRun> (juce::StringArray { calls.getChildFile ("running.wav").getFullPathName() },
                                                           display.toRawUTF8(), data);
              EXPECT_NE (waitForFocusedWindow (windows, editor->pid(), "running.wav - Wavelot"), 0u) << data.log();
              std::vector<std::shared_ptr<void>> held { editor };
              for (int i = 0; i < 12; ++i)
                  if (const int fd = idleConnection (data.data()); fd >= 0)
                      held.push_back (std::shared_ptr<void> (new int (fd), [] (void* p) { ::close (*static_cast<int*> (p)); delete static_cast<int*> (p); }));
              EXPECT_GE (held.size(), 9u);
              return held;
          },
          {}, nullptr, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        DataFolder data;
        const auto held = row.around (data);
        TerminalRun run ({ file.getFullPathName() }, display.toRawUTF8(), data);
        ASSERT_TRUE (run.started) << run.error;

        if (row.handedOver)
        {
            if (! run.waitForEnd())
            {
                ADD_FAILURE() << "the second start did not end: it runs as a second editor";
                continue;
            }
            EXPECT_EQ (run.exitCode(), 0);
            EXPECT_TRUE (data.waitForLog ("Opened " + file.getFullPathName() + ": ")) << data.log();
            continue;
        }

        if (waitForMainWindow (windows, run.pid()) == 0)
        {
            ADD_FAILURE() << "no window: the start waits\n" << data.log();
            continue;
        }
        const auto expected = juce::String (row.printed) == "(lock)" ? lockText (data) : row.printed;
        if (expected.isNotEmpty())
        {
            EXPECT_TRUE (DataFolder::waitUntil ([&] { run.readPrinted(); return run.printed.contains (expected); }))
                << "printed:\n" << run.printed.joinIntoString ("\n");
        }
        if (row.box != nullptr)
        {
            EXPECT_TRUE (DataFolder::waitUntil ([&] { return windows.shownWindow (run.pid(), row.box) != 0; }))
                << "no box \"" << row.box << "\"\n" << data.log();
        }
        EXPECT_TRUE (data.waitForLog ("Opened " + file.getFullPathName() + ": ")) << data.log();
    }
}
