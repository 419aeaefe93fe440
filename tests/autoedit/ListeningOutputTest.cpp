/*
 * Pins down how the text exchanged with three helper programs (whisper, a worker and a diarizer)
 * is built and read, using literal strings so that no helper has to run. The tests follow the
 * data: argument lists first, then progress lines, then the JSON and text output turned into words
 * and speaker segments, and last the passes that edit those words. Recorder stands in for the
 * progress callback, and makeWord supplies the words for the editing passes. The tests share no
 * state, so they can run in any order.
 */
#include "autoedit/ListeningOutput.h"

#include <gtest/gtest.h>

namespace
{
using autoedit::Word;

struct Report
{
    // A position in the whole analysis, not in one helper's work: in the cases below whisper
    // covers 0.04 to 0.24, the worker 0.25 to 0.85, and the diarizer sits at 0.9.
    float fraction;
    juce::String stage;
};

/** A progress callback that keeps every report and answers `answer`. */
struct Recorder
{
    std::vector<Report> reports;
    bool answer = true;
    // The callback captures this, so the recorder must outlive it and must not be moved while it
    // is in use. The answer is read at each call, so it may be changed after the callback is made.
    autoedit::AnalysisProgress callback()
    {
        return [this] (float f, const juce::String& s) {
            reports.push_back ({ f, s });
            return answer;
        };
    }
};

// The normalised form is derived from the text with the same function the readers' results are
// compared against, so the two can't drift apart. Fields not set here keep the defaults of Word.
Word makeWord (double start, double end, const juce::String& text, bool presenter = false, bool untimed = false)
{
    Word word;
    word.start = start;
    word.end = end;
    word.text = text;
    word.norm = autoedit::normaliseWord (text);
    word.presenter = presenter;
    word.untimed = untimed;
    return word;
}

TEST (ListeningOutput, HelperArgumentListsAreExact)
{
    const auto whisper = autoedit::whisperArguments ("/h/whisper/whisper-cli", "/m/ggml-base.en.bin", "/w/call16.wav", 8, "/w/whisper");
    EXPECT_EQ (whisper.joinIntoString ("|"),
               "/h/whisper/whisper-cli|-m|/m/ggml-base.en.bin|-f|/w/call16.wav|-l|en|-t|8|-ojf|-of|/w/whisper|-np|-pp|-bs|1|-bo|1"
               "|--prompt|Umm, uh, so, like, er, I mean, hmm, uh, yeah.");
    // The joined string can't tell one argument containing the separator from two arguments, so
    // the count is checked as well. The prompt, spaces and all, is one of the 20.
    EXPECT_EQ (whisper.size(), 20);

    // The one thread count has to reach both models, so 3 appears twice, and the audio file comes
    // last.
    const auto diarizer = autoedit::diarizationArguments ("/h/d", "/m/seg.onnx", "/m/emb.onnx", 3, "/w/call16.wav");
    EXPECT_EQ (diarizer.joinIntoString ("|"),
               "/h/d|--clustering.cluster-threshold=0.90|--segmentation.pyannote-model=/m/seg.onnx|--embedding.model=/m/emb.onnx"
               "|--segmentation.num-threads=3|--embedding.num-threads=3|/w/call16.wav");
}

TEST (ListeningOutput, ProgressLinesOfTheThreeHelpers)
{
    struct Case
    {
        const char* helper;
        const char* line;
        bool reports;
        float fraction;
        const char* stage;
    };
    // Whisper's percentage is scaled to 0.04 + 0.2 p, so 45% gives 0.13, and a missing number
    // counts as 0. The worker's fraction is scaled to 0.25 + 0.6 p, so 0.5 gives 0.55 and 1 gives
    // 0.85; without a stage word it falls back to "Listening to the call". A worker line must
    // begin with "progress", so a leading space makes it no report. The diarizer's lines carry no
    // usable fraction, so even an empty one reports 0.9.
    const Case cases[] = {
        { "whisper", "whisper_print_progress_callback: progress =  45%", true, 0.04f + 0.2f * 0.45f, "Listening for ums and ahs" },
        { "whisper", "progress = 100", true, 0.24f, "Listening for ums and ahs" },
        { "whisper", "progress =", true, 0.04f, "Listening for ums and ahs" },
        { "whisper", "whisper_init_from_file: loading model", false, 0, "" },
        { "worker", "progress 0.000 loading", true, 0.25f, "Loading the speech models" },
        { "worker", "progress 0.500 transcribing", true, 0.25f + 0.6f * 0.5f, "Listening to the call" },
        { "worker", "progress 0.75 aligning", true, 0.25f + 0.6f * 0.75f, "Timing the words" },
        { "worker", "progress 1", true, 0.85f, "Listening to the call" },
        { "worker", "using CPU", false, 0, "" },
        { "worker", " progress 0.5 loading", false, 0, "" },
        { "diarizer", "anything at all", true, 0.9f, "Telling the speakers apart" },
        { "diarizer", "", true, 0.9f, "Telling the speakers apart" },
    };
    for (const auto& c : cases)
    {
        // Both answers are tried because the parser must hand the callback's answer back to its
        // caller, while a line that reports nothing must return true whatever the recorder would
        // have said.
        for (const bool answer : { true, false })
        {
            Recorder recorder;
            recorder.answer = answer;
            // A new reader for each run, so that the check of resultLine at the end shows that
            // this line was not taken for a result.
            autoedit::WorkerLineReader worker;
            const juce::String helper (c.helper);
            const bool result = helper == "whisper" ? autoedit::parseWhisperProgress (c.line, recorder.callback())
                              : helper == "worker"  ? worker (c.line, recorder.callback())
                                                    : autoedit::parseDiarizerProgress (c.line, recorder.callback());
            SCOPED_TRACE (c.line);
            // This has to be an ASSERT, since the checks below index the first report.
            ASSERT_EQ (recorder.reports.size(), c.reports ? 1u : 0u);
            EXPECT_EQ (result, c.reports ? answer : true);
            if (c.reports)
            {
                EXPECT_FLOAT_EQ (recorder.reports[0].fraction, c.fraction);
                EXPECT_EQ (recorder.reports[0].stage, c.stage);
            }
            EXPECT_TRUE (worker.resultLine.isEmpty());
        }
    }
}

TEST (ListeningOutput, TheWorkersLastJsonLineIsKept)
{
    autoedit::WorkerLineReader reader;
    // None of these lines is a progress line, so an empty callback is enough.
    EXPECT_TRUE (reader ("{\"words\":[]}", {}));
    EXPECT_TRUE (reader ("not json", {}));
    EXPECT_TRUE (reader ("{\"error\":\"x\"}", {}));
    // The plain text in between left the first JSON line alone; the second JSON line then replaced
    // it. An error object is kept just as a word list is.
    EXPECT_EQ (reader.resultLine, "{\"error\":\"x\"}");
}

TEST (ListeningOutput, ComputeDeviceFromTheWorkersMarkers)
{
    // Naming a graphics backend is not enough: the failed CUDA start still gives CPU, and "using
    // CPU" wins over a later mention of Vulkan. Output without a known marker, including none at
    // all, also gives CPU.
    const std::pair<const char*, const char*> cases[] = {
        { "progress 0.000 loading\nusing CPU\n", "CPU" },
        { "using GPU: Vulkan 0 (AMD Radeon)", "GPU (Vulkan)" },
        { "ggml_vulkan: Found 1 Vulkan devices", "GPU (Vulkan)" },
        { "ggml_cuda_init: found 1 CUDA devices", "GPU (CUDA)" },
        { "ggml_cuda_init: failed\nno CUDA devices", "CPU" },
        { "ggml_metal_init: allocating", "GPU (Metal)" },
        { "MTL device", "GPU (Metal)" },
        { "using CPU\nusing Vulkan", "CPU" },
        { "", "CPU" },
        { "Using cpu", "CPU" },
    };
    for (const auto& [output, device] : cases)
        EXPECT_EQ (autoedit::detectComputeDevice (output), device) << output;
}

TEST (ListeningOutput, WhisperJsonBecomesSecondListenWordsAndLines)
{
    // Offsets are in milliseconds. A token with a leading space opens a word and one without
    // continues it, so " wel" and "come" make "welcome" from 4.0 to 4.4, and the comma extends
    // "Um" to 3.21. The bracketed marker and the end-of-text token are left out.
    const auto json = R"({"transcription":[
        {"tokens":[{"text":"[_BEG_]","offsets":{"from":0,"to":0}},
                   {"text":" Um","offsets":{"from":3070,"to":3200}},
                   {"text":",","offsets":{"from":3200,"to":3210}},
                   {"text":" so","offsets":{"from":3300,"to":3300}},
                   {"text":" wel","offsets":{"from":4000,"to":4100}},
                   {"text":"come","offsets":{"from":4100,"to":4400}}]},
        {"tokens":[{"text":"<|endoftext|>","offsets":{"from":0,"to":0}},
                   {"text":" --","offsets":{"from":5000,"to":5100}},
                   {"text":" uh huh","offsets":{"from":6000,"to":6500}}]}]})";
    std::vector<Word> words;
    juce::StringArray lines;
    autoedit::readSecondListen (json, words, lines);

    // The lines keep more than the words do: "--" gets a line but no word. Spaces inside a token
    // are dropped here, giving "uhhuh", while the word's own text stays "uh huh".
    EXPECT_EQ (lines.joinIntoString ("|"), "3.07 Um,|3.30 so|4.00 welcome|5.00 --|6.00 uhhuh");
    ASSERT_EQ (words.size(), 4u); // "--" has no normalised form
    EXPECT_EQ (words[0].text, "Um,");
    EXPECT_EQ (words[0].norm, "um");
    EXPECT_DOUBLE_EQ (words[0].start, 3.07);
    EXPECT_DOUBLE_EQ (words[0].end, 3.21);
    // The token starts and ends at 3300 ms, so the minimum length moves its end from 3.30 to 3.35.
    EXPECT_DOUBLE_EQ (words[1].end, 3.35); // at least 0.05 s long
    EXPECT_EQ (words[2].text, "welcome");
    EXPECT_DOUBLE_EQ (words[2].end, 4.4);
    EXPECT_EQ (words[3].text, "uh huh");
    EXPECT_FALSE (words[0].presenter || words[0].added || words[0].untimed);
    // The value a word holds as long as no tilt has been measured for it.
    EXPECT_EQ (words[0].tiltDb, -100.0f);
    EXPECT_EQ (autoedit::linesText (lines), "3.07 Um,\r\n3.30 so\r\n4.00 welcome\r\n5.00 --\r\n6.00 uhhuh\r\n");

    // Empty text, JSON cut off midway, an array at the root and a number in place of the list must
    // each leave both outputs empty.
    for (const char* broken : { "", "{\"transcription\": [ {\"tokens\": [ {\"text\": \" Um\"", "[]", "{\"transcription\":3}" })
    {
        std::vector<Word> none;
        juce::StringArray noLines;
        autoedit::readSecondListen (broken, none, noLines);
        EXPECT_TRUE (none.empty() && noLines.isEmpty()) << broken;
    }
}

