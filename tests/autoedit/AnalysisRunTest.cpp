#include "autoedit/AnalysisRun.h"

#include "ListeningFixtures.h"
#include "ListeningSetup.h"
#include "support/CapturedLog.h"
#include "support/Programs.h"

#include <gtest/gtest.h>

namespace
{
using autoedit::test::ListeningSetup;
using autoedit::test::WorkerKind;
using wavelot::test::ScopedEnv;

// High enough to hold sound above the telephone band, which telling presenter from caller needs;
// the last test shows what happens at 11025 Hz.
constexpr double rate = 44100.0;

// The um is "heard" and not a "word", so it comes out only when a second listen has it too: five
// words with whisper-cli's answer below, four without. Two of the words start after 2.2 s, where
// the diarizer's speakers change in the first test.
const char* const scenarioWords = "word 0.50 0.90 Hello,\n"
                                  "heard 0.95 1.15 um\n"
                                  "word 1.30 1.70 there.\n"
                                  "word 2.50 2.90 How\n"
                                  "word 3.00 3.40 you?\n";

// Offsets are in milliseconds. A leading space starts a new word, so the lone comma joins um to
// make "um,"; the [_BEG_] marker is no word. That leaves three words.
const char* const whisperJson = R"({"transcription":[{"tokens":[
    {"text":"[_BEG_]","offsets":{"from":0,"to":0}},
    {"text":" Hello","offsets":{"from":500,"to":900}},
    {"text":" um","offsets":{"from":950,"to":1150}},
    {"text":",","offsets":{"from":1150,"to":1160}},
    {"text":" there","offsets":{"from":1300,"to":1700}}]}]})";

struct Report
{
    float fraction;
    juce::String stage;
};

/** One run over a layout, keeping its reports. */
struct ListeningRun
{
    bool ok = false;
    // A mark that runAnalysis overwrites only when it has something to say: success and cancelling
    // both leave it as it is.
    juce::String error { "untouched" };
    autoedit::Analysis analysis;
    std::vector<Report> reports;
    // Decides what each report is answered with; false asks the run to stop. Left unset, each
    // report is answered with true.
    std::function<bool (const Report&)> answer;

    double sampleRate = rate;

    // A negative length stands for the whole buffer's length. Reports are added to those already
    // there, so each run needs a ListeningRun of its own.
    ListeningRun& over (const juce::AudioBuffer<float>& buffer, juce::int64 start = 0, juce::int64 length = -1)
    {
        const auto layout = autoedit::test::layoutOf (buffer);
        ok = autoedit::runAnalysis (layout, buffer.getNumChannels(), sampleRate, start, length < 0 ? buffer.getNumSamples() : length,
                                    analysis, error, [this] (float f, const juce::String& s) {
                                        reports.push_back ({ f, s });
                                        return answer == nullptr || answer (reports.back());
                                    });
        return *this;
    }

    bool reported (const juce::String& stage) const
    {
        return std::any_of (reports.begin(), reports.end(), [&] (const Report& r) { return r.stage == stage; });
    }
};

/** Four seconds of studio noise: one kind of sound, so no phone turns. */
juce::AudioBuffer<float> studioCall (double seconds = 4.0)
{
    return autoedit::test::phoneNoise (rate, 2, { { seconds, true } });
}

/** Presenter 0-3 s, caller 3-6 s, presenter 6-8 s. */
juce::AudioBuffer<float> phoneCall()
{
    return autoedit::test::phoneNoise (rate, 2, { { 3.0, true }, { 3.0, false }, { 2.0, true } });
}

juce::File writeScratch (const juce::String& name, const juce::String& text)
{
    const auto file = wavelot::test::makeScratchSubfolder ("text").getChildFile (name);
    file.replaceWithText (text);
    return file;
}

// Gives the first match or null. The pointer goes into analysis.words and holds only while that
// list is left alone.
const autoedit::Word* findWord (const autoedit::Analysis& analysis, const juce::String& norm)
{
    for (const auto& word : analysis.words)
        if (word.norm == norm)
            return &word;
    return nullptr;
}

