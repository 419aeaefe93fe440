/*
 * Tests two stages of speech processing: a noise remover that sends a buffer through the external
 * program deep-filter and back, and a levelling pass that works from a list of speaker turns. For
 * the first, StandIn puts a shell script named deep-filter in a scratch folder; environment
 * variables tell the code where to look and the script which fault to play. The results are
 * compared with a copy of the buffer taken beforehand, the arguments the script recorded, the log
 * and the work folders left on disk. For the second, the detail functions are checked on hand-made
 * turns and levels before the whole pass runs on noise and tones.
 */
#include "autoedit/SpeechCleanUp.h"
#include "document/TempFolder.h"
#include "fx/GraphicEq.h"
#include "fx/Loudness.h"
#include "platform/ExecutableFiles.h"
#include "support/CapturedLog.h"
#include "support/SameSamples.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cmath>

using wavelot::test::CapturedLog;
using wavelot::test::ScopedEnv;

namespace
{
// Shown for a run that started and failed, whatever went wrong; the cause goes to the log, so the
// failure test checks this text and the log line separately.
const juce::String failedMessage = "The speech clean-up didn't work. Help > Show Log Folder has the details.";

// A deep-filter of ours: records its arguments and the input's rate,
// channels and encoding, then writes the input at half level into the output
// folder, as the real program writes its cleaned file. STANDIN_FAULT picks a
// fault instead.
juce::String standInScript (const juce::File& sox, const juce::File& record)
{
    // The script counts on the order -D -a limit -o folder file, which makes $5 the output folder
    // and $6 the input. It records before it looks at STANDIN_FAULT, so a record exists for faulty
    // runs too. In the cases, exec lets sox or sleep take over the shell's process, so that ending
    // that process leaves no child behind. "trim 0 -1" drops the last second and "trim 0 -0.005"
    // the last 5 ms.
    return "#!/bin/sh\n"
           "sox='" + sox.getFullPathName() + "'\n"
           "printf '%s\\n' \"$@\" > '" + record.getFullPathName() + "'\n"
           "out=\"$5\"; in=\"$6\"\n"
           "\"$sox\" --i -r \"$in\" >> '" + record.getFullPathName() + "'\n"
           "\"$sox\" --i -c \"$in\" >> '" + record.getFullPathName() + "'\n"
           "\"$sox\" --i -e \"$in\" >> '" + record.getFullPathName() + "'\n"
           "echo 'deep-filter stand-in: loading model'\n"
           "case \"$STANDIN_FAULT\" in\n"
           "  exit1) i=0; while [ $i -lt 60 ]; do echo \"progress line $i of the stand-in's output\"; i=$((i+1)); done; echo 'last words'; exit 1 ;;\n"
           "  nooutput) exit 0 ;;\n"
           "  short) exec \"$sox\" \"$in\" \"$out/speech.wav\" trim 0 -1 vol 0.5 ;;\n"
           "  slightlyshort) exec \"$sox\" \"$in\" \"$out/speech.wav\" trim 0 -0.005 vol 0.5 ;;\n"
           "  chatty) while true; do echo working; sleep 0.05; done ;;\n"
           "  hang) exec sleep 1000 ;;\n"
           "  crash) kill -SEGV $$ ;;\n"
           "esac\n"
           "exec \"$sox\" \"$in\" \"$out/speech.wav\" vol 0.5\n";
}

// Has to be created before the clean-up is called and to live as long as the run, since it holds
// the environment variable through which the script is found.
struct StandIn
{
    StandIn()
        : folder (wavelot::test::makeScratchSubfolder ("helpers")),
          record (wavelot::test::makeScratchSubfolder ("record").getChildFile ("arguments.txt")),
          sox (platform::findExecutableOnPath ("sox")),
          helpers ("WAVELOT_AUTOEDIT_HELPERS", folder.getFullPathName())
    {
        // An EXPECT, as gtest's ASSERT macros can't be used in a constructor. The script needs sox
        // for its output, so a missing sox is named here before the checks that depend on it fail.
        EXPECT_NE (sox, juce::File()) << "sox is missing (scripts/install-deps.sh installs it)";
        const auto program = folder.getChildFile ("deep-filter");
        // The "\n" matters: JUCE writes "\r\n" by default, and with that the system would look for
        // an interpreter called "/bin/sh\r" and not start the script.
        program.replaceWithText (standInScript (sox, record), false, false, "\n");
        program.setExecutePermission (true);
    }