TEST (ListeningOutput, TurnLinesHaveThreeDecimalsAndTheSpeaker)
{
    const std::vector<autoedit::Turn> turns { { 12.34, 15.6, true }, { 15.6, 20.0006, false } };
    // Times are rounded, not cut off: 20.0006 becomes 20.001. P marks the presenter's turn and C
    // the other.
    EXPECT_EQ (autoedit::linesText (autoedit::turnLines (turns)), "12.340 15.600 P\r\n15.600 20.001 C\r\n");
    EXPECT_EQ (autoedit::linesText (autoedit::turnLines ({})), "");
}

TEST (ListeningOutput, WorkerWordsAreReadSortedAndClampedIntoTheRange)
{
    const auto result = juce::JSON::parse (R"({"words":[
        {"text":"later","start":2.0,"end":2.5,"who":"P"},
        {"text":"first","start":1.0,"end":1.0,"added":true,"untimed":true,"who":"C"},
        {"text":"...","start":1.5,"end":1.6},
        {"text":"same","start":2.0,"end":2.1,"who":"p"},
        {"text":"before","start":-3.0,"end":-2.0},
        {"text":"beyond","start":1e300,"end":1e301},
        {"text":"Um,","start":"0.5","end":0.6}]})");
    const auto words = autoedit::readWorkerWords (result, 10.0);
    // Seven entries go in and six come out, as "..." is dropped.
    ASSERT_EQ (words.size(), 6u);
    // Sorted by start time. "later" and "same" both start at 2.0 and keep their input order, and
    // the start given as the string "0.5" is read as a number.
    const char* order[] = { "before", "Um,", "first", "later", "same", "beyond" };
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ (words[i].text, order[i]);

    // Starts are clamped into 0 to 10 and a word then gets at least 0.02 s. "before" therefore
    // becomes 0.0 to 0.02, and "beyond" becomes 10.0 to 10.02, with its end slightly past the
    // range.
    EXPECT_DOUBLE_EQ (words[0].start, 0.0);
    EXPECT_DOUBLE_EQ (words[0].end, 0.02);
    EXPECT_EQ (words[1].norm, "um");
    EXPECT_DOUBLE_EQ (words[2].end, 1.02);
    EXPECT_TRUE (words[2].added && words[2].untimed && ! words[2].presenter);
    EXPECT_TRUE (words[3].presenter);
    EXPECT_FALSE (words[4].presenter); // only "P" is the presenter
    EXPECT_DOUBLE_EQ (words[5].start, 10.0);
    EXPECT_DOUBLE_EQ (words[5].end, 10.02);

    EXPECT_TRUE (autoedit::readWorkerWords (juce::JSON::parse (R"({"words":[]})"), 10.0).empty());
}