TEST (AnalysisRun, EveryStageWithTheScenarioWorkerAndTheStandIns)
{
    ListeningSetup setup (WorkerKind::real, true, true);
    setup.useScenario (scenarioWords);
    ScopedEnv json ("WAVELOT_STANDIN_WHISPER_JSON", writeScratch ("whisper.json", whisperJson).getFullPathName());
    // The numbers are the other way round on purpose of the check: speaker_01 talks first and has
    // to come out as the presenter, so the order of speaking counts and not the number. At 2.2 of
    // 4.0 s, 55 %, neither speaker counts as the only voice.
    ScopedEnv segments ("WAVELOT_STANDIN_DIARIZER_OUTPUT",
                        writeScratch ("segments.txt", "0.000 -- 2.200 speaker_01\n2.200 -- 4.000 speaker_00\n").getFullPathName());

    ListeningRun run;
    run.over (studioCall());
    ASSERT_TRUE (run.ok) << run.error;
    EXPECT_EQ (run.error, "untouched");
    const auto& a = run.analysis;

    // The second listen's words, and the filler it heard put back by the worker.
    ASSERT_EQ (a.secondListen.size(), 3u);
    EXPECT_EQ (a.secondListen[1].text, "um,");
    const auto* um = findWord (a, "um");
    ASSERT_NE (um, nullptr);
    EXPECT_TRUE (um->added);
    EXPECT_NEAR (um->start, 0.95, 0.01);

    juce::StringArray norms;
    // norm is the word in lower case without its punctuation: "Hello," becomes hello and "you?"
    // becomes you.
    for (const auto& word : a.words)
        norms.add (word.norm);
    EXPECT_EQ (norms.joinIntoString (" "), "hello um there how you");

    // No phone turns; the diarizer's first speaker talks during the first word.
    EXPECT_TRUE (a.turns.empty());
    EXPECT_TRUE (a.speakersKnown);
    EXPECT_EQ (a.speakersMethod, "diarization");
    // Words starting at 0.50, 0.95 and 1.30 are the presenter's, those at 2.50 and 3.00 are not.
    for (const auto& word : a.words)
        EXPECT_EQ (word.presenter, word.start < 2.2) << word.text;
    EXPECT_EQ (a.singleVoice, 0);
    EXPECT_EQ (a.device, "CPU");
    EXPECT_TRUE (a.skippedStages.isEmpty());

    // The record describes the range, and every measurement is there.
    EXPECT_EQ (a.length, (juce::int64) (4.0 * rate));
    EXPECT_EQ (a.channels, 2);
    EXPECT_NE (a.audio, nullptr);
    // One level for each hundredth of a second, so 4 s give 400.
    EXPECT_EQ (a.level.size(), 400u);
    for (const auto& word : a.words)
        EXPECT_GT (word.tiltDb, -10.0f) << word.text; // white noise: about as much above 4.5 kHz as below
    EXPECT_GT (a.elapsedSeconds, 0.0);

    // Stages in order, never going back, ending with "Done".
    const juce::StringArray stages { "Preparing the audio", "Telling the presenter from the caller", "Listening for ums and ahs",
                                     "Loading the speech models", "Listening to the call", "Timing the words",
                                     "Telling the speakers apart", "Done" };
    // This only checks that each stage was reported. The order is judged by the fractions below,
    // which may repeat but not fall.
    for (const auto& stage : stages)
        EXPECT_TRUE (run.reported (stage)) << stage;
    for (size_t i = 1; i < run.reports.size(); ++i)
        EXPECT_GE (run.reports[i].fraction, run.reports[i - 1].fraction) << run.reports[i].stage;
    EXPECT_EQ (run.reports.back().stage, "Done");
    EXPECT_FLOAT_EQ (run.reports.back().fraction, 1.0f);

    // The optional helpers are recorded in the order they ran. The real worker does not appear
    // here.
    EXPECT_EQ (setup.helpersThatRan().joinIntoString (" "), "whisper-cli sherpa-onnx-offline-speaker-diarization");
    const auto diarizer = setup.argumentsOf ("sherpa-onnx-offline-speaker-diarization");
    // ASSERT, because single arguments are picked out by position below.
    ASSERT_EQ (diarizer.size(), 7);
    EXPECT_EQ (diarizer[2], "--segmentation.pyannote-model=" + setup.models.getChildFile ("pyannote-segmentation-3.0.onnx").getFullPathName());
    // The thread count follows the machine but stays within 1 to 16, so the expected text is
    // worked out here and not written down.
    EXPECT_EQ (diarizer[4], "--segmentation.num-threads=" + juce::String (juce::jlimit (1, 16, juce::SystemStats::getNumCpus())));
    EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());
}

