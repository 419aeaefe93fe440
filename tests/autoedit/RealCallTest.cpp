// A made-up phone-in transcribed for real: espeak-ng speaks it, the built
// worker transcribes it with Debian's PocketSphinx, the stand-in plays
// whisper-cli. PocketSphinx's transcript is rough, so only words it reliably
// finds are checked.
#include "autoedit/AnalysisRun.h"
#include "autoedit/CutList.h"
#include "autoedit/CutPlanner.h"

#include "ListeningFixtures.h"
#include "ListeningSetup.h"
#include "SpokenCall.h"

#include <gtest/gtest.h>

namespace
{
using autoedit::test::ListeningSetup;
using autoedit::test::WorkerKind;

// Each text runs past its turn's end and is cut there; commas keep the
// pauses inside a turn short of the 0.4 s that would split it.
const std::vector<autoedit::test::SpokenTurn> callTurns {
    { true, 0.0, 6.0, "Good morning and welcome to the show, we will be back after the news, please call me tomorrow morning with your stories and your questions" },
    { false, 6.0, 14.0, "Hello, thanks for having me on the show, I wanted to talk about the weather this morning, it has been very cold all week and my garden is frozen solid" },
    { true, 14.0, 19.0, "Thank you for calling, we will be back after the news and the weather, stay with us for the rest of the morning" },
    { false, 19.0, 27.0, "Thank you so much, I love the program and I listen to it every single morning on my way to work, it really makes my day better and I tell all my friends" },
};

// The second listen heard an "um" between "back" and "after" in the
// presenter's first turn, where PocketSphinx hears none.
const char* const whisperJson = R"({"transcription":[{"tokens":[
    {"text":" we","offsets":{"from":3360,"to":3560}},
    {"text":" will","offsets":{"from":3660,"to":3900}},
    {"text":" be","offsets":{"from":3970,"to":4170}},
    {"text":" back","offsets":{"from":4250,"to":4580}},
    {"text":" um","offsets":{"from":4590,"to":4660}},
    {"text":" after","offsets":{"from":4670,"to":5110}}]}]})";

/** The words PocketSphinx reliably finds in each turn, in order. */
const std::vector<std::vector<const char*>> reliableWords {
    { "show", "back", "after" }, { "want", "morning" }, { "back", "after" }, { "thank", "really" },
};

TEST (RealCall, APhoneInIsTranscribedThroughTheWorker)
{
    const auto folder = wavelot::test::makeScratchSubfolder ("call");
    const auto call = autoedit::test::makeSpokenCall (callTurns, folder);
    ASSERT_FALSE (HasFailure());
    const auto whisper = folder.getChildFile ("whisper-answer.json");
    whisper.replaceWithText (whisperJson);

    ListeningSetup setup (WorkerKind::real, true, false); // PATH holds no tools from here on
    wavelot::test::ScopedEnv answer ("WAVELOT_STANDIN_WHISPER_JSON", whisper.getFullPathName());

    autoedit::Analysis analysis;
    juce::String error;
    juce::StringArray stages;
    const bool ok = autoedit::runAnalysis (autoedit::test::layoutOf (call), 2, 44100.0, 0, call.getNumSamples(), analysis, error,
                                           [&] (float, const juce::String& stage) {
                                               stages.addIfNotAlreadyThere (stage);
                                               return true;
                                           });
    ASSERT_TRUE (ok) << error;
    juce::String transcript;
    for (const auto& word : analysis.words)
        transcript << word.text << (word.presenter ? "/P " : "/C ") << juce::String (word.start, 2) << " ";
    SCOPED_TRACE (transcript.toStdString());

    // The turns from the telephone band.
    EXPECT_EQ (analysis.speakersMethod, "bandwidth");
    EXPECT_TRUE (analysis.speakersKnown);
    ASSERT_EQ (analysis.turns.size(), callTurns.size());
    for (size_t i = 0; i < callTurns.size(); ++i)
    {
        EXPECT_NEAR (analysis.turns[i].start, callTurns[i].from, 0.3) << "turn " << i;
        EXPECT_NEAR (analysis.turns[i].end, callTurns[i].to, 0.3) << "turn " << i;
        EXPECT_EQ (analysis.turns[i].presenter, callTurns[i].presenter) << "turn " << i;
    }
    EXPECT_TRUE (analysis.overlaps.empty());

    // Reliable words in order inside their turns, spoken by that turn's speaker.
    size_t next = 0;
    std::vector<float> presenterTilts, callerTilts;
    for (size_t t = 0; t < callTurns.size(); ++t)
        for (const auto* expected : reliableWords[t])
        {
            while (next < analysis.words.size() && analysis.words[next].norm != expected)
                ++next;
            ASSERT_LT (next, analysis.words.size()) << expected << " of turn " << t << " was not found in order";
            const auto& word = analysis.words[next++];
            EXPECT_GE (word.start, callTurns[t].from - 0.3) << expected;
            EXPECT_LE (word.end, callTurns[t].to + 0.3) << expected;
            EXPECT_EQ (word.presenter, callTurns[t].presenter) << expected;
        }
    for (const auto& word : analysis.words)
        (word.presenter ? presenterTilts : callerTilts).push_back (word.tiltDb);

    // The caller's words have far less above the telephone band.
    ASSERT_FALSE (presenterTilts.empty() || callerTilts.empty());
    const auto median = [] (std::vector<float> values) {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    };
    EXPECT_LE (median (callerTilts), median (presenterTilts) - 15.0f);

    // The stand-in's filler, put back by the worker.
    ASSERT_EQ (analysis.secondListen.size(), 6u);
    const auto um = std::find_if (analysis.words.begin(), analysis.words.end(), [] (const autoedit::Word& w) { return w.norm == "um"; });
    ASSERT_NE (um, analysis.words.end());
    EXPECT_TRUE (um->added);
    EXPECT_TRUE (um->presenter);
    EXPECT_NEAR (um->start, 4.6, 0.3);

    EXPECT_EQ (analysis.device, "CPU");
    EXPECT_EQ (analysis.level.size(), 2700u);
    EXPECT_NEAR (analysis.roomDb, -70.0f, 3.0f);
    EXPECT_GT (analysis.speechDb, analysis.roomDb + 20.0f);
    EXPECT_EQ (analysis.singleVoice, 0);
    EXPECT_FALSE (stages.contains ("Telling the speakers apart"));
    EXPECT_EQ (stages.joinIntoString ("|"), "Preparing the audio|Telling the presenter from the caller|Listening for ums and ahs|"
                                            "Loading the speech models|Listening to the call|Timing the words|Done");
    EXPECT_TRUE (analysis.skippedStages.isEmpty()); // the diarizer was not needed
    EXPECT_TRUE (ListeningSetup::workFolders().isEmpty());
}
} // namespace