TEST (ListeningOutput, WorkerWordConfidenceIsOptionalAndKeptInsideZeroToOne)
{
    // Output of a worker that gives no confidence reads as "not given".
    const auto result = juce::JSON::parse (R"({"words":[
        {"text":"old","start":0.1,"end":0.2},
        {"text":"sure","start":0.3,"end":0.4,"confidence":0.934},
        {"text":"whole","start":0.5,"end":0.6,"confidence":1},
        {"text":"over","start":0.7,"end":0.8,"confidence":7.5},
        {"text":"text","start":0.9,"end":1.0,"confidence":"0.9"}]})");
    const auto words = autoedit::readWorkerWords (result, 10.0);
    ASSERT_EQ (words.size(), 5u);
    // -1 means "not given". A value over the range is clamped, so 7.5 becomes 1, but a string
    // counts as not given, unlike a start time, which may be a string.
    const float expected[] = { -1.0f, 0.934f, 1.0f, 1.0f, -1.0f };
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_FLOAT_EQ (words[i].confidence, expected[i]) << words[i].text;
}

TEST (ListeningOutput, AnAddedFillerKeepsWhatTheRecogniserWroteInItsPlace)
{
    const auto result = juce::JSON::parse (R"({"words":[
        {"text":"uh","start":0.1,"end":0.6,"added":true,"replaced":"are","replacedConfidence":0.95},
        {"text":"um","start":1.0,"end":1.5,"added":true,"replaced":"are the"},
        {"text":"er","start":2.0,"end":2.5,"added":true},
        {"text":"so","start":3.0,"end":3.2,"replaced":"are","replacedConfidence":0.95}]})");
    const auto words = autoedit::readWorkerWords (result, 10.0);
    ASSERT_EQ (words.size(), 4u);
    // The second entry has replaced text without a confidence, which stays at -1. The last one is
    // not marked as added, so its replaced text and confidence are both ignored.
    const struct
    {
        const char* replaced;
        float confidence;
    } expected[] = { { "are", 0.95f }, { "are the", -1.0f }, { "", -1.0f }, { "", -1.0f } }; // only fillers replace
    for (size_t i = 0; i < words.size(); ++i)
    {
        EXPECT_EQ (words[i].replaced, expected[i].replaced) << words[i].text;
        EXPECT_FLOAT_EQ (words[i].replacedConfidence, expected[i].confidence) << words[i].text;
    }
}