    // A complete record has nine lines: the six arguments, then the rate, channel count and
    // encoding that sox reads from the input file. The final line break is trimmed so that it
    // can't add an empty entry.
    juce::StringArray recorded() const { return juce::StringArray::fromLines (record.loadFileAsString().trimEnd()); }

    // Members are initialised in the order of declaration, so folder has to stay ahead of helpers,
    // which takes its value from it.
    juce::File folder, record, sox;
    ScopedEnv helpers;
};

// Gives each channel its own pitch and level, 220 Hz at 0.3, 330 Hz at 0.4, 440 Hz at 0.5 and so
// on, so that a mix-up of channels shows in the RMS: half of channel 1 landing in channel 2 would
// measure 0.4 of the original instead of 0.5. The fixed seed makes the small noise the same on
// every run.
juce::AudioBuffer<float> speechLike (int channels, int samples, double rate, int seed = 1)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (float) ((0.3 + 0.1 * c) * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * c) * i / rate)
                                             + 0.01 * (random.nextFloat() - 0.5f)));
    return buffer;
}

// Looks at direct subfolders and counts whatever matches the pattern, so a folder left by another
// run would be reported here too.
int workFoldersLeft()
{
    return tempAudioFolder().findChildFiles (juce::File::findDirectories, false, "clean-*").size();
}

// Needs n above zero, as the sum is divided by it. Adding up in double keeps small squares from
// being lost in a long sum.
double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / n);
}

// Takes the gains from the preset list by name, so the expected sound follows the preset if its
// values change; renaming the preset breaks the lookup.
std::array<float, 10> phoneCallGains()
{
    for (const auto& preset : fx::eqPresets())
        if (juce::String (preset.name) == "Phone call clean-up")
            return preset.gains;
    // ADD_FAILURE marks the test as failed but doesn't leave the function, so ten zero gains are
    // returned for the caller to go on with.
    ADD_FAILURE() << "no \"Phone call clean-up\" preset";
    return {};
}

// Runs the clean-up on a thread of its own, so that a stop request reaches it
// as it reaches the processing runner's job.
struct CleanUpThread : juce::Thread
{
    CleanUpThread (juce::AudioBuffer<float>& b) : juce::Thread ("clean-up job"), buffer (b) {}
    void run() override
    {
        ok = autoedit::cleanUpSpeech (buffer, 48000.0, 18.0f, error);
        ended = true;
    }
    // A reference, so the buffer must outlive the thread, and the test may look at its samples
    // again only once the thread has ended. The same goes for error, which has no lock.
    juce::AudioBuffer<float>& buffer;
    juce::String error = "untouched";
    // Both start at the opposite of what a stopped run must leave, so a thread that never got to
    // run can't pass. They are atomic because the test reads them from another thread.
    std::atomic<bool> ok { true }, ended { false };
};
} // namespace