TEST (AnalysisRun, PhoneTurnsGoToTheWorkerAndTheDiarizerIsNotAsked)
{
    ListeningSetup setup (WorkerKind::real, true, true);
    // One word in each turn of phoneCall(): 1.00 in 0-3 s, 4.00 in 3-6 s and 7.00 in 6-8 s.
    setup.useScenario ("word 1.00 1.40 Hello.\nword 4.00 4.40 Hi\nword 7.00 7.40 Bye\n");
    // An answer without a transcription gives an empty second listen. That is neither a failure
    // nor a skipped stage, as the checks below show.
    ScopedEnv json ("WAVELOT_STANDIN_WHISPER_JSON", writeScratch ("whisper.json", "{}").getFullPathName());

    ListeningRun run;
    run.over (phoneCall());
    ASSERT_TRUE (run.ok) << run.error;
    const auto& a = run.analysis;
    ASSERT_EQ (a.turns.size(), 3u);
    // The edges are found in the sound itself, so they are allowed to be 0.1 s off.
    EXPECT_NEAR (a.turns[1].start, 3.0, 0.1);
    EXPECT_NEAR (a.turns[1].end, 6.0, 0.1);
    EXPECT_TRUE (a.speakersKnown);
    EXPECT_EQ (a.speakersMethod, "bandwidth");
    ASSERT_EQ (a.words.size(), 3u);
    EXPECT_TRUE (a.words[0].presenter);
    EXPECT_FALSE (a.words[1].presenter);
    EXPECT_TRUE (a.words[2].presenter);
    // The caller's noise is limited to the telephone band, so its high band lies far below the
    // presenter's.
    EXPECT_LT (a.words[1].tiltDb, a.words[0].tiltDb - 15.0f);
    EXPECT_TRUE (a.secondListen.empty());
    EXPECT_FALSE (run.reported ("Telling the speakers apart"));
    // The diarizer is installed in this setup, yet the turns found in the sound make it
    // unnecessary and it is not started.
    EXPECT_EQ (setup.helpersThatRan().joinIntoString (" "), "whisper-cli");
    EXPECT_TRUE (a.skippedStages.isEmpty());
    EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());
}

TEST (AnalysisRun, MissingOptionalHelpersLeaveTheirStagesOutAndSaySo)
{
    ListeningSetup setup (WorkerKind::real, false, false);
    setup.useScenario (scenarioWords);
    wavelot::test::CapturedLog log;

    ListeningRun run;
    run.over (studioCall());
    ASSERT_TRUE (run.ok) << run.error;
    const auto& a = run.analysis;
    EXPECT_TRUE (a.secondListen.empty());
    EXPECT_EQ (findWord (a, "um"), nullptr); // nothing put back
    EXPECT_EQ (a.words.size(), 4u);
    // With no turns and no diarizer the call is taken as a single voice, though the speakers stay
    // unknown. A diarizer that is there but fails gives 0 instead, as the tests further down show.
    EXPECT_EQ (a.singleVoice, 1);
    EXPECT_FALSE (a.speakersKnown);
    EXPECT_TRUE (a.speakersMethod.isEmpty());
    // The record joins the two sentences with a space; the log has each on a line of its own.
    EXPECT_EQ (a.skippedStages,
               "The speech recogniser listened for held ums and ers itself: whisper-cli isn't installed. "
               "Speaker separation was left out: sherpa-onnx-offline-speaker-diarization isn't installed.");
    // The whole log is compared, so a new log line anywhere in a run like this one has to be added
    // here.
    EXPECT_EQ (log.lines.joinIntoString ("\n"),
               "Auto Edit: the telephone band told no presenter from caller: the high band over the speech band split at "
               "-50.0 and -50.0 dB with 0 % of the speech wide band (one sound only)\n"
               "Auto Edit: The speech recogniser listened for held ums and ers itself: whisper-cli isn't installed.\n"
               "Auto Edit: Speaker separation was left out: sherpa-onnx-offline-speaker-diarization isn't installed.");
    EXPECT_TRUE (setup.helpersThatRan().isEmpty());
    EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());

    // With phone turns, a missing diarizer is not needed and not mentioned.
    ListeningRun phone;
    phone.over (phoneCall());
    ASSERT_TRUE (phone.ok) << phone.error;
    EXPECT_EQ (phone.analysis.singleVoice, 0);
    EXPECT_EQ (phone.analysis.skippedStages, "The speech recogniser listened for held ums and ers itself: whisper-cli isn't installed.");
}

