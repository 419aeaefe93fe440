// The console run of Auto Edit through the real worker, its recogniser
// pointed at a scenario file so that the words are known exactly: a call
// with a planted filler, repeat, pause, swear word and phone number.
#include "app/SelfTestTarget.h"
#include "app/AutoEditTest.h"
#include "app/MainComponent.h"
#include "app/FilesController.h"
#include "app/AutoEditController.h"
#include "autoedit/SpeechModels.h"
#include "ui/Palette.h"
#include "support/Scratch.h"
#include "support/TestDisplay.h"
#include "tests/autoedit/ListeningSetup.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
/** Everything written to standard output while it lives. */
class StdoutCapture
{
public:
    // Redirects descriptor 1 itself, not just the C++ stream, so printf output is caught too. Each
    // capture gets a new file name, so an earlier capture in the same folder is never overwritten.
    StdoutCapture() : file (wavelot::test::makeScratchSubfolder ("stdout").getNonexistentChildFile ("out", ".txt"))
    {
        // Text still buffered from before the capture must go to the old output; unflushed, it
        // would turn up in the file.
        std::fflush (stdout);
        // Keeps a second handle on the real output, since dup2 below replaces what descriptor 1
        // refers to.
        saved = ::dup (1);
        // Once dup2 has copied it onto descriptor 1, fd itself is no longer needed and is closed;
        // the file stays open through descriptor 1.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, 1);
        ::close (fd);
    }

    // Ends the capture and returns its text. A later call restores nothing and just reads the file
    // again, so the destructor can follow an explicit call.
    juce::String finish()
    {
        if (saved >= 0)
        {
            // Must come before dup2: buffered text flushed after the switch would go to the real
            // output and be lacking from the result.
            std::fflush (stdout);
            ::dup2 (saved, 1);
            ::close (saved);
            // The descriptor is closed now and its number may be reused, so a second call must not
            // restore from it.
            saved = -1;
        }
        return file.loadFileAsString();
    }

    // Gives standard output back when a scope is left without finish() being called.
    ~StdoutCapture() { finish(); }

private:
    juce::File file;
    int saved = -1;
};

/** One word of the call: its text and where it is spoken. */
struct CallWord
{
    const char* text;
    // In seconds from the start of the recording.
    double start;
};

// Words last 0.3 s; two seconds of silence after "cold".
const CallWord callWords[] = {
    { "so", 0.5 },      { "I", 0.9 },       { "wanted", 1.3 },  { "to", 1.7 },     { "say", 2.1 },     { "um", 2.5 },
    { "that", 2.9 },    { "the", 3.3 },     { "the", 3.7 },     { "weather", 4.1 }, { "is", 4.5 },      { "fucking", 4.9 },
    { "cold", 5.3 },    { "my", 7.6 },      { "number", 8.0 },  { "is", 8.4 },     { "07700", 8.8 },   { "900123", 9.2 },
    { "thanks", 9.6 },  { "bye", 10.0 },
};
// The last word ends at 10.3 s, which leaves 0.7 s of silence after it.
constexpr double callSeconds = 11.0;

// The times follow callWords and must move with it: the pause runs from the end of "cold" (5.3 +
// 0.3 = 5.6) to "my" at 7.6, and the personal event spans both number words, 8.8 to 9.2 + 0.3 =
// 9.5.
const char* const plantedEvents = R"({"events":[
    {"type":"filler","start":2.5,"end":2.8},
    {"type":"repeat","start":3.3,"end":3.6},
    {"type":"pause","start":5.6,"end":7.6},
    {"type":"swear","start":4.9,"end":5.2},
    {"type":"personal","start":8.8,"end":9.5}]})";

// SetUp prepares a default recording and scenario; a test may replace either one before it calls
// run().
class AutoEditConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wavelot::test::prepareTestDisplay();
        setPalette (true);
        folder = wavelot::test::makeScratchSubfolder ("call");
        recording = folder.getChildFile ("call.wav");
        // A failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE (writeCall (recording, { std::begin (callWords), std::end (callWords) }, callSeconds));

        // One line per word, such as "word 2.50 2.80 um". No confidence is given here; other tests
        // append one as a last field.
        juce::String scenario;
        for (const auto& word : callWords)
            scenario << "word " << juce::String (word.start, 2) << " " << juce::String (word.start + 0.3, 2) << " " << word.text << "\n";
        setup.useScenario (scenario);
    }

    /** The words as 300 Hz tones in a 44.1 kHz stereo WAV, silence elsewhere. */
    static bool writeCall (const juce::File& file, const std::vector<CallWord>& words, double seconds)
    {
        const double rate = 44100.0;
        // Every word must end within seconds, because the loop below writes its samples without
        // checking the buffer's length.
        juce::AudioBuffer<float> call (2, (int) (seconds * rate));
        call.clear();
        for (const auto& word : words)
            for (auto i = (int) (word.start * rate); i < (int) ((word.start + 0.3) * rate); ++i)
                for (int c = 0; c < 2; ++c)
                    call.setSample (c, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * i / rate));

        juce::WavAudioFormat wav;
        // FileOutputStream appends to an existing file, so a second call on the same path would
        // leave the old recording in front.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
        if (writer == nullptr)
            return false;
        // The writer owns the stream only once it has been created. Releasing after the null check
        // lets the unique_ptr still delete the stream on failure.
        stream.release();
        return writer->writeFromAudioSampleBuffer (call, 0, call.getNumSamples());
    }

    /** The console run on the call; its output, its result in result. */
    juce::String run (int& result)
    {
        // Built before the capture and destroyed after it, so only what the run itself prints is
        // in the text.
        MainComponent mc (true);
        StdoutCapture capture;
        result = runAutoEditTest (mc.selfTestTarget(), recording);
        return capture.finish();
    }

    autoedit::test::ListeningSetup setup { autoedit::test::WorkerKind::real, false, false };
    juce::File folder, recording;
};
} // namespace