// Goes through the places where the program may lie and the things that may lie there under its
// name. A failed lookup must give the message for the user, a successful one must leave the error
// empty.
TEST (SpeechCleanUp, DeepFilterIsFoundInTheHelpersFolderOrOnPathAndOnlyAsAProgram)
{
    const auto missing = "The noise remover deep-filter is missing: put it in the helpers folder or on PATH.";
    struct Case
    {
        const char* name;
        const char* where;   // "helpers", "path" or "none"
        bool folder;         // a folder of that name instead of a program
        bool executable;
        bool found;
    };
    const Case cases[] = {
        { "in the helpers folder", "helpers", false, true, true },
        { "on PATH", "path", false, true, true },
        { "missing", "none", false, true, false },
        { "a folder", "helpers", true, true, false },
        { "not executable", "helpers", false, false, false },
        { "not executable on PATH", "path", false, false, false },
    };
    for (const auto& c : cases)
    {
        const auto helpers = wavelot::test::makeScratchSubfolder ("helpers");
        const auto path = wavelot::test::makeScratchSubfolder ("path");
        // Both variables are replaced, so a deep-filter installed on the machine can't turn a
        // "missing" case into a found one. The cases also count on fresh folders, since "missing"
        // runs after two cases that did plant a program.
        ScopedEnv helpersVariable ("WAVELOT_AUTOEDIT_HELPERS", helpers.getFullPathName());
        ScopedEnv pathVariable ("PATH", path.getFullPathName());

        const juce::String where = c.where;
        if (where != "none")
        {
            const auto file = (where == "helpers" ? helpers : path).getChildFile ("deep-filter");
            // A folder normally carries execute bits as well, so a check of the permission alone
            // would take it for a program.
            if (c.folder)
                file.createDirectory();
            else
            {
                file.replaceWithText ("#!/bin/sh\nexit 0\n", false, false, "\n");
                file.setExecutePermission (c.executable);
            }
        }

        juce::String error;
        EXPECT_EQ (autoedit::hasDeepFilter (error), c.found) << c.name;
        EXPECT_EQ (error, c.found ? "" : missing) << c.name;
    }
}

// Here the error names the missing program, unlike failedMessage, which sends the user to the log.
TEST (SpeechCleanUp, WithoutDeepFilterNothingChanges)
{
    ScopedEnv helpers ("WAVELOT_AUTOEDIT_HELPERS", wavelot::test::makeScratchSubfolder ("helpers").getFullPathName());
    ScopedEnv path ("PATH", wavelot::test::makeScratchSubfolder ("path").getFullPathName());
    auto buffer = speechLike (1, 4800, 48000.0);
    const auto before = buffer;
    juce::String error;
    EXPECT_FALSE (autoedit::cleanUpSpeech (buffer, 48000.0, 18.0f, error));
    EXPECT_EQ (error, "The noise remover deep-filter is missing: put it in the helpers folder or on PATH.");
    EXPECT_TRUE (wavelot::test::sameSamples (buffer, before));
}