TEST (AnalysisRun, AStageWhoseModelsAreMissingIsLeftOutAndSaysWhy)
{
    const juce::String whisperMissing = "The speech recogniser listened for held ums and ers itself: whisper-cli isn't installed.";
    const juce::String whisperModel = "The speech recogniser listened for held ums and ers itself: whisper-cli is installed but its model isn't downloaded.";
    const juce::String diarizerMissing = "Speaker separation was left out: sherpa-onnx-offline-speaker-diarization isn't installed.";
    const juce::String diarizerModels = "Speaker separation was left out: sherpa-onnx-offline-speaker-diarization is installed but its models aren't downloaded.";
    struct Case
    {
        const char* name;
        bool whisper, diarizer;
        const char* shortModel; // the model file cut one byte short, or deleted when it starts with "-"
        juce::String skipped;
        const char* ran;
    };
    // The first three install one helper and spoil its model, so the other helper is named as not
    // installed. The last installs both and spoils only whisper-cli's model: the diarizer must
    // still run and is not mentioned.
    const Case cases[] = {
        { "whisper-cli without its model", true, false, "-ggml-base.en.bin", whisperModel + " " + diarizerMissing, "" },
        { "the diarizer with one model short", false, true, "3dspeaker-campplus-en.onnx", whisperMissing + " " + diarizerModels, "" },
        { "the diarizer without its segmentation model", false, true, "-pyannote-segmentation-3.0.onnx", whisperMissing + " " + diarizerModels, "" },
        { "both, whisper-cli's model short", true, true, "ggml-base.en.bin", whisperModel, "sherpa-onnx-offline-speaker-diarization" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ListeningSetup setup (WorkerKind::real, c.whisper, c.diarizer);
        setup.useScenario (scenarioWords);
        const juce::String shortModel (c.shortModel);
        // The mark in front only says what to do with the file, so it is taken off to get the
        // name.
        const auto model = setup.models.getChildFile (shortModel.trimCharactersAtStart ("-"));
        if (shortModel.startsWith ("-"))
            ASSERT_TRUE (model.deleteFile());
        else
            std::filesystem::resize_file (model.getFullPathName().toStdString(), (std::uintmax_t) model.getSize() - 1);
        wavelot::test::CapturedLog log;

        ListeningRun run;
        run.over (studioCall());
        ASSERT_TRUE (run.ok) << run.error;
        EXPECT_EQ (run.analysis.skippedStages, c.skipped);
        // Four words and not five: without a second listen the um is not put back.
        EXPECT_EQ (run.analysis.words.size(), 4u);
        // A helper whose model is missing or short must not be started at all.
        EXPECT_EQ (setup.helpersThatRan().joinIntoString (" "), c.ran);
        EXPECT_TRUE (log.lines.contains ("Auto Edit: " + (c.whisper ? whisperModel : whisperMissing)))
            << log.lines.joinIntoString ("\n");
        EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());
    }
}

// Two ways for whisper-cli to go wrong. It is started each time, but the run goes on as if it had
// heard nothing: no error, and no um among the words.
TEST (AnalysisRun, AFailedSecondListenIsNoFailure)
{
    for (const char* mode : { "fail", "broken" })
    {
        ListeningSetup setup (WorkerKind::real, true, false);
        setup.useScenario (scenarioWords);
        ScopedEnv whisper ("WAVELOT_STANDIN_WHISPER", mode);
        ListeningRun run;
        run.over (studioCall());
        ASSERT_TRUE (run.ok) << mode << ": " << run.error;
        EXPECT_TRUE (run.analysis.secondListen.empty()) << mode;
        EXPECT_EQ (run.analysis.words.size(), 4u) << mode;
        EXPECT_EQ (setup.helpersThatRan().joinIntoString (" "), "whisper-cli");
        EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());
    }
}