namespace
{
// A phone number read out often starts with a spoken "oh" for zero, which
// the recogniser's language model hears poorly: it writes it into the word
// before or drops it, and the number as found starts a digit late, leaving
// its first digit audible. Each number found is heard again held to digit
// words, so it is cut from its first digit, on the studio's band and down
// the line, and the words around it stay whole. flite says each word on its
// own, laid 0.12 s apart.
TEST (RealCall, APhoneNumberIsCutFromItsFirstDigit)
{
    const struct
    {
        bool presenter;
        const char *before, *number, *after;
    } lines[] = {
        { true, "Call us on", "oh eight oh oh one two three four five six seven", "now" },
        { false, "My number is", "oh seven nine one one two three four five six seven", "if you need it" },
    };
    const auto folder = wavelot::test::makeScratchSubfolder ("number");
    const double rate = 44100.0;
    struct Said
    {
        double start = 0.0, end = 0.0;
    };
    autoedit::test::TimedAudio pieces;
    std::vector<Said> firstDigits, wordsBeside; // the word just before and just after each number
    double t = 0.5;
    for (const auto& line : lines)
    {
        for (const auto* part : { line.before, line.number, line.after })
        {
            const auto words = juce::StringArray::fromTokens (part, " ", "");
            for (int k = 0; k < words.size(); ++k)
            {
                auto audio = autoedit::test::spokenWord (folder, "flite", line.presenter ? "slt" : "rms", words[k], line.presenter, rate);
                ASSERT_GT (audio.getNumSamples(), 0) << words[k];
                const Said w { t, t + audio.getNumSamples() / rate };
                if (part == line.number && k == 0)
                    firstDigits.push_back (w);
                if ((part == line.before && k == words.size() - 1) || (part == line.after && k == 0))
                    wordsBeside.push_back (w);
                pieces.emplace_back (t, std::move (audio));
                t = w.end + 0.12;
            }
        }
        t += 0.4;
    }
    auto call = autoedit::test::layOut (pieces, rate, (int) ((t + 0.5) * rate), 2);
    autoedit::test::addNoiseFloor (call, -70.0f);

    ListeningSetup setup (WorkerKind::real, false, false);
    autoedit::Analysis analysis;
    juce::String error;
    ASSERT_TRUE (autoedit::runAnalysis (autoedit::test::layoutOf (call), 2, rate, 0, call.getNumSamples(), analysis, error, nullptr))
        << error;
    juce::String heard;
    for (const auto& word : analysis.words)
        heard << word.text << " " << juce::String (word.start, 2) << " ";
    SCOPED_TRACE (heard.toStdString());

    auto options = autoedit::PlanOptions();
    options.kindOn[autoedit::PersonalInfo] = true;
    std::vector<autoedit::Cut> numberCuts;
    for (const auto& cut : autoedit::planCuts (analysis, 1, 0, options))
        if (cut.kind == autoedit::PersonalInfo && cut.on && cut.applicable)
            numberCuts.push_back (cut);
    const auto removed = [&] (const Said& w)
    {
        double gone = 0.0;
        for (const auto& r : autoedit::removalRanges (analysis, numberCuts))
            gone += std::max (0.0, std::min (w.end, (double) r.second / rate) - std::max (w.start, (double) r.first / rate));
        return gone;
    };
    for (size_t i = 0; i < firstDigits.size(); ++i)
        EXPECT_GE (removed (firstDigits[i]), 0.5 * (firstDigits[i].end - firstDigits[i].start))
            << "number " << i << " is not cut from its first digit";
    for (size_t i = 0; i < wordsBeside.size(); ++i)
        EXPECT_LT (removed (wordsBeside[i]), 0.05) << "word " << i << " beside a number is cut";
}
} // namespace