TEST (SpeechCleanUp, TheBufferGoesThroughDeepFilterAsA48kHzFloatFileAndComesBack)
{
    struct Case
    {
        const char* name;
        int channels;
        double rate;
        float limit;
        // The limit as it must appear in the arguments and the log, without needless decimals:
        // 18.0f becomes "18", 12.5f stays "12.5".
        const char* limitText;
        // The file has at most two channels, so the three-channel buffer goes out as stereo.
        int fileChannels;
    };
    const Case cases[] = {
        { "mono 48 kHz", 1, 48000.0, 100.0f, "100", 1 },
        { "stereo 48 kHz", 2, 48000.0, 12.5f, "12.5", 2 },
        { "three channels 44.1 kHz", 3, 44100.0, 18.0f, "18", 2 },
    };
    for (const auto& c : cases)
    {
        StandIn standIn;
        CapturedLog log;
        const int samples = (int) (c.rate * 1.5);
        auto buffer = speechLike (c.channels, samples, c.rate);
        const auto before = buffer;

        // Collects every progress value. The callback returns true to carry on; returning false is
        // how the cancel test stops a run.
        juce::Array<float> reported;
        juce::String error;
        ASSERT_TRUE (autoedit::cleanUpSpeech (buffer, c.rate, c.limit, error, [&] (float f) { reported.add (f); return true; }))
            << c.name << ": " << error;

        const auto args = standIn.recorded();
        // Six arguments and three lines from sox. This is an ASSERT because the lines below index
        // into the list.
        ASSERT_EQ (args.size(), 9) << c.name << ": " << args.joinIntoString ("|");
        EXPECT_EQ (args[0], "-D");
        EXPECT_EQ (args[1], "-a");
        EXPECT_EQ (args[2], c.limitText) << c.name;
        EXPECT_EQ (args[3], "-o");
        const juce::File out (args[4]), input (args[5]);
        EXPECT_EQ (out.getFileName(), "out");
        EXPECT_EQ (input.getFileName(), "speech.wav");
        EXPECT_EQ (input.getParentDirectory(), out.getParentDirectory());
        EXPECT_EQ (input.getParentDirectory().getParentDirectory(), tempAudioFolder());
        const auto folderName = input.getParentDirectory().getFileName();
        // "clean-" is 6 characters and 8 hex digits follow, which makes 14.
        EXPECT_TRUE (folderName.startsWith ("clean-") && folderName.length() == 14
                     && folderName.substring (6).containsOnly ("0123456789abcdef")) << folderName;
        // Stays 48000 for the 44.1 kHz buffer too, so that case also covers the conversion to the
        // file's rate and back, after which the buffer must still have its 66150 samples.
        EXPECT_EQ (args[6], "48000") << c.name;
        EXPECT_EQ (args[7], juce::String (c.fileChannels)) << c.name;
        EXPECT_EQ (args[8], "Floating Point PCM") << c.name;
        EXPECT_EQ (workFoldersLeft(), 0) << c.name;

        // Half the level everywhere, the length kept; a third channel takes
        // the file's second.
        EXPECT_EQ (buffer.getNumSamples(), samples);
        // Measures the middle half, samples 18000 to 53999 of 72000 at 48 kHz. The ends are left
        // out because a rate conversion lacks neighbouring samples there.
        const int from = samples / 4, n = samples / 2;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const int source = juce::jmin (ch, c.fileChannels - 1);
            EXPECT_NEAR (rms (buffer.getReadPointer (ch, from), n) / rms (before.getReadPointer (source, from), n), 0.5, 0.01)
                << c.name << " channel " << ch;
        }

        // The values are compared exactly. The cancel test stops at 0.05, 0.2, 0.5 and 0.8, so
        // changing a step here means changing it there, or its run would go through to the end.
        EXPECT_EQ (reported.getFirst(), 0.05f);
        EXPECT_TRUE (reported.contains (0.2f) && reported.contains (0.5f) && reported.contains (0.8f));
        EXPECT_EQ (reported.getLast(), 1.0f);
        EXPECT_TRUE (log.lines.contains ("Clean Up Speech: 1.5 s, limit " + juce::String (c.limitText) + " dB"))
            << log.lines.joinIntoString ("\n");
    }
}

// Whatever the fault, the caller sees the same result: false, the general message, the buffer as
// it was and no work folder. The log line alone tells the cases apart.
TEST (SpeechCleanUp, AFailingRunLeavesTheBufferAndNoWorkFolder)
{
    struct Case
    {
        const char* fault;
        const char* logStart;  // the log line begins so
        bool outputTail;       // and ends with the last 400 characters of the output
    };
    // The number in brackets is the exit code. "nooutput" ends with 0 and still counts as failed,
    // as there is no file to read. 139 is the shell's form for a crash, 128 plus signal 11.
    // "short" loses one second of two, so 48000 samples come back for 96000.
    const Case cases[] = {
        { "exit1", "Clean Up Speech: deep-filter failed (1): ", true },
        { "nooutput", "Clean Up Speech: deep-filter failed (0): ", true },
        { "crash", "Clean Up Speech: deep-filter failed (139): ", false },
        { "short", "Clean Up Speech: deep-filter's output is too short (48000 samples for 96000)", false },
    };
    for (const auto& c : cases)
    {
        StandIn standIn;
        ScopedEnv fault ("STANDIN_FAULT", c.fault);
        CapturedLog log;
        auto buffer = speechLike (2, 96000, 48000.0);
        const auto before = buffer;

        juce::String error;
        EXPECT_FALSE (autoedit::cleanUpSpeech (buffer, 48000.0, 18.0f, error)) << c.fault;
        EXPECT_EQ (error, failedMessage) << c.fault;
        EXPECT_TRUE (wavelot::test::sameSamples (buffer, before)) << c.fault;
        EXPECT_EQ (workFoldersLeft(), 0) << c.fault;

        const auto line = log.lines[log.lines.size() - 1];
        EXPECT_TRUE (line.startsWith (c.logStart)) << c.fault << ": " << line;
        if (c.outputTail)
        {
            const auto tail = line.fromFirstOccurrenceOf ("): ", false, false);
            EXPECT_LE (tail.length(), 400) << c.fault;
            if (juce::String (c.fault) == "exit1")
            {
                // The script prints 60 lines of at least 40 characters, over 2400 in all, so the
                // limit of 400 must be reached exactly. Finding "last words" shows that the end of
                // the output is kept and not its beginning.
                EXPECT_EQ (tail.length(), 400);
                EXPECT_TRUE (tail.trimEnd().endsWith ("last words")) << tail;
            }
        }
    }
}

