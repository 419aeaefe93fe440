// The worker program run whole, against the scenario backend: both output
// streams and the exit code, byte for byte.
#include "WorkerTestSupport.h"

#include "platform/ChildProcessRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace asr::test
{
namespace
{
const std::string scenarioTag = "wavelot-asr scenario\n";
// Errors are one JSON line on standard output, not on standard error. The texts are compared
// whole, so rewording one in the worker means changing it here.
const std::string usageError = "{\"error\":\"usage: wavelot-asr --asr <model> --aligner <model> --audio <16 kHz mono wav>\"}\n";
const std::string audioError = "{\"error\":\"could not read the audio (it must be 16 kHz mono WAV)\"}\n";
// progressLines() opens with the same two lines; a change to one needs the same change in the
// other.
const std::string loadingLines = "progress 0.000 loading\nusing CPU\n";

// The words come from the scenario file, not from the sound, so silence will do. Tests that need
// other audio make their Fixture non-const and replace audio before calling arguments().
struct Fixture
{
    // Declared before audio, whose initialiser uses it.
    std::string folder = makeFolder ("worker");
    std::string audio = writeWav (folder + "/call16.wav", silence (5.0));

    // Returns the path to pass as a model. A second call with the same name overwrites the first
    // file, so two scenarios needed at once must have different names.
    std::string scenario (const std::string& body, const std::string& name = "scenario.txt") const
    {
        return writeTextFile (folder + "/" + name, scenarioTag + body);
    }

    // Gives one file as both models, so its directives steer the transcription and the alignment
    // alike.
    std::vector<std::string> arguments (const std::string& model, std::vector<std::string> more = {}) const
    {
        std::vector<std::string> result { "--asr", model, "--aligner", model, "--audio", audio };
        result.insert (result.end(), more.begin(), more.end());
        return result;
    }
};

void expectRun (const WorkerRun& run, const std::string& out, const std::string& err, int exitCode, const char* what = "")
{
    EXPECT_EQ (run.standardOutput, out) << what;
    EXPECT_EQ (run.standardError, err) << what;
    EXPECT_EQ (run.exitCode, exitCode) << what;
}

TEST (AsrWorkerProgram, UsageErrorsPrintNothingOnStandardError)
{
    const Fixture f;
    // In the second case --asr takes "--audio" as its value, which leaves the path with no option.
    // The next three each miss one required option, and the last has an option with no value.
    const std::vector<std::string> cases[] = {
        {},
        { "--asr", "--audio", f.audio, "--aligner", "m" },
        { "--asr", "m", "--aligner", "m" },
        { "--asr", "m", "--audio", f.audio },
        { "--aligner", "m", "--audio", f.audio },
        { "--asr", "m", "--aligner", "m", "--audio" },
    };
    for (const auto& arguments : cases)
        expectRun (runWorkerProgram (arguments), usageError, "", 1);
}

TEST (AsrWorkerProgram, AudioThatIsNot16kHzMonoIsRefusedBeforeAnyProgress)
{
    const Fixture f;
    const auto model = f.scenario ("");
    // The braces fill WavLayout in order: rate, channels, bits, junk, extensible. The model is a
    // valid scenario without words, so only the audio can be what is refused.
    const std::pair<const char*, std::string> cases[] = {
        { "44.1 kHz", writeWav (f.folder + "/44k.wav", silence (1.0), { 44100, 1, 16, false, false }) },
        { "stereo", writeWav (f.folder + "/stereo.wav", silence (1.0), { 16000, 2, 16, false, false }) },
        { "8-bit", writeWav (f.folder + "/8bit.wav", silence (1.0), { 16000, 1, 8, false, false }) },
        { "missing", f.folder + "/missing.wav" },
        { "not audio", writeTextFile (f.folder + "/text.wav", "text") },
    };
    // Empty standard error shows that the check comes before "progress 0.000 loading".
    for (const auto& [what, audio] : cases)
        expectRun (runWorkerProgram ({ "--asr", model, "--aligner", model, "--audio", audio }), audioError, "", 1, what);
}

TEST (AsrWorkerProgram, LoadFailures)
{
    const Fixture f;
    const auto good = f.scenario ("word 0.5 0.9 hello\n");
    const auto failing = f.scenario ("fail-load the model file is damaged\n", "failing.txt");
    const auto notScenario = writeTextFile (f.folder + "/notes.txt", "just some notes\n");
    const auto neither = [] (const std::string& path) { return path + " is neither a PocketSphinx model folder nor a scenario file"; };

    struct Case
    {
        std::string asr, aligner, message;
    };
    // The speech model is loaded first, and a good one adds no line before the aligner fails, so
    // both failures leave the same standard error. In the last case "--turns" is taken as the
    // aligner's path, not as an option.
    const Case cases[] = {
        { failing, good, "could not load the speech model: the model file is damaged" },
        { good, failing, "could not load the aligner: the model file is damaged" },
        { notScenario, good, "could not load the speech model: " + neither (notScenario) },
        { f.folder, good, "could not load the speech model: " + neither (f.folder) },
        { f.folder + "/missing", good, "could not load the speech model: " + neither (f.folder + "/missing") },
        { good, notScenario, "could not load the aligner: " + neither (notScenario) },
        { good, "--turns", "could not load the aligner: " + neither ("--turns") },
    };
    for (const auto& c : cases)
        expectRun (runWorkerProgram ({ "--asr", c.asr, "--aligner", c.aligner, "--audio", f.audio }),
                   "{\"error\":\"" + c.message + "\"}\n", loadingLines, 1, c.message.c_str());
}

TEST (AsrWorkerProgram, ABrokenPocketSphinxModelIsALoadErrorWithItsOwnWords)
{
    // Laid out like Debian's model folder, but with nothing in it: PocketSphinx
    // refuses it, and its log stays off standard error.
    const Fixture f;
    const auto model = f.folder + "/en-us";
    std::filesystem::create_directories (model + "/en-us");
    writeTextFile (model + "/en-us.lm.bin", "");
    writeTextFile (model + "/cmudict-en-us.dict", "");
    const auto run = runWorkerProgram (f.arguments (model));
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.standardError, loadingLines);
    EXPECT_EQ (run.standardOutput.rfind ("{\"error\":\"could not load the speech model: ", 0), 0u) << run.standardOutput;
    // PocketSphinx calls its model definition file mdef; the word shows that the library's own
    // reason reached the message.
    EXPECT_NE (run.standardOutput.find ("mdef"), std::string::npos) << run.standardOutput;
    // The first newline must be the last character, so the library's text may not split the error
    // over several lines. Empty output would pass here too, as npos equals size() - 1, but it
    // fails the prefix check above.
    EXPECT_EQ (run.standardOutput.find ('\n'), run.standardOutput.size() - 1);
}

TEST (AsrWorkerProgram, ABadScenarioLineIsALoadError)
{
    const Fixture f;
    const auto model = f.scenario ("word 0.5 0.9 hello\nword soon later\n");
    expectRun (runWorkerProgram (f.arguments (model)),
               "{\"error\":\"could not load the speech model: " + model + " line 3 is no scenario directive\"}\n",
               loadingLines, 1);
}

TEST (AsrWorkerProgram, WordsPunctuationFillersAndUntimedWords)
{
    const Fixture f;
    // The comma has no length and joins the word before it, giving "So," with So's times. "heard"
    // is sound the transcript lacks: um comes out, marked added, because the second listen has it
    // at 1.8, inside 1.70 to 1.90. "now." has letters but no length, so it is kept as untimed.
    const auto model = f.scenario ("word 0.50 0.90 So\n"
                                   "word 1.00 1.00 ,\n"
                                   "word 1.20 1.60 we\n"
                                   "heard 1.70 1.90 um\n"
                                   "word 2.00 2.40 \"start\"\x01\n"
                                   "word 2.50 2.50 now.\n");
    // Each line is a time and a word. The transcript already has we and start, which must not come
    // out twice.
    const auto extra = writeTextFile (f.folder + "/second-listen.txt", "1.2 we\n1.8 um\n2.0 start\n");
    expectRun (runWorkerProgram (f.arguments (model, { "--extra-words", extra, "--threads", "2", "--language", "en" })),
               "{\"words\":["
               "{\"text\":\"So,\",\"start\":0.500,\"end\":0.900},"
               "{\"text\":\"we\",\"start\":1.200,\"end\":1.600},"
               "{\"text\":\"um\",\"start\":1.700,\"end\":1.900,\"added\":true},"
               "{\"text\":\"\\\"start\\\"\\u0001\",\"start\":2.000,\"end\":2.400},"
               "{\"text\":\"now.\",\"start\":2.500,\"end\":2.500,\"untimed\":true}"
               "]}\n",
               progressLines (1), 0);
}

TEST (AsrWorkerProgram, AConfidenceGoesWithItsWordPutBackFillersIncluded)
{
    const Fixture f;
    // The optional last number is the confidence. It is printed with three decimals, 0.42 as
    // 0.420, and left out where the directive gives none, as for the last word.
    const auto model = f.scenario ("word 0.50 0.90 So 0.42\n"
                                   "heard 1.00 1.20 um 0.875\n"
                                   "word 1.30 1.60 yes 1\n"
                                   "word 1.70 1.90 no\n");
    const auto extra = writeTextFile (f.folder + "/second-listen.txt", "0.5 so\n1.1 um\n1.3 yes\n");
    expectRun (runWorkerProgram (f.arguments (model, { "--extra-words", extra })),
               "{\"words\":["
               "{\"text\":\"So\",\"start\":0.500,\"end\":0.900,\"confidence\":0.420},"
               "{\"text\":\"um\",\"start\":1.000,\"end\":1.200,\"added\":true,\"confidence\":0.875},"
               "{\"text\":\"yes\",\"start\":1.300,\"end\":1.600,\"confidence\":1.000},"
               "{\"text\":\"no\",\"start\":1.700,\"end\":1.900}"
               "]}\n",
               progressLines (1), 0);

    // Not a number, above 1 and below 0: a bad confidence refuses the model and is not clamped.
    for (const char* bad : { "word 0.5 0.9 hello high\n", "word 0.5 0.9 hello 1.5\n", "word 0.5 0.9 hello -0.1\n" })
    {
        const auto wrong = f.scenario (bad, "wrong.txt");
        EXPECT_EQ (runWorkerProgram (f.arguments (wrong)).exitCode, 1) << bad;
    }
}

TEST (AsrWorkerProgram, ANoWordChunkPrintsNoAligningLine)
{
    Fixture f;
    f.audio = writeWav (f.folder + "/long.wav", silence (50.0));
    // Chunks at 0 and 22.025 s; only the second has words.
    const auto model = f.scenario ("word 30.0 30.5 later\n");
    // Two chunks take half the range each: transcribing at 0/2 and 1/2, aligning at 1.6/2 = 0.800.
    // The first chunk's 0.300 line is missing because it had nothing to align.
    expectRun (runWorkerProgram (f.arguments (model)),
               "{\"words\":[{\"text\":\"later\",\"start\":30.000,\"end\":30.500}]}\n",
               loadingLines + "progress 0.000 transcribing\nprogress 0.500 transcribing\nprogress 0.800 aligning\nprogress 1.000 done\n",
               0);
}

TEST (AsrWorkerProgram, TurnsGiveWhoAndFewerAlignerItemsGiveTheAlignersTexts)
{
    const Fixture f;
    // fewer-items 1 makes the aligner return too few items for chunk 1, counted from 0, which is
    // the C turn. Its words then come from the aligner's items: "Caller's" loses its comma and
    // "line" is gone, while the other turns keep their texts.
    const auto model = f.scenario ("word 0.2 0.5 Hello\n"
                                   "word 1.6 2.0 Caller's,\n"
                                   "word 2.1 2.4 line\n"
                                   "word 3.2 3.6 other\n"
                                   "fewer-items 1\n");
    // The third line is dropped (its end is before its start); the fourth
    // carries a who that is neither P nor C.
    const auto turns = writeTextFile (f.folder + "/turns.txt", "0.0 1.0 P\n1.5 2.5 C\n2.8 2.0 P\n3.0 4.0 X\n");
    // Each of the three turns kept is one chunk of progress. The word in the X turn is printed,
    // but without a who.
    expectRun (runWorkerProgram (f.arguments (model, { "--turns", turns })),
               "{\"words\":["
               "{\"text\":\"Hello\",\"start\":0.200,\"end\":0.500,\"who\":\"P\"},"
               "{\"text\":\"Caller's\",\"start\":1.600,\"end\":2.000,\"who\":\"C\"},"
               "{\"text\":\"other\",\"start\":3.200,\"end\":3.600}"
               "]}\n",
               progressLines (3), 0);
}

TEST (AsrWorkerProgram, AllTurnsTooShortGiveAnEmptyList)
{
    const Fixture f;
    // The word lies inside the first turn, yet that turn is only 0.05 s long and is not decoded,
    // so no transcribing line appears. An empty list is still a success.
    const auto model = f.scenario ("word 4.91 4.93 hi\n");
    // Touching turns at the recording's end leave no room for pads.
    const auto turns = writeTextFile (f.folder + "/turns.txt", "4.90 4.95 P\n4.95 5.0 C\n");
    expectRun (runWorkerProgram (f.arguments (model, { "--turns", turns })),
               "{\"words\":[]}\n", loadingLines + "progress 1.000 done\n", 0);
}

TEST (AsrWorkerProgram, AJunkChunkBeforeTheFormatReads)
{
    Fixture f;
    // The JUNK chunk puts "fmt " at byte 48 instead of 12, so the format has to be found by
    // walking the chunks.
    f.audio = writeWav (f.folder + "/junk.wav", silence (2.0), { 16000, 1, 16, true, false });
    const auto model = f.scenario ("word 0.5 0.9 hello\n");
    expectRun (runWorkerProgram (f.arguments (model)),
               "{\"words\":[{\"text\":\"hello\",\"start\":0.500,\"end\":0.900}]}\n", progressLines (1), 0);
}

TEST (AsrWorkerProgram, AFailedChunkEndsTheRunWithoutItsWords)
{
    Fixture f;
    f.audio = writeWav (f.folder + "/long.wav", silence (50.0));
    const auto words = "word 1.0 1.5 first\nword 30.0 30.5 second\n";
    struct Case
    {
        std::string directive, out, err;
    };
    // The directive's number is the chunk, from 0, and the rest of its line is the message.
    // Standard error ends at the step that failed: 0.500 for transcribing chunk 1, 0.800 for
    // aligning it, 0.300 for aligning chunk 0.
    const Case cases[] = {
        { "fail-transcribe 1 out of memory\n", "{\"error\":\"transcription failed: out of memory\"}\n",
          loadingLines + "progress 0.000 transcribing\nprogress 0.300 aligning\nprogress 0.500 transcribing\n" },
        { "fail-align 1 no \"frames\"\n", "{\"error\":\"alignment failed: no \\\"frames\\\"\"}\n",
          loadingLines + "progress 0.000 transcribing\nprogress 0.300 aligning\nprogress 0.500 transcribing\nprogress 0.800 aligning\n" },
        { "fail-align 0 first chunk\n", "{\"error\":\"alignment failed: first chunk\"}\n",
          loadingLines + "progress 0.000 transcribing\nprogress 0.300 aligning\n" },
    };
    for (const auto& c : cases)
        expectRun (runWorkerProgram (f.arguments (f.scenario (words + c.directive))), c.out, c.err, 1, c.directive.c_str());
}

/** A reader that merges both streams, as the editor does, sees the whole
    result line even when the models write to standard error as they are
    torn down after a long result. */
TEST (AsrWorkerProgram, TheResultLineIsWholeBeforeTheModelsAreDestroyed)
{
    Fixture f;
    f.audio = writeWav (f.folder + "/long.wav", silence (30.0));
    // Makes the worker write "library: freeing the model" as its models are torn down, which must
    // arrive as the last line.
    std::string body = "teardown library: freeing the model\n";
    std::string expected = "{\"words\":[";
    char line[160];
    // At over 40 bytes a word the result passes 100 KB, more than the 64 KiB a Linux pipe holds by
    // default. The last word ends at 29.00, inside the 30 s of audio.
    for (int i = 0; i < 2900; ++i)
    {
        const double start = 0.01 * i;
        std::snprintf (line, sizeof (line), "word %.2f %.2f word%d\n", start, start + 0.01, i);
        body += line;
        std::snprintf (line, sizeof (line), "%s{\"text\":\"word%d\",\"start\":%.3f,\"end\":%.3f}", i == 0 ? "" : ",", i,
                       static_cast<double> (static_cast<float> (start)), static_cast<double> (static_cast<float> (start + 0.01)));
        expected += line;
    }
    expected += "]}";
    const auto model = f.scenario (body);

    juce::StringArray command { WAVELOT_ASR_PROGRAM };
    for (const auto& argument : f.arguments (model))
        command.add (juce::String::fromUTF8 (argument.c_str()));

    std::vector<std::string> lines;
    platform::ChildProcessRunner runner;
    juce::String error;
    const bool ok = runner.run (
        command, [&] (const juce::String& text) { lines.push_back (text.toStdString()); }, [] { return true; }, error);
    EXPECT_TRUE (ok) << error;

    // Five progress lines for one chunk, the result, then the teardown line. ASSERT, because the
    // lines are indexed below.
    ASSERT_EQ (lines.size(), 7u);
    EXPECT_EQ (lines[0], "progress 0.000 loading");
    EXPECT_EQ (lines[4], "progress 1.000 done");
    EXPECT_EQ (lines[5], expected);
    EXPECT_EQ (lines[6], "library: freeing the model");
}
} // namespace
} // namespace asr::test