TEST (AnalysisRun, TheDiarizersAnswers)
{
    struct Case
    {
        const char* name;
        const char* output;
        const char* exitCode;
        bool known;
        int singleVoice;
        const char* logStart; // empty: nothing logged
    };
    // 3.6 of 4.0 s is 90 %, which already counts as one voice, the same as a single speaker. In
    // the failure case the segments are good but the exit code is 1, and the exit code wins. A
    // failure or an answer without segments leaves singleVoice at 0, as nothing was learnt.
    const Case cases[] = {
        { "two speakers", "0.0 -- 2.2 speaker_00\n2.2 -- 4.0 speaker_01\n", "0", true, 0, "" },
        { "one at 90 %", "0.0 -- 3.6 speaker_00\n3.6 -- 4.0 speaker_01\n", "0", false, 1, "" },
        { "one speaker", "0.0 -- 4.0 speaker_03\n", "0", false, 1, "" },
        { "a failure", "0.0 -- 2.2 speaker_00\n2.2 -- 4.0 speaker_01\nSegmentation fault\n", "1", false, 0,
          "Auto Edit: speaker separation gave nothing (exit 1): 0.0 -- 2.2" },
        { "no segments", "Started\n", "0", false, 0, "Auto Edit: speaker separation gave nothing (exit 0): Started\n" },
    };
    for (const auto& c : cases)
    {
        ListeningSetup setup (WorkerKind::real, false, true);
        setup.useScenario (scenarioWords);
        ScopedEnv output ("WAVELOT_STANDIN_DIARIZER_OUTPUT", writeScratch ("segments.txt", c.output).getFullPathName());
        ScopedEnv exit ("WAVELOT_STANDIN_DIARIZER_EXIT", c.exitCode);
        wavelot::test::CapturedLog log;
        ListeningRun run;
        run.over (studioCall());
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (run.ok) << run.error;
        EXPECT_EQ (run.analysis.speakersKnown, c.known);
        EXPECT_EQ (run.analysis.singleVoice, c.singleVoice);
        if (! c.known)
        {
            // While the speakers are unknown no word may be marked as the presenter's.
            for (const auto& word : run.analysis.words)
                EXPECT_FALSE (word.presenter);
        }
        // A diarizer that ran and failed is no skipped stage: it shows in the log only.
        EXPECT_EQ (run.analysis.skippedStages, "The speech recogniser listened for held ums and ers itself: whisper-cli isn't installed.");
        // Takes what was logged after the line about whisper-cli. When that line is the last it
        // has no newline after it, so nothing is found and the result is empty, which is what the
        // cases without a log text expect.
        const auto logged = log.lines.joinIntoString ("\n").fromFirstOccurrenceOf ("installed.\n", false, false);
        if (juce::String (c.logStart).isEmpty())
            EXPECT_TRUE (logged.isEmpty()) << logged;
        else
            EXPECT_TRUE (logged.startsWith (c.logStart)) << logged;
    }
}

TEST (AnalysisRun, ADiarizerThatCannotStartLeavesTheSpeakersUnknown)
{
    ListeningSetup setup (WorkerKind::real, false, false);
    setup.useScenario (scenarioWords);
    const auto diarizer = setup.helpers.getChildFile ("sherpa-onnx-offline-speaker-diarization");
    // The file exists and may be executed, so it passes for an installed helper, but its
    // interpreter does not exist and starting it fails. That shows as exit code -1 and is treated
    // like a failed answer, not like a missing helper.
    diarizer.replaceWithText ("#!/nonexistent/interpreter\n");
    diarizer.setExecutePermission (true);
    wavelot::test::CapturedLog log;

    ListeningRun run;
    run.over (studioCall());
    ASSERT_TRUE (run.ok) << run.error;
    EXPECT_FALSE (run.analysis.speakersKnown);
    EXPECT_EQ (run.analysis.singleVoice, 0);
    EXPECT_TRUE (log.lines.contains ("Auto Edit: speaker separation gave nothing (exit -1): could not start "
                                     + diarizer.getFullPathName()))
        << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());
}