// The counterpart of the "short" fault: a few missing milliseconds are accepted, and the samples
// without a cleaned counterpart stay as they were instead of turning silent.
TEST (SpeechCleanUp, AResultAFewMillisecondsShortKeepsTheTailOfTheBuffer)
{
    StandIn standIn;
    ScopedEnv fault ("STANDIN_FAULT", "slightlyshort");
    auto buffer = speechLike (1, 48000, 48000.0);
    const auto before = buffer;
    juce::String error;
    ASSERT_TRUE (autoedit::cleanUpSpeech (buffer, 48000.0, 18.0f, error)) << error;

    // 5 ms at 48 kHz are 240 samples, so sample 47759 is the last one at half level and 47760 the
    // first one left alone.
    const int cleaned = 48000 - 240;
    EXPECT_NEAR (buffer.getSample (0, cleaned - 1), 0.5f * before.getSample (0, cleaned - 1), 1e-6f);
    for (int i = cleaned; i < 48000; ++i)
        ASSERT_EQ (buffer.getSample (0, i), before.getSample (0, i)) << i;
}

TEST (SpeechCleanUp, NoAudioStartsNothing)
{
    StandIn standIn;
    juce::AudioBuffer<float> empty (2, 0);
    juce::String error;
    EXPECT_FALSE (autoedit::cleanUpSpeech (empty, 48000.0, 18.0f, error));
    EXPECT_EQ (error, "There's no audio to clean up.");
    // The script writes this file before anything else, so its absence shows that the program was
    // not started.
    EXPECT_FALSE (standIn.record.exists());
}

// A cancel isn't an error: the run returns false but leaves the error text as it found it, so a
// caller can tell the two apart.
TEST (SpeechCleanUp, ACancelAtAnyStepChangesNothingAndLeavesTheErrorAlone)
{
    for (const float stopAt : { 0.05f, 0.2f, 0.5f, 0.8f })
    {
        StandIn standIn;
        // The chatty script prints a line every 50 ms and never ends by itself, so that run can
        // end only through the callback. The other steps use the normal script.
        ScopedEnv fault ("STANDIN_FAULT", stopAt == 0.5f ? "chatty" : "");
        auto buffer = speechLike (1, 24000, 48000.0);
        const auto before = buffer;
        juce::String error = "untouched";
        // Counts the reports of 0.5, which come repeatedly while the program is writing: the first
        // two return true, the third makes 3 < 3 false and stops the run.
        int lines = 0;
        EXPECT_FALSE (autoedit::cleanUpSpeech (buffer, 48000.0, 18.0f, error, [&] (float f)
        {
            // The chatty stand-in is stopped at its third line.
            return f != stopAt || (stopAt == 0.5f && ++lines < 3);
        })) << stopAt;
        EXPECT_EQ (error, "untouched") << stopAt;
        EXPECT_TRUE (wavelot::test::sameSamples (buffer, before)) << stopAt;
        EXPECT_EQ (workFoldersLeft(), 0) << stopAt;
    }
}