TEST (ListeningOutput, SplitBackchannelsJoinOnlyWhenCloseAndOfOneSpeaker)
{
    struct Case
    {
        double gap;
        bool samePresenter;
        const char* first;
        const char* second;
        size_t count;
        const char* text;
    };
    // The gap must be below 0.25 s: 0.24 joins and 0.25 doesn't. Order counts too, as "huh" before
    // "uh" is left alone. Joining strips the first half's closing punctuation and keeps the
    // second's, so "Uh," and "huh." give "Uh-huh.".
    const Case cases[] = {
        { 0.1, true, "Uh,", "huh.", 1, "Uh-huh." },
        { 0.1, true, "mm!?", "hm", 1, "mm-hm" },
        { 0.24, true, "m", "Hmm", 1, "m-Hmm" },
        { 0.25, true, "Uh,", "huh.", 2, "Uh," },
        { 0.1, false, "Uh,", "huh.", 2, "Uh," },
        { 0.1, true, "huh", "uh", 2, "huh" },
    };
    for (const auto& c : cases)
    {
        // The closing "yes" must survive unjoined, which is why the expected size is one more than
        // the count.
        std::vector<Word> words { makeWord (1.0, 1.2, c.first, true, true), makeWord (1.2 + c.gap, 1.6, c.second, c.samePresenter, true),
                                  makeWord (2.0, 2.2, "yes") };
        autoedit::joinSplitBackchannels (words);
        SCOPED_TRACE (juce::String (c.first) + " " + c.second);
        ASSERT_EQ (words.size(), c.count + 1);
        EXPECT_EQ (words[0].text, c.text);
        if (c.count == 1)
        {
            EXPECT_EQ (words[0].norm, autoedit::normaliseWord (c.first) + "-" + autoedit::normaliseWord (c.second));
            EXPECT_DOUBLE_EQ (words[0].end, 1.6);
            EXPECT_TRUE (words[0].untimed);
        }
    }

    // An untimed first half joined to a timed second half gives a word that counts as timed.
    std::vector<Word> timed { makeWord (1.0, 1.2, "uh", false, true), makeWord (1.3, 1.5, "huh") };
    autoedit::joinSplitBackchannels (timed);
    ASSERT_EQ (timed.size(), 1u);
    EXPECT_FALSE (timed[0].untimed);
}