TEST_F (AutoEditConsoleTest, EveryPlantedEventIsFoundAndTheEditChecksOut)
{
    // The events to score against sit beside call.wav under the same base name.
    folder.getChildFile ("call.json").replaceWithText (plantedEvents);
    int result = -1;
    const auto out = run (result);
    SCOPED_TRACE (out.toStdString());

    EXPECT_EQ (result, 0);
    EXPECT_TRUE (out.contains ("ran on CPU in "));
    EXPECT_TRUE (out.contains ("transcript: so I wanted to say um that the the weather is fucking cold my number is 07700 900123 thanks bye \n"));
    EXPECT_TRUE (out.contains ("mode: "));
    EXPECT_TRUE (out.contains ("length right, undo restores it; clean-up to -23.0 LUFS\n"));
    // The runs of spaces are part of the match, so a change of column width in the console output
    // fails here.
    for (const char* line : { "planted filler        2.50-  2.80  found (Filler)", "planted repeat        3.30-  3.60  found (Repeat)",
                              "planted pause         5.60-  7.60  found (Pause)", "planted swear         4.90-  5.20  found (Swearing)",
                              "planted personal      8.80-  9.50  found (Personal info)" })
        EXPECT_TRUE (out.contains (line)) << line;
    EXPECT_FALSE (out.contains ("unplanted"));
    EXPECT_TRUE (out.endsWith ("0 failure(s)\n"));
}