// After its first line the hanging script says nothing for 1000 seconds, so the stop has to be
// noticed without new output to trigger the check.
TEST (SpeechCleanUp, AStopRequestEndsASilentRun)
{
    StandIn standIn;
    ScopedEnv fault ("STANDIN_FAULT", "hang");
    auto buffer = speechLike (1, 24000, 48000.0);
    const auto before = buffer;
    CleanUpThread job (buffer);
    job.startThread();
    // Gives the job time to start the program, so that the request arrives during the run and not
    // before it.
    juce::Thread::sleep (500);
    job.signalThreadShouldExit();
    // Five seconds is far below the script's 1000, so waiting for the program to finish by itself
    // would fail here.
    EXPECT_TRUE (job.waitForThreadToExit (5000));
    EXPECT_TRUE (job.ended);
    EXPECT_FALSE (job.ok);
    EXPECT_EQ (job.error, "untouched");
    EXPECT_TRUE (wavelot::test::sameSamples (buffer, before));
    EXPECT_EQ (workFoldersLeft(), 0);
}

// Turns are taken in order of their start. Two caller turns join if less than 2 s lies between
// them and no presenter turn comes in between. In "out of order" the gap from 2.5 to 3.0 is short
// enough, but the presenter's turn at 1.0 sorts between the two, so they stay apart.
TEST (CleanUpAfterCuts, CallerStretchesJoinOnlyCloseCallerTurns)
{
    using autoedit::Turn;
    struct Case
    {
        const char* name;
        std::vector<Turn> turns;
        std::vector<std::pair<double, double>> stretches;
    };
    const Case cases[] = {
        { "1.9 s apart join", { { 0.0, 2.0, false }, { 3.9, 5.0, false } }, { { 0.0, 5.0 } } },
        { "2 s apart stay apart", { { 0.0, 2.0, false }, { 4.0, 5.0, false } }, { { 0.0, 2.0 }, { 4.0, 5.0 } } },
        { "a presenter turn between", { { 0.0, 2.0, false }, { 2.2, 2.5, true }, { 2.6, 5.0, false } },
          { { 0.0, 2.0 }, { 2.6, 5.0 } } },
        { "out of order", { { 3.0, 4.0, false }, { 0.0, 2.5, false }, { 1.0, 1.5, true } }, { { 0.0, 2.5 }, { 3.0, 4.0 } } },
        { "a joined turn inside keeps the later end", { { 0.0, 5.0, false }, { 1.0, 2.0, false } }, { { 0.0, 5.0 } } },
        { "presenter only", { { 0.0, 5.0, true } }, {} },
    };
    for (const auto& c : cases)
    {
        const auto got = autoedit::detail::callerStretches (c.turns);
        ASSERT_EQ (got.size(), c.stretches.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
        {
            // Exact comparison works because the edges are carried over from the turns and not
            // calculated.
            EXPECT_EQ (got[i].start, c.stretches[i].first) << c.name;
            EXPECT_EQ (got[i].end, c.stretches[i].second) << c.name;
            EXPECT_FALSE (got[i].presenter) << c.name;
        }
    }
}

// The mask is 1 where the caller speaks and 0 elsewhere. A 20 ms fade is 960 samples, 480 on
// either side of the edge, so 240 samples past the start give 0.5 + 240 / 960 = 0.75. At time 0
// the first half of the fade falls before the buffer, which is why mask[0] is already 0.5.
TEST (CleanUpAfterCuts, TheMaskFadesOver20msCentredOnEachEdge)
{
    const double rate = 48000.0;
    const auto mask = autoedit::detail::callerMask ({ { 0.0, 1.0, false } }, rate, 96000);
    EXPECT_FLOAT_EQ (mask[0], 0.5f);
    EXPECT_FLOAT_EQ (mask[240], 0.75f);
    EXPECT_FLOAT_EQ (mask[480], 1.0f);
    EXPECT_FLOAT_EQ (mask[48000], 0.5f);
    EXPECT_FLOAT_EQ (mask[48000 + 240], 0.25f);
    EXPECT_FLOAT_EQ (mask[48000 + 480], 0.0f);
    EXPECT_FLOAT_EQ (mask[60000], 0.0f);
}

// The match gain is the presenter's level minus the caller's, held within 9 dB either way: -20
// against -35 asks for 15 and gets 9. A difference of 0.8 dB is left alone while 1 dB is applied.
TEST (CleanUpAfterCuts, LevelsAreGatedAndMatchedWithin9dB)
{
    struct Case { double presenter, caller; float gainDb; };
    for (const auto& c : { Case { -20.0, -26.0, 6.0f }, Case { -20.0, -20.8, 0.0f }, Case { -20.0, -35.0, 9.0f },
                           Case { -30.0, -15.0, -9.0f }, Case { -20.0, -21.0, 1.0f } })
        EXPECT_NEAR (juce::Decibels::gainToDecibels (autoedit::detail::levelMatchGain (c.presenter, c.caller)), c.gainDb, 1e-4)
            << c.presenter << " " << c.caller;

    // Blocks of 480 samples: two at full scale (0 dB), one 40 dB down (left
    // out by the gate), one silent; on the caller side of the mask only.
    juce::AudioBuffer<float> buffer (1, 480 * 4 + 100);
    buffer.clear();
    for (int i = 0; i < 960; ++i)
        buffer.setSample (0, i, 1.0f);
    for (int i = 960; i < 1440; ++i)
        buffer.setSample (0, i, 0.01f);
    // A mask of ones gives the whole buffer to the caller, one of zeros to the presenter; the last
    // argument of gatedLevel picks the side to measure. If the gate let the quiet block in, the
    // mean power would be about 0.667 and the level -1.8 dB instead of 0.
    std::vector<float> caller ((size_t) buffer.getNumSamples(), 1.0f), none ((size_t) buffer.getNumSamples(), 0.0f);
    EXPECT_NEAR (autoedit::detail::gatedLevel (buffer, caller, 48000.0, true), 0.0, 1e-6);
    // -100 is the answer when no block counts, as for the silent buffer below, so callers get a
    // finite number and not the logarithm of zero.
    EXPECT_EQ (autoedit::detail::gatedLevel (buffer, caller, 48000.0, false), -100.0);
    EXPECT_NEAR (autoedit::detail::gatedLevel (buffer, none, 48000.0, false), 0.0, 1e-6);

    juce::AudioBuffer<float> silent (2, 4800);
    silent.clear();
    EXPECT_EQ (autoedit::detail::gatedLevel (silent, caller, 48000.0, true), -100.0);
}

// Three seconds of presenter are followed by three of caller. The raise expected is what
// levelMatchGain allows for the distance: 6 dB in full, 0.8 dB not at all, 15 dB cut to 9.
TEST (CleanUpAfterCuts, ThePhonePassBringsTheEqualizedCallerToThePresenter)
{
    const double rate = 48000.0;
    struct Case { const char* name; double apartDb; double raisedDb; };
    for (const auto& c : { Case { "6 dB apart", 6.0, 6.0 }, Case { "0.8 dB apart", 0.8, 0.0 },
                           Case { "15 dB apart", 15.0, 9.0 } })
    {
        const int n = (int) (rate * 6);
        juce::AudioBuffer<float> buffer (1, n);
        juce::Random random (3);
        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * 0.2f);
        const std::vector<autoedit::Turn> turns { { 0.0, 3.0, true }, { 3.0, 6.0, false } };

        // The caller's stretch is scaled so that after the phone EQ it lies
        // apartDb below the presenter.
        const auto mask = autoedit::detail::callerMask (autoedit::detail::callerStretches (turns), rate, n);
        // The EQ changes the caller's level, so it is measured on a copy first. With the presenter
        // at -20 dB, the equalized caller at -23 and 6 dB wanted, the gain is -20 - 6 + 23 = -3
        // dB.
        auto probe = buffer;
        fx::graphicEq (probe, rate, phoneCallGains());
        const double eqDb = autoedit::detail::gatedLevel (probe, mask, rate, true);
        const double presenterDb = autoedit::detail::gatedLevel (buffer, mask, rate, false);
        buffer.applyGain (3 * (int) rate, n - 3 * (int) rate,
                          juce::Decibels::decibelsToGain ((float) (presenterDb - c.apartDb - eqDb)));

        // Holds the caller with the EQ but without level matching, so the difference measured
        // below is the matching gain alone.
        auto expected = buffer;
        fx::graphicEq (expected, rate, phoneCallGains());
        const double before = 20.0 * std::log10 (rms (expected.getReadPointer (0, 4 * (int) rate), (int) rate));

        // Stopped after the phone pass, so the buffer shows it before the loudness step.
        EXPECT_FALSE (autoedit::cleanUpAfterCuts (buffer, rate, turns, true, -16.0, [] (float f) { return f < 0.5f; }));
        // Unlike cleanUpSpeech, this pass works in place and a stop doesn't bring the old samples
        // back, which the test makes use of. The second from 4 to 5 lies well inside the caller's
        // stretch, clear of the fade at 3.
        const double after = 20.0 * std::log10 (rms (buffer.getReadPointer (0, 4 * (int) rate), (int) rate));
        EXPECT_NEAR (after - before, c.raisedDb, 0.3) << c.name;
    }
}