namespace asr::test
{
namespace
{
// Chunks decoded on several threads come out in recording order, with the
// progress lines of a run on one thread, and a failure is the first failing
// chunk's whatever the thread that met it.
TEST (AsrWorkerProgram, ChunksDecodedOnSeveralThreadsGiveTheOneThreadResult)
{
    Fixture f;
    f.audio = writeWav (f.folder + "/long.wav", silence (200.0));
    std::string words;
    // Words at 1, 8, 15 and so on up to 197 s put some in each of the nine chunks, so each prints
    // its aligning line, as progressLines (9) requires.
    for (int second = 1; second < 200; second += 7)
        words += "word " + std::to_string (second) + ".0 " + std::to_string (second) + ".4 w" + std::to_string (second) + "\n";
    // With four threads, later chunks may already be under way when one fails; nothing of them may
    // show in either stream.
    for (const std::string failure : { "", "fail-transcribe 4 busy\n", "fail-align 2 lost\n" })
    {
        const auto model = f.scenario (words + failure);
        const auto one = runWorkerProgram (f.arguments (model, { "--threads", "1" }));
        const auto four = runWorkerProgram (f.arguments (model, { "--threads", "4" }));
        EXPECT_EQ (four.standardOutput, one.standardOutput) << failure;
        EXPECT_EQ (four.standardError, one.standardError) << failure;
        EXPECT_EQ (four.exitCode, one.exitCode) << failure;
        EXPECT_EQ (one.exitCode, failure.empty() ? 0 : 1);
        if (failure.empty())
        {
            EXPECT_EQ (one.standardError, progressLines (9));
        }
    }
}
} // namespace
} // namespace asr::test