TEST (ListeningOutput, OverlapsAfterASentenceEndBecomePresenterTurns)
{
    struct Case
    {
        const char* lastText;
        double lastEnd;
        bool lastUntimed;
        bool becomesTurn;
    };
    // The overlap runs from 5.0 to 5.8.
    const Case cases[] = {
        { "really?", 4.8, false, true },
        { "really.", 5.3, false, true },   // ends 0.3 after the overlap's start
        { "really!", 4.69, false, false }, // ends more than 0.3 before it
        { "really", 4.8, false, false },   // no sentence end
        { "really?", 4.8, true, false },   // untimed
        { "really? ", 4.8, false, true },  // trimmed
    };
    for (const auto& c : cases)
    {
        std::vector<Word> words { makeWord (4.0, 4.3, "so"), makeWord (4.4, c.lastEnd, c.lastText, false, c.lastUntimed),
                                  makeWord (5.0, 5.3, "yes"), makeWord (5.79, 6.2, "right"), makeWord (5.8, 6.3, "then") };
        // No sentence ends near the second overlap, so it must remain in each case. It shows that
        // a conversion removes just the overlap it used.
        std::vector<autoedit::Overlap> overlaps { { 5.0, 5.8 }, { 9.0, 9.5 } };
        std::vector<autoedit::Turn> turns { { 0.0, 4.0, false } };
        autoedit::givePresenterTurnsAtSentenceEnds (words, overlaps, turns);
        SCOPED_TRACE (c.lastText);
        ASSERT_EQ (overlaps.size(), c.becomesTurn ? 1u : 2u);
        EXPECT_DOUBLE_EQ (overlaps.back().start, 9.0);
        ASSERT_EQ (turns.size(), c.becomesTurn ? 2u : 1u);
        if (c.becomesTurn)
        {
            EXPECT_DOUBLE_EQ (turns[1].start, 5.0);
            EXPECT_DOUBLE_EQ (turns[1].end, 5.8);
            EXPECT_TRUE (turns[1].presenter);
        }
        // Words from the sentence's end (less 0.02 s) up to the overlap's
        // end are the presenter's; "then" starts at the overlap's end.
        for (const auto& word : words)
            EXPECT_EQ (word.presenter, c.becomesTurn && word.start >= c.lastEnd - 0.02 && word.start < 5.8) << word.text;
        // "yes" starts at 5.0. With the sentence ending at 4.8 it lies after that end and changes
        // hands; with the end at 5.3 the limit is 5.28, so "yes" stays with the caller, while
        // "right" at 5.79 still goes to the presenter.
        EXPECT_EQ (words[2].presenter, c.becomesTurn && c.lastEnd < 5.0);
        EXPECT_EQ (words[3].presenter, c.becomesTurn);
    }
}