// The phone pass needs a phone-in with turns of both sides. Without it the buffer must still end
// up at the target loudness.
TEST (CleanUpAfterCuts, TheLoudnessStepRunsWhateverThePhonePassDid)
{
    const double rate = 48000.0;
    struct Case
    {
        const char* name;
        bool phoneIn;
        std::vector<autoedit::Turn> turns;
        bool phonePass;
    };
    const Case cases[] = {
        { "phone-in with both sides", true, { { 0.0, 2.0, true }, { 2.0, 4.0, false } }, true },
        { "phone-in with callers only", true, { { 0.0, 2.0, false }, { 2.5, 4.0, false } }, false },
        { "not a phone-in", false, { { 0.0, 2.0, true }, { 2.0, 4.0, false } }, false },
    };
    for (const auto& c : cases)
    {
        auto buffer = speechLike (2, (int) (rate * 4), rate);
        juce::Array<float> reported;
        ASSERT_TRUE (autoedit::cleanUpAfterCuts (buffer, rate, c.turns, c.phoneIn, -18.0, [&] (float f) { reported.add (f); return true; }))
            << c.name;
        EXPECT_NEAR (fx::measureLoudness (buffer, rate).integratedLufs, -18.0, 0.5) << c.name;
        EXPECT_EQ (reported.contains (0.05f) && reported.contains (0.3f), c.phonePass) << c.name;
        // In a phone-in the first half of the progress belongs to the phone pass, so when that is
        // skipped the reports begin at 0.5 or later. Otherwise they begin lower, either with the
        // phone pass or because the loudness step has the whole range.
        EXPECT_EQ (reported.getFirst() >= 0.5f, c.phoneIn && ! c.phonePass) << c.name;
        EXPECT_LE (reported.getLast(), 1.0f);
    }
}

// An empty buffer is turned down before anything is logged. A silent one has no loudness that a
// gain could bring to the target, so the pass returns false and the samples must still be zero.
TEST (CleanUpAfterCuts, NothingToLevelFails)
{
    CapturedLog log;
    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_FALSE (autoedit::cleanUpAfterCuts (empty, 48000.0, {}, true, -16.0));
    EXPECT_TRUE (log.lines.isEmpty());

    juce::AudioBuffer<float> silent (2, 48000 * 3);
    silent.clear();
    EXPECT_FALSE (autoedit::cleanUpAfterCuts (silent, 48000.0, { { 0.0, 1.0, true }, { 1.0, 3.0, false } }, true, -16.0));
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (silent.getMagnitude (c, 0, silent.getNumSamples()), 0.0f);
}