TEST_F (AutoEditConsoleTest, WhatFailsIsCountedInTheResult)
{
    // A path beneath call.wav, which is a file and not a folder, so the picture can't be created
    // there.
    const auto unwritable = folder.getChildFile ("call.wav").getChildFile ("review.png");
    const struct
    {
        const char* name;
        // Empty means no call.json is written. The first row splices a sixth event in at the
        // closing "]}", which occurs once in plantedEvents; its 1.0 to 1.2 s lies within the word
        // "I", where nothing is to be cut.
        juce::String events;
        juce::String shot;
        bool emptyHelpers;
        std::vector<juce::String> lines;
        int result;
    } rows[] = {
        { "a planted event no cut covers",
          juce::String (plantedEvents).replace ("]}", ",{\"type\":\"breath\",\"start\":1.0,\"end\":1.2}]}"), {}, false,
          { "planted breath        1.00-  1.20  MISSED", "1 failure(s)" }, 1 },
        { "no score file", {}, {}, false, { "no call.json: nothing to score against", "0 failure(s)" }, 0 },
        { "a picture that cannot be written", {}, unwritable.getFullPathName(), false,
          { "couldn't write " + unwritable.getFullPathName(), "1 failure(s)" }, 1 },
        { "a picture", {}, folder.getChildFile ("review.png").getFullPathName(), false,
          { "wrote " + folder.getChildFile ("review.png").getFullPathName() + " (2800 x 1760)", "0 failure(s)" }, 0 },
        { "an empty helpers folder", {}, {}, true, { "helpers missing: wavelot-asr (in " }, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The rows share one folder, so an earlier row's events would otherwise be scored in this
        // one.
        folder.getChildFile ("call.json").deleteFile();
        if (row.events.isNotEmpty())
            folder.getChildFile ("call.json").replaceWithText (row.events);
        wavelot::test::ScopedEnv shot ("WAVELOT_AE_SHOT", row.shot);
        const auto empty = wavelot::test::makeScratchSubfolder ("empty-helpers");
        // Held by pointer so that the variable is set only for the row that asks, yet lasts until
        // the end of this pass, past the run.
        std::unique_ptr<wavelot::test::ScopedEnv> helpers;
        if (row.emptyHelpers)
            helpers = std::make_unique<wavelot::test::ScopedEnv> ("WAVELOT_AUTOEDIT_HELPERS", empty.getFullPathName());

        int result = -1;
        const auto out = run (result);
        SCOPED_TRACE (out.toStdString());
        EXPECT_EQ (result, row.result);
        for (const auto& line : row.lines)
            EXPECT_TRUE (out.contains (line)) << line;
    }
    // Checks the file itself and not just the console's word for it; the unwritable row used a
    // different path.
    EXPECT_TRUE (folder.getChildFile ("review.png").existsAsFile());
}

// A recording with nothing to take out: no cut is applied, the edit adds no
// undo step and leaves the length as it was, and that is a pass.
TEST_F (AutoEditConsoleTest, ACallWithNothingToApplyPasses)
{
    std::vector<CallWord> words;
    juce::String scenario;
    for (const char* text : { "good", "morning", "and", "welcome", "to", "the", "show" })
    {
        // Starts run 0.4, 0.85 and so on to 3.1 s. With words of 0.3 s the gaps are 0.15 s, and
        // the last word ends at 3.4 s, inside the 4 s recording.
        const auto start = 0.4 + 0.45 * (double) words.size();
        words.push_back ({ text, start });
        scenario << "word " << juce::String (start, 2) << " " << juce::String (start + 0.3, 2) << " " << text << " 0.98\n";
    }
    ASSERT_TRUE (writeCall (recording, words, 4.0));
    setup.useScenario (scenario);

    int result = -1;
    const auto out = run (result);
    SCOPED_TRACE (out.toStdString());
    EXPECT_TRUE (out.contains ("apply: 0 cuts (0.00 s), 0 made quieter, 0 bleeped; length right, nothing to undo; clean-up to -23.0 LUFS\n"));
    EXPECT_FALSE (out.contains ("[applied]"));
    EXPECT_EQ (result, 0);
    EXPECT_TRUE (out.endsWith ("0 failure(s)\n"));
}

TEST_F (AutoEditConsoleTest, TheCommandListensToTheSelectionOnly)
{
    MainComponent mc (true);
    bool opened = false;
    mc.getFiles().openFile (recording, [&opened] { opened = true; });
    // Checked straight after openFile, so the callback has to have run by the time that call
    // returns.
    ASSERT_TRUE (opened);
    auto& doc = mc.getDocument();
    // 88200 to 396900 in samples. The end falls inside "07700" (8.8 to 9.1 s), so the upper bound
    // on the markers cuts through a word.
    const auto from = (juce::int64) (2.0 * 44100), to = (juce::int64) (9.0 * 44100);
    doc.setSelection (from, to);

    mc.getAutoEdit().run();
    ASSERT_NE (mc.getAutoEdit().getPanel(), nullptr) << mc.getLastWarning();
    const auto& analysis = *mc.getAutoEdit().getAnalysis();
    EXPECT_EQ (analysis.start, from);
    EXPECT_EQ (analysis.length, to - from);
    // The audio is the document's whole layout; start and length alone carry the selection.
    EXPECT_EQ (analysis.audio, doc.getLayout());
    for (const auto& marker : mc.getWaveformView().getMarkers())
    {
        EXPECT_GE (marker.start, from);
        EXPECT_LE (marker.end, to);
    }
}

// Without the second listen, the filler and the repeat the recogniser was
// unsure of are listed but not applied, and the console says why.
TEST_F (AutoEditConsoleTest, EveryCutSaysWhetherItIsAppliedAndWhyNot)
{
    juce::String scenario;
    for (const auto& word : callWords)
    {
        // Both "the"s are made unsure, as is "um"; the remaining words get 0.98, so the other
        // three kinds are still applied.
        const bool unsure = juce::String (word.text) == "um" || juce::String (word.text) == "the";
        scenario << "word " << juce::String (word.start, 2) << " " << juce::String (word.start + 0.3, 2) << " " << word.text
                 << (unsure ? " 0.35" : " 0.98") << "\n";
    }
    setup.useScenario (scenario);

    int result = -1;
    const auto out = run (result);
    SCOPED_TRACE (out.toStdString());
    EXPECT_EQ (result, 0);

    int listed = 0;
    for (const auto& line : juce::StringArray::fromLines (out))
    {
        // The trailing space makes the whole kind name match at the start of a line, and the
        // "planted ..." lines don't begin this way.
        for (const char* kind : { "Filler ", "Repeat ", "Pause ", "Swearing ", "Personal info " })
        {
            if (! line.startsWith (kind))
                continue;
            ++listed;
            const bool unsureKind = juce::String (kind) == "Filler " || juce::String (kind) == "Repeat ";
            EXPECT_TRUE (line.endsWith (unsureKind ? "[not applied: The recogniser wasn't sure of these words]" : "[applied]")) << line;
        }
    }
    // Without this count the loop would pass on output that lists no cuts at all.
    EXPECT_EQ (listed, 5);
}