TEST (AnalysisRun, ChecksBeforeAnythingRuns)
{
    ListeningSetup setup (WorkerKind::real, true, true);
    setup.useScenario (scenarioWords);
    const auto buffer = studioCall (1.5);

    ListeningRun exactlyOne;
    // Exactly one second, 44100 samples from sample 100, is the shortest range accepted; one
    // sample fewer is refused below.
    exactlyOne.over (buffer, 100, (juce::int64) rate);
    EXPECT_TRUE (exactlyOne.ok) << exactlyOne.error;
    EXPECT_EQ (exactlyOne.analysis.start, 100);
    EXPECT_EQ (exactlyOne.analysis.level.size(), 100u);

    ListeningRun shorter;
    shorter.over (buffer, 0, (juce::int64) rate - 1);
    EXPECT_FALSE (shorter.ok);
    EXPECT_EQ (shorter.error, "There is less than a second of audio to look at.");
    // No report at all: the range is refused before the first stage begins.
    EXPECT_TRUE (shorter.reports.empty());

    // A model of a present helper one byte short is no reason to refuse:
    // only that helper's stage is left out.
    const auto whisperModel = setup.models.getChildFile ("ggml-base.en.bin");
    std::filesystem::resize_file (whisperModel.getFullPathName().toStdString(), 147964210);
    ListeningRun noModels;
    noModels.over (buffer);
    EXPECT_TRUE (noModels.ok) << noModels.error;
    EXPECT_EQ (noModels.error, "untouched");

    // Unlike the optional helpers' models, the recogniser's model is needed, so its absence fails
    // the run.
    autoedit::setRecogniserModelFolderForTests (setup.models.getChildFile ("nowhere"));
    ListeningRun noRecogniser;
    noRecogniser.over (buffer);
    EXPECT_EQ (noRecogniser.error, "The speech recogniser's model isn't installed (Debian package pocketsphinx-en-us).");

    // The model folder is still missing at this point, so the message also shows that the worker
    // is looked for before its model.
    setup.helpers.getChildFile ("wavelot-asr").deleteFile();
    ListeningRun noWorker;
    noWorker.over (buffer);
    EXPECT_EQ (noWorker.error, "Auto Edit is missing parts of itself (wavelot-asr). Reinstall Wavelot.");
    EXPECT_FALSE (noWorker.ok);
    EXPECT_EQ (noWorker.analysis.length, buffer.getNumSamples()); // the record still names the range
    EXPECT_TRUE (noWorker.analysis.words.empty());
    EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());
}

TEST (AnalysisRun, AWorkerThatGoesWrongFailsTheRun)
{
    struct Case
    {
        const char* mode;
        const char* errorStart;
        const char* errorEnd;
    };
    // A worker that sends an error of its own has it passed on as it is. The other three get the
    // "Speech recognition failed: " prefix, the end of the worker's output and, where there is
    // one, how it ended. An empty errorEnd matches any text.
    const Case cases[] = {
        { "error", "could not load the speech model: it is broken", "" },
        { "nojson", "Speech recognition failed: ", "lost its way\n  the last words" },
        { "abort", "Speech recognition failed: progress 0.000 loading", "(SIGABRT)" },
        { "hang-closed", "Speech recognition failed: progress 0.000 loading", "after closing its output and was stopped" },
    };
    for (const auto& c : cases)
    {
        ListeningSetup setup (WorkerKind::standIn, true, true);
        setup.useScenario (scenarioWords);
        ScopedEnv mode ("WAVELOT_STANDIN_WORKER", c.mode);
        ListeningRun run;
        run.over (studioCall());
        SCOPED_TRACE (c.mode);
        EXPECT_FALSE (run.ok);
        EXPECT_TRUE (run.error.startsWith (c.errorStart)) << run.error;
        EXPECT_TRUE (run.error.endsWith (c.errorEnd)) << run.error;
        // The worker's output is cut out of a longer text, so no white space may be left at either
        // end of the message.
        EXPECT_EQ (run.error, run.error.trim());
        // The run stops at the worker: the diarizer's stage is not reached, though that helper is
        // installed.
        EXPECT_FALSE (run.reported ("Telling the speakers apart"));
        EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());
    }

    // The message keeps the last 300 characters of what the worker wrote.
    ListeningSetup setup (WorkerKind::standIn, false, false);
    setup.useScenario (scenarioWords);
    ScopedEnv mode ("WAVELOT_STANDIN_WORKER", "nojson");
    ListeningRun run;
    run.over (studioCall());
    // The limit is for the worker's text alone, so the prefix is added to it. The lower bound
    // below makes sure that a good part of that text is really kept.
    EXPECT_LE (run.error.length(), juce::String ("Speech recognition failed: ").length() + 300);
    EXPECT_GT (run.error.length(), 200);
}