TEST (ListeningOutput, DiarizerLinesAndTheDominantSpeaker)
{
    const auto segments = autoedit::readSpeakerSegments ("Started\n"
                                                         "  0.318 -- 6.865 speaker_00  \r\n"
                                                         "6.900 -- 9.5 speaker_12\n"
                                                         "9.5 -- 11.0speaker_1 extra\n"
                                                         "12.0 -- 13.0 speaker\n"
                                                         "num speakers: 2\n");
    // Surrounding spaces and a carriage return are tolerated. The lines without times and the one
    // whose speaker has no number are skipped.
    ASSERT_EQ (segments.size(), 3u);
    EXPECT_DOUBLE_EQ (segments[0].start, 0.318);
    EXPECT_DOUBLE_EQ (segments[0].end, 6.865);
    EXPECT_EQ (segments[0].speaker, 0);
    EXPECT_EQ (segments[1].speaker, 12);
    EXPECT_DOUBLE_EQ (segments[2].end, 11.0); // "11.0speaker_1" up to its first space
    EXPECT_EQ (segments[2].speaker, 1);

    struct Case { double a, b; int speaker; };
    // The speaker with the longest overlap wins: from 6.8 to 7.5 speaker 0 has 0.065 s and speaker
    // 12 has 0.6 s. From 9.0 to 10.0 both candidates have 0.5 s, and the result is 12, whose
    // segment comes first. A span that touches no segment, such as the gap from 6.865 to 6.9,
    // gives -1.
    const Case cases[] = {
        { 1.0, 2.0, 0 }, { 6.8, 7.5, 12 }, { 6.5, 7.0, 0 }, { 20.0, 21.0, -1 }, { 6.865, 6.9, -1 }, { 9.0, 10.0, 12 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (autoedit::dominantSpeaker (segments, c.a, c.b), c.speaker) << c.a << " " << c.b;
}

TEST (ListeningOutput, SpeakerSegmentsMarkThePresenterOrOneVoice)
{
    // Takes the words by value, so marking the presenter in one case leaves the shared list
    // unmarked for the next.
    const auto analysisWith = [] (std::vector<Word> words) {
        autoedit::Analysis analysis;
        analysis.words = std::move (words);
        return analysis;
    };
    using Outcome = autoedit::SeparationOutcome;
    const std::vector<Word> words { makeWord (1.0, 1.5, "hello"), makeWord (5.0, 5.5, "hi"), makeWord (8.0, 8.5, "yes") };

    {
        auto analysis = analysisWith (words);
        // Speaker 1 talks during the first word and so becomes the presenter; the numbers
        // themselves carry no rank. That voice has 6 of the 9 seconds, too small a share to count
        // as a single voice.
        EXPECT_EQ (autoedit::applySpeakerSegments ({ { 0.0, 4.0, 1 }, { 4.0, 7.0, 0 }, { 7.0, 9.0, 1 } }, analysis), Outcome::separated);
        EXPECT_TRUE (analysis.speakersKnown);
        EXPECT_EQ (analysis.speakersMethod, "diarization");
        EXPECT_TRUE (analysis.words[0].presenter && ! analysis.words[1].presenter && analysis.words[2].presenter);
        EXPECT_EQ (analysis.singleVoice, 0);
    }
    struct Case { std::vector<autoedit::SpeakerSegment> segments; Outcome outcome; };
    // One voice is assumed from a 90% share of the segment time: 9.0 of 10 s is enough, 8.9 of 10
    // s is not.
    const Case cases[] = {
        { {}, Outcome::nothing },
        { { { 0.0, 9.0, 0 } }, Outcome::singleVoice },
        { { { 0.0, 9.0, 0 }, { 9.0, 10.0, 1 } }, Outcome::singleVoice },  // 90 % exactly
        { { { 0.0, 8.9, 0 }, { 8.9, 10.0, 1 } }, Outcome::separated },
        { { { 20.0, 30.0, 0 }, { 30.0, 40.0, 1 } }, Outcome::noWords }, // nobody talks during the first word
    };
    for (const auto& c : cases)
    {
        auto analysis = analysisWith (words);
        EXPECT_EQ (autoedit::applySpeakerSegments (c.segments, analysis), c.outcome);
        EXPECT_EQ (analysis.singleVoice, c.outcome == Outcome::singleVoice ? 1 : 0);
        EXPECT_EQ (analysis.speakersKnown, c.outcome == Outcome::separated);
    }
    auto empty = analysisWith ({});
    // Two equal speakers would otherwise be separable, but without words there is no first word to
    // tell who presents, so the speakers stay unknown.
    EXPECT_EQ (autoedit::applySpeakerSegments ({ { 0.0, 5.0, 0 }, { 5.0, 10.0, 1 } }, empty), Outcome::noWords);
    EXPECT_FALSE (empty.speakersKnown);
}
} // namespace