TEST (AnalysisRun, CancellingStopsTheWorkerAndLeavesNothing)
{
    ListeningSetup setup (WorkerKind::standIn, true, true);
    setup.useScenario (scenarioWords);
    ScopedEnv mode ("WAVELOT_STANDIN_WORKER", "hang");
    const auto pidFile = setup.record.getSiblingFile ("worker.pid");
    ScopedEnv pid ("WAVELOT_STANDIN_PIDFILE", pidFile.getFullPathName());

    // A false answer to the worker's first report.
    ListeningRun run;
    // Agrees to the earlier stages, so the run gets as far as starting the worker before it is
    // told to stop.
    run.answer = [] (const Report& r) { return r.stage != "Loading the speech models"; };
    run.over (studioCall());
    EXPECT_FALSE (run.ok);
    // Cancelling is told apart from failing by this: ok is false, but no error is set.
    EXPECT_EQ (run.error, "untouched");
    // After a false answer nothing more may be reported.
    EXPECT_EQ (run.reports.back().stage, "Loading the speech models");
    EXPECT_TRUE (wavelot::test::waitUntilProcessEnded (pidFile.loadFileAsString().getIntValue()));
    EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());
}

TEST (AnalysisRun, AStopRequestToTheThreadStopsTheRun)
{
    ListeningSetup setup (WorkerKind::standIn, true, true);
    setup.useScenario (scenarioWords);
    ScopedEnv mode ("WAVELOT_STANDIN_WORKER", "hang");
    const auto pidFile = setup.record.getSiblingFile ("worker.pid");
    ScopedEnv pid ("WAVELOT_STANDIN_PIDFILE", pidFile.getFullPathName());

    // The analysis is given no link to this thread, so it has to ask the thread it runs on whether
    // it should stop. The result belongs to the job and is read only once the thread has ended.
    struct Job : juce::Thread
    {
        Job() : juce::Thread ("listening run") {}
        void run() override { result.over (studioCall()); }
        ListeningRun result;
    } job;
    job.startThread();
    // Waits up to 500 times 20 ms, ten seconds, for the worker to be running; a request made
    // sooner would stop the run before there was a worker to end.
    for (int i = 0; i < 500 && ! pidFile.existsAsFile(); ++i)
        juce::Thread::sleep (20);
    ASSERT_TRUE (pidFile.existsAsFile());
    juce::Thread::sleep (100);
    job.signalThreadShouldExit();
    ASSERT_TRUE (job.waitForThreadToExit (10000));

    EXPECT_FALSE (job.result.ok);
    EXPECT_EQ (job.result.error, "untouched");
    EXPECT_TRUE (wavelot::test::waitUntilProcessEnded (pidFile.loadFileAsString().getIntValue()));
    EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());
}

TEST (AnalysisRun, AnEmptyWordListIsASuccess)
{
    ListeningSetup setup (WorkerKind::real, false, false);
    setup.useScenario ("");
    ListeningRun run;
    run.over (studioCall());
    ASSERT_TRUE (run.ok) << run.error;
    EXPECT_TRUE (run.analysis.words.empty());
    // With no words there is no speech to measure, so the speech level is a fixed -20 dB. The
    // quiet level is 6 dB above the room's but at least -40: a room at -60 gives -40, one at -30
    // gives -24.
    EXPECT_FLOAT_EQ (run.analysis.speechDb, -20.0f);
    EXPECT_FLOAT_EQ (run.analysis.quietDb, std::max (-40.0f, run.analysis.roomDb + 6.0f));
}
} // namespace

namespace
{
TEST (AnalysisRun, BelowSixteenKilohertzNoTurnsAndNoTiltsButWords)
{
    ListeningSetup setup (WorkerKind::real, false, false);
    setup.useScenario (scenarioWords);
    ListeningRun run;
    // Has to match the rate the noise below is made at, as the buffer does not carry one.
    run.sampleRate = 11025.0;
    // Wide band then telephone band: told apart at 44.1 kHz, never at 11.025 kHz.
    run.over (autoedit::test::phoneNoise (11025.0, 1, { { 3.0, true }, { 3.0, false } }));
    ASSERT_TRUE (run.ok) << run.error;
    EXPECT_TRUE (run.analysis.turns.empty());
    EXPECT_EQ (run.analysis.channels, 1);
    // The levels go by time and not by samples: 6 s give 600 here too.
    EXPECT_EQ (run.analysis.level.size(), 600u);
    ASSERT_EQ (run.analysis.words.size(), 4u);
    for (const auto& word : run.analysis.words)
        EXPECT_EQ (word.tiltDb, -100.0f) << word.text;
}
} // namespace
