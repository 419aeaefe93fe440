#include "autoedit/PhoneTurns.h"

#include "ListeningFixtures.h"
#include "SpokenCall.h"
#include "StudioNoise.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using autoedit::Turn;
using autoedit::test::Stretch;

constexpr double hop = 0.05;
constexpr double frame = 0.1; // frame i then covers i x 0.05 + 0.025 to that + 0.05

/** Frame classes from runs of (class, frames). */
std::vector<int> classesOf (const std::vector<std::pair<int, int>>& runs)
{
    std::vector<int> classes;
    for (const auto& [kind, count] : runs)
        classes.insert (classes.end(), (size_t) count, kind);
    return classes;
}

double frameStart (int i) { return i * hop + 0.025; }
double frameEnd (int i) { return frameStart (i) + hop; }

void expectTurns (const std::vector<Turn>& turns, const std::vector<Turn>& expected, double tolerance = 1e-9)
{
    ASSERT_EQ (turns.size(), expected.size());
    for (size_t i = 0; i < turns.size(); ++i)
    {
        EXPECT_NEAR (turns[i].start, expected[i].start, tolerance) << "turn " << i;
        EXPECT_NEAR (turns[i].end, expected[i].end, tolerance) << "turn " << i;
        EXPECT_EQ (turns[i].presenter, expected[i].presenter) << "turn " << i;
    }
}

TEST (PhoneTurnFrames, PresenterRunsMergeWhenCloserThanFourTenths)
{
    // Presenter 40 frames, a gap, presenter 40 frames, caller 60 frames.
    for (const int gapFrames : { 6, 9 })
    {
        std::vector<Turn> turns;
        std::vector<autoedit::Overlap> overlaps;
        const auto classes = classesOf ({ { 1, 40 }, { -1, gapFrames }, { 1, 40 }, { 0, 60 } });
        ASSERT_TRUE (autoedit::turnsFromFrameClasses (classes, hop, frame, turns, overlaps));
        const int second = 40 + gapFrames, caller = second + 40;
        if (gapFrames == 6) // 0.3 s apart
            expectTurns (turns, { { frameStart (0), frameEnd (caller - 1), true }, { frameStart (caller), frameEnd (caller + 59), false } });
        else // 0.45 s apart
            expectTurns (turns, { { frameStart (0), frameEnd (39), true }, { frameStart (second), frameEnd (caller - 1), true },
                                  { frameStart (caller), frameEnd (caller + 59), false } });
        EXPECT_TRUE (overlaps.empty());
    }
}

TEST (PhoneTurnFrames, AShortPresenterRunInsideCallerSpeechIsAbsorbed)
{
    // A 0.3 s presenter run with 0.1 s gaps on both sides.
    std::vector<Turn> turns;
    std::vector<autoedit::Overlap> overlaps;
    const auto classes = classesOf ({ { 0, 60 }, { -1, 2 }, { 1, 6 }, { -1, 2 }, { 0, 60 }, { 1, 60 } });
    ASSERT_TRUE (autoedit::turnsFromFrameClasses (classes, hop, frame, turns, overlaps));
    expectTurns (turns, { { frameStart (0), frameEnd (129), false }, { frameStart (130), frameEnd (189), true } });
    EXPECT_TRUE (overlaps.empty());
}

TEST (PhoneTurnFrames, AShortPresenterTurnBetweenCallerTurnsIsAnOverlap)
{
    // A 0.8 s presenter turn with 0.1 s gaps between two caller turns.
    std::vector<Turn> turns;
    std::vector<autoedit::Overlap> overlaps;
    const auto classes = classesOf ({ { 0, 60 }, { -1, 2 }, { 1, 16 }, { -1, 2 }, { 0, 60 }, { 1, 60 } });
    ASSERT_TRUE (autoedit::turnsFromFrameClasses (classes, hop, frame, turns, overlaps));
    expectTurns (turns, { { frameStart (0), frameEnd (139), false }, { frameStart (140), frameEnd (199), true } });
    ASSERT_EQ (overlaps.size(), 1u);
    EXPECT_NEAR (overlaps[0].start, frameStart (62), 1e-9);
    EXPECT_NEAR (overlaps[0].end, frameEnd (77), 1e-9);

    // 1.3 s is too long for an interjection: it stays a turn.
    const auto longer = classesOf ({ { 0, 60 }, { -1, 2 }, { 1, 26 }, { -1, 2 }, { 0, 60 }, { 1, 60 } });
    ASSERT_TRUE (autoedit::turnsFromFrameClasses (longer, hop, frame, turns, overlaps));
    EXPECT_EQ (turns.size(), 4u);
    EXPECT_TRUE (overlaps.empty());
}

TEST (PhoneTurnFrames, SmoothingFollowsTheMajorityOfSevenFramesATieGoesToTheCaller)
{
    std::vector<Turn> turns;
    std::vector<autoedit::Overlap> overlaps;
    // A lone wide-band frame in caller speech and a lone telephone frame in
    // the presenter's are both outvoted.
    ASSERT_TRUE (autoedit::turnsFromFrameClasses (classesOf ({ { 0, 30 }, { 1, 1 }, { 0, 30 }, { 1, 30 }, { 0, 1 }, { 1, 30 } }),
                                                  hop, frame, turns, overlaps));
    expectTurns (turns, { { frameStart (0), frameEnd (60), false }, { frameStart (61), frameEnd (121), true } });

    // Three presenter frames against three caller frames around a quiet one:
    // the frame between them (window 3 + 3) ties and goes to the caller.
    ASSERT_TRUE (autoedit::turnsFromFrameClasses (classesOf ({ { 1, 40 }, { 1, 3 }, { 0, 3 }, { 0, 40 } }), hop, frame, turns, overlaps));
    ASSERT_EQ (turns.size(), 2u);
    EXPECT_NEAR (turns[0].end, frameEnd (42), 1e-9);
}

TEST (PhoneTurnFrames, BothSpeakersMustTalkEnough)
{
    struct Case
    {
        std::vector<std::pair<int, int>> runs;
        bool found;
    };
    const Case cases[] = {
        { { { 1, 21 }, { 0, 100 } }, true },     // 1.05 s of presenter
        { { { 1, 19 }, { 0, 100 } }, false },    // 0.95 s
        { { { 1, 100 }, { 0, 19 } }, false },    // 0.95 s of caller
        { { { 1, 30 }, { 0, 600 } }, false },    // 1.5 s against 30 s: under 5 %
        { { { 1, 32 }, { 0, 600 } }, true },     // 1.6 s: just over 5 %
        { { { 0, 200 } }, false },               // one turn
        { { { -1, 200 } }, false },              // nothing active
        { {}, false },
    };
    for (const auto& c : cases)
    {
        std::vector<Turn> turns { { 1, 2, true } };
        std::vector<autoedit::Overlap> overlaps { { 1, 2 } };
        EXPECT_EQ (autoedit::turnsFromFrameClasses (classesOf (c.runs), hop, frame, turns, overlaps), c.found)
            << c.runs.size() << " runs, first " << (c.runs.empty() ? 0 : c.runs[0].second);
        if (! c.found)
        {
            EXPECT_TRUE (turns.empty() && overlaps.empty());
        }
    }
}

/** Runs the whole pass over generated noise. */
bool findIn (const juce::AudioBuffer<float>& buffer, double rate, std::vector<Turn>& turns, std::vector<autoedit::Overlap>& overlaps,
             juce::int64 start = 0, juce::int64 length = -1)
{
    const auto layout = autoedit::test::layoutOf (buffer);
    return autoedit::findPhoneTurns (layout, buffer.getNumChannels(), rate, start, length < 0 ? buffer.getNumSamples() : length,
                                     turns, overlaps);
}

TEST (PhoneTurns, WideBandAndTelephoneBandNoiseAtKnownTimes)
{
    struct Case
    {
        double rate;
        int channels;
    };
    for (const auto& c : { Case { 44100.0, 2 }, Case { 48000.0, 1 }, Case { 16000.0, 1 } })
    {
        const auto buffer = autoedit::test::phoneNoise (c.rate, c.channels, { { 3.0, true }, { 4.0, false }, { 3.0, true }, { 2.0, false } });
        std::vector<Turn> turns;
        std::vector<autoedit::Overlap> overlaps;
        SCOPED_TRACE (c.rate);
        ASSERT_TRUE (findIn (buffer, c.rate, turns, overlaps));
        expectTurns (turns, { { 0.0, 3.0, true }, { 3.0, 7.0, false }, { 7.0, 10.0, true }, { 10.0, 12.0, false } }, 0.1);
        EXPECT_TRUE (overlaps.empty());
    }
}

TEST (PhoneTurns, TimesCountFromTheRangeStart)
{
    const double rate = 44100.0;
    const auto buffer = autoedit::test::phoneNoise (rate, 2, { { 2.0, false }, { 3.0, true }, { 3.0, false } });
    std::vector<Turn> turns;
    std::vector<autoedit::Overlap> overlaps;
    ASSERT_TRUE (findIn (buffer, rate, turns, overlaps, (juce::int64) (1.0 * rate), (juce::int64) (7.0 * rate)));
    expectTurns (turns, { { 0.0, 1.0, false }, { 1.0, 4.0, true }, { 4.0, 7.0, false } }, 0.1);
}

// The turns are joined from frames 30 dB under the loudest speech and up,
// but a turn is its speaker's whole sound: the quiet tail of the caller's
// last word, 38 dB under the loudest, and the presenter's hissed "s" before
// a word, whose sound lies above the speech band, belong to their turns. The
// line's hiss, open before and after the caller speaks, belongs to no one.
TEST (PhoneTurns, AQuietWordTailStaysInItsTurnAndHissJoinsNone)
{
    using autoedit::test::addBandNoise;
    const double rate = 44100.0;
    juce::AudioBuffer<float> call (2, (int) (11.5 * rate));
    call.clear();
    autoedit::test::addNoiseFloor (call, -76.0f);
    addBandNoise (call, rate, 4500.0, 9000.0, -70.0f, 0.0, 11.5, 11); // the studio's hiss
    // The caller's sounds roll off from 2.4 kHz, steeply enough to leave the
    // high band as empty as a telephone line leaves it.
    addBandNoise (call, rate, 300.0, 2400.0, -75.0f, 3.7, 8.0, 12); // the caller's line
    int seed = 20;
    for (const auto& [from, to] : { std::pair { 0.5, 1.7 }, { 2.0, 3.2 }, { 8.5, 9.7 }, { 10.0, 11.2 } })
        addBandNoise (call, rate, 100.0, 15000.0, -20.0f, from, to, ++seed);
    for (const auto& [from, to] : { std::pair { 4.0, 5.2 }, { 5.5, 6.5 } })
        addBandNoise (call, rate, 300.0, 2400.0, -20.0f, from, to, ++seed);
    addBandNoise (call, rate, 300.0, 2400.0, -58.0f, 6.5, 6.8, ++seed);   // the caller's last word fading out
    addBandNoise (call, rate, 4500.0, 9000.0, -45.0f, 8.3, 8.5, ++seed); // the presenter's "s"

    std::vector<Turn> turns;
    std::vector<autoedit::Overlap> overlaps;
    ASSERT_TRUE (findIn (call, rate, turns, overlaps));
    ASSERT_EQ (turns.size(), 3u);
    EXPECT_TRUE (turns[0].presenter && ! turns[1].presenter && turns[2].presenter);
    EXPECT_LT (turns[0].end, 3.35);
    EXPECT_GT (turns[1].start, 3.9) << "the line's hiss before the caller speaks";
    EXPECT_GT (turns[1].end, 6.75) << "the caller's fading word";
    EXPECT_LT (turns[1].end, 6.95) << "the line's hiss after it";
    EXPECT_LT (turns[2].start, 8.36) << "the presenter's \"s\"";
    EXPECT_GT (turns[2].start, 8.2);
    EXPECT_TRUE (overlaps.empty());
}

TEST (PhoneTurns, GivesUpWhenItCannotTellTwoSoundsApart)
{
    struct Case
    {
        const char* name;
        double rate;
        std::vector<Stretch> stretches;
        juce::int64 length; // -1: all of it
    };
    const Case cases[] = {
        { "8 kHz", 8000.0, { { 3.0, true }, { 3.0, false } }, -1 },
        { "11.025 kHz", 11025.0, { { 3.0, true }, { 3.0, false } }, -1 },
        { "under 40 frames", 44100.0, { { 1.0, true }, { 1.5, false } }, 90090 },
        { "studio only", 44100.0, { { 8.0, true } }, -1 },
        { "telephone only", 44100.0, { { 8.0, false } }, -1 },
        { "caller 97 %", 44100.0, { { 29.1, false }, { 0.9, true } }, -1 },
    };
    for (const auto& c : cases)
    {
        const auto buffer = autoedit::test::phoneNoise (c.rate, 2, c.stretches);
        std::vector<Turn> turns { { 0, 1, true } };
        std::vector<autoedit::Overlap> overlaps { { 0, 1 } };
        EXPECT_FALSE (findIn (buffer, c.rate, turns, overlaps, 0, c.length)) << c.name;
        EXPECT_TRUE (turns.empty() && overlaps.empty()) << c.name;
    }

    // The same two sounds with room for 40 frames and more are told apart.
    const auto enough = autoedit::test::phoneNoise (44100.0, 2, { { 2.0, true }, { 2.0, false } });
    std::vector<Turn> turns;
    std::vector<autoedit::Overlap> overlaps;
    EXPECT_TRUE (findIn (enough, 44100.0, turns, overlaps));
}
} // namespace

using autoedit::test::addBandNoise;

// A phone-in spoken by espeak-ng: the studio microphone's hiss lies in its
// 4.5-9 kHz band all through the call, the caller's line adds its own hiss
// under the caller, and the presenter answers "Right." between two of the
// caller's sentences. Speech frames must go to the right speaker at every
// noise floor a studio has, also with a breathy presenter voice (en-us+m7)
// whose quieter sounds carry little high band above the hiss.
TEST (PhoneTurns, SpeechFramesGoToTheRightSpeakerAtAStudiosNoiseFloor)
{
    using autoedit::test::SpokenTurn;
    const std::vector<SpokenTurn> script {
        { true, 0.3, 4.6, "Good morning, you are on the line with the breakfast show." },
        { false, 5.0, 9.6, "Hello, yes, I wanted to talk about the buses in our town." },
        { true, 10.0, 10.7, "Right." },
        { false, 11.0, 16.0, "They never come on time and the drivers are always rude to us." },
        { true, 16.4, 21.0, "That sounds awful. What would you like the council to do?" },
        { false, 21.4, 26.4, "I think they should run more buses in the morning and the evening." },
        { true, 26.8, 27.4, "Yes." },
        { false, 27.7, 32.0, "And the fares should come down for pensioners like me." },
    };
    const double rate = 44100.0;
    const auto folder = wavelot::test::makeScratchSubfolder ("noisy-call");

    const autoedit::test::CallVoices voicePairs[] = { { "en-us", "en-us+f3" }, { "en-us+m7", "en-gb+f2" } };
    for (const auto& voices : voicePairs)
    {
        for (const float floorDb : { -80.0f, -70.0f, -66.0f, -63.0f, -60.0f })
        {
            SCOPED_TRACE (juce::String (voices.presenter) + " and " + voices.caller + ", noise floor " + juce::String (floorDb) + " dBFS");
            auto call = autoedit::test::makeSpokenCall (script, folder, rate, std::min (floorDb, -70.0f) - 6.0f, voices);
            addBandNoise (call, rate, 4500.0, 9000.0, floorDb, 0.0, script.back().to, 11);
            for (const auto& turn : script)
                if (! turn.presenter)
                    addBandNoise (call, rate, 300.0, 3400.0, floorDb + 10.0f, turn.from - 0.3, turn.to + 0.3, 12);

            std::vector<Turn> turns;
            std::vector<autoedit::Overlap> overlaps;
            ASSERT_TRUE (findIn (call, rate, turns, overlaps));

            // Every 50 ms frame louder than -45 dBFS lies in one scripted turn.
            int speech = 0, right = 0;
            const int hopSamples = (int) (0.05 * rate);
            for (int p = 0; p + hopSamples <= call.getNumSamples(); p += hopSamples)
            {
                if (call.getRMSLevel (0, p, hopSamples) < std::pow (10.0f, -45.0f / 20.0f))
                    continue;
                const auto t = (p + hopSamples / 2) / rate;
                const auto scripted = std::find_if (script.begin(), script.end(), [t] (const SpokenTurn& s) { return t >= s.from && t < s.to; });
                if (scripted == script.end())
                    continue;
                ++speech;
                const auto found = std::find_if (turns.begin(), turns.end(), [t] (const Turn& s) { return t >= s.start && t < s.end; });
                right += found != turns.end() && found->presenter == scripted->presenter ? 1 : 0;
            }
            ASSERT_GT (speech, 300);
            EXPECT_GE ((double) right / speech, 0.95) << right << " of " << speech;

            // The one-word answers between the caller's sentences are turns of the presenter.
            for (const double answer : { 10.3, 27.0 })
            {
                const auto found = std::find_if (turns.begin(), turns.end(), [answer] (const Turn& s) { return answer >= s.start && answer < s.end; });
                EXPECT_TRUE (found != turns.end() && found->presenter) << answer;
            }
        }
    }
}

namespace
{
/** A synthesizer's voice: espeak-ng (voice and words a minute), flite
    (voice) or festival's text2wave (its one voice). */
struct Voice
{
    const char* synthesizer;
    const char* name = "";
    int wordsPerMinute = 160;
};

/** How the voice reaches the recording: as the synthesizer made it, through
    the studio microphone's lift, through a 300-3400 Hz line, or through a GSM
    phone codec at 8 kHz. */
enum class Path
{
    plain,
    studio,
    line,
    gsm
};

/** The voice saying the text, mono at the given rate. */
juce::AudioBuffer<float> say (const Voice& voice, const juce::String& text, double rate, Path path, const juce::File& folder)
{
    using autoedit::test::runTool;
    const auto said = folder.getNonexistentChildFile ("said", ".wav");
    if (! autoedit::test::synthesize (voice.synthesizer, voice.name, voice.wordsPerMinute, text, said))
        return {};

    auto source = said;
    if (path == Path::gsm)
    {
        source = said.withFileExtension ("gsm");
        if (! runTool ({ "sox", said.getFullPathName(), "-r", "8000", "-c", "1", source.getFullPathName(), "gain", "-2" }))
            return {};
    }
    const auto converted = folder.getNonexistentChildFile ("converted", ".wav");
    juce::StringArray convert { "sox", source.getFullPathName(), "-r", juce::String ((int) rate), "-c", "1", "-b", "32", "-e", "floating-point",
                                converted.getFullPathName(), "gain", "-2" };
    if (path == Path::studio || path == Path::line)
        convert.addArray (autoedit::test::voiceColour (path == Path::studio));
    if (! runTool (convert))
        return {};

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (converted.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
    return audio;
}

const char* const voiceOver =
    "The river rose again last night, and the council says the new flood wall held for the first time since it was built. "
    "Residents in the lower town were told to stay indoors until the water went down. Most of them did, but a few went out "
    "to look at the bridge, which was closed by the police just after midnight. Welcome to the programme. Today we look at "
    "how small farms are changing. Many of them now sell straight to the people who eat their food, through markets, boxes "
    "at the gate, and shops in the village.";

using Script = std::vector<std::pair<bool, const char*>>;

/** A made-up phone-in: the script's sentences 0.5 s apart from 0.3 s on,
    the presenter's through the studio microphone, the caller's through the
    line (the second of them softerDb quieter), stereo at the given rate,
    under a white floor 6 dB below floorDb, a studio's hiss at floorDb in its
    4.5-9 kHz band, and the line's hiss around the caller's sentences: 10 dB
    over the studio's, or with lineOverSofterDb that many dB over the caller's
    second sentence (its average level, pauses between words and all). truth
    gets each sentence's span; empty when a tool failed. */
juce::AudioBuffer<float> sayPhoneIn (const Script& script, const Voice& presenter, const Voice& caller, Path line, double rate,
                                     float floorDb, float softerDb, const juce::File& folder, std::vector<Turn>& truth,
                                     std::optional<float> lineOverSofterDb = {})
{
    float lineDb = floorDb + 10.0f;
    std::vector<juce::AudioBuffer<float>> said;
    truth.clear();
    double at = 0.3;
    int callerSentences = 0;
    for (const auto& [byPresenter, text] : script)
    {
        said.push_back (say (byPresenter ? presenter : caller, text, rate, byPresenter ? Path::studio : line, folder));
        if (said.back().getNumSamples() == 0)
            return {};
        if (! byPresenter && ++callerSentences == 2)
        {
            said.back().applyGain (std::pow (10.0f, -softerDb / 20.0f));
            if (lineOverSofterDb)
                lineDb = juce::Decibels::gainToDecibels (said.back().getRMSLevel (0, 0, said.back().getNumSamples())) + *lineOverSofterDb;
        }
        truth.push_back ({ at, at + said.back().getNumSamples() / rate, byPresenter });
        at = truth.back().end + 0.5;
    }
    juce::AudioBuffer<float> call (2, (int) (at * rate));
    call.clear();
    for (size_t i = 0; i < said.size(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            call.addFrom (channel, (int) (truth[i].start * rate), said[i], 0, 0, said[i].getNumSamples());
    autoedit::test::addNoiseFloor (call, floorDb - 6.0f);
    autoedit::test::addBandNoise (call, rate, 4500.0, 9000.0, floorDb, 0.0, at, 11);
    for (const auto& turn : truth)
        if (! turn.presenter)
            autoedit::test::addBandNoise (call, rate, 300.0, 3400.0, lineDb, turn.start - 0.3, turn.end + 0.3, 12);
    return call;
}

/** Of each speaker's 50 ms frames louder than -45 dBFS inside their own
    sentences, how many there are and how many lie in a turn of theirs;
    index 1 is the presenter. */
struct FramesRight
{
    int speech[2] = {}, right[2] = {};
    double share() const { return (double) (right[0] + right[1]) / std::max (1, speech[0] + speech[1]); }
};

FramesRight framesRight (const juce::AudioBuffer<float>& call, double rate, const std::vector<Turn>& truth, const std::vector<Turn>& turns)
{
    FramesRight frames;
    const int hopSamples = (int) (0.05 * rate);
    for (int p = 0; p + hopSamples <= call.getNumSamples(); p += hopSamples)
    {
        const auto t = (p + hopSamples / 2) / rate;
        const auto spoken = std::find_if (truth.begin(), truth.end(), [t] (const Turn& s) { return t >= s.start && t < s.end; });
        if (spoken == truth.end() || call.getRMSLevel (0, p, hopSamples) < std::pow (10.0f, -45.0f / 20.0f))
            continue;
        ++frames.speech[spoken->presenter];
        const auto found = std::find_if (turns.begin(), turns.end(), [t] (const Turn& s) { return t >= s.start && t < s.end; });
        frames.right[spoken->presenter] += found != turns.end() && found->presenter == spoken->presenter ? 1 : 0;
    }
    return frames;
}

/** Each speaker has over 100 such frames, and at least the given share of
    them lies in a turn of theirs. */
void expectEachSpeakerRight (const FramesRight& frames, double share)
{
    for (const bool presenter : { false, true })
    {
        ASSERT_GT (frames.speech[presenter], 100);
        EXPECT_GE ((double) frames.right[presenter] / frames.speech[presenter], share)
            << (presenter ? "presenter: " : "caller: ") << frames.right[presenter] << " of " << frames.speech[presenter];
    }
}
} // namespace

// One voice reading on its own is brighter in some sentences than in
// others; the dull ones must not be taken for a caller on a telephone line.
// The voices of three synthesizers, as a document at 16, 44.1 or 48 kHz
// holds them, mono and stereo, plain or lifted, quiet or under room noise.
TEST (PhoneTurns, OneVoiceReadingAloneIsNeverSplitIntoPresenterAndCaller)
{
    struct Case
    {
        Voice voice;
        double rate;
        int channels;
        Path path;
        float noiseDb; // white noise under the voice; 0 for none
    };
    const Case cases[] = {
        { { "espeak-ng", "en-gb" }, 44100.0, 1, Path::plain, 0.0f },
        { { "espeak-ng", "en-gb" }, 16000.0, 1, Path::plain, 0.0f },
        { { "espeak-ng", "en-us", 140 }, 48000.0, 2, Path::plain, -60.0f },
        { { "espeak-ng", "en-gb+m3" }, 44100.0, 2, Path::studio, 0.0f },
        { { "espeak-ng", "en-us+m7", 190 }, 44100.0, 1, Path::plain, -50.0f },
        { { "flite", "awb" }, 44100.0, 2, Path::plain, 0.0f },
        { { "flite", "kal16" }, 48000.0, 1, Path::plain, -60.0f },
        { { "flite", "rms" }, 16000.0, 1, Path::plain, 0.0f },
        { { "text2wave" }, 44100.0, 1, Path::plain, 0.0f },
        { { "text2wave" }, 16000.0, 2, Path::studio, -55.0f },
    };
    const auto folder = wavelot::test::makeScratchSubfolder ("one-voice");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.voice.synthesizer) + " " + c.voice.name + " at " + juce::String (c.rate) + " Hz, "
                      + juce::String (c.channels) + " channels, noise " + juce::String (c.noiseDb));
        const auto voice = say (c.voice, voiceOver, c.rate, c.path, folder);
        ASSERT_GT (voice.getNumSamples(), (int) (10.0 * c.rate));
        juce::AudioBuffer<float> recording (c.channels, voice.getNumSamples());
        for (int channel = 0; channel < c.channels; ++channel)
            recording.copyFrom (channel, 0, voice, 0, 0, voice.getNumSamples());
        if (c.noiseDb < 0.0f)
            autoedit::test::addNoiseFloor (recording, c.noiseDb);

        std::vector<Turn> turns;
        std::vector<autoedit::Overlap> overlaps;
        EXPECT_FALSE (findIn (recording, c.rate, turns, overlaps)) << turns.size() << " turns";
        EXPECT_TRUE (turns.empty() && overlaps.empty());
    }
}

// A caller on a real line is still found in other synthesizers' voices and
// through a phone codec: presenter and caller turns in turn, the caller's
// second turn 10 dB softer with its line hiss as loud as before, under a
// studio's hiss.
TEST (PhoneTurns, CallersInOtherVoicesAndThroughAPhoneCodecAreStillFound)
{
    struct Case
    {
        Voice presenter, caller;
        Path line;
        double rate;
    };
    const Case cases[] = {
        { { "flite", "awb" }, { "flite", "slt" }, Path::line, 44100.0 },
        { { "text2wave" }, { "text2wave" }, Path::gsm, 48000.0 },
        { { "flite", "rms" }, { "espeak-ng", "en-gb" }, Path::gsm, 16000.0 },
    };
    const Script script {
        { true, "Good morning, you are on the line with the breakfast show. Who is calling?" },
        { false, "Hello, yes, I wanted to talk about the buses in our town, they are a mess." },
        { true, "Right." },
        { false, "They never come on time and the drivers are always rude to us, every single day." },
        { true, "That sounds awful. What would you like the council to do about it?" },
    };
    const auto folder = wavelot::test::makeScratchSubfolder ("other-voices-call");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.presenter.synthesizer) + " " + c.presenter.name + " and " + c.caller.synthesizer + " "
                      + c.caller.name + " at " + juce::String (c.rate) + " Hz");
        std::vector<Turn> truth;
        const auto call = sayPhoneIn (script, c.presenter, c.caller, c.line, c.rate, -70.0f, 10.0f, folder, truth);
        ASSERT_GT (call.getNumSamples(), 0);

        std::vector<Turn> turns;
        std::vector<autoedit::Overlap> overlaps;
        ASSERT_TRUE (findIn (call, c.rate, turns, overlaps));

        // Every 50 ms frame louder than -45 dBFS lies in a turn of its own speaker.
        const auto frames = framesRight (call, c.rate, truth, turns);
        ASSERT_GT (frames.speech[0] + frames.speech[1], 200);
        EXPECT_GE (frames.share(), 0.95) << frames.right[0] + frames.right[1] << " of " << frames.speech[0] + frames.speech[1];
    }
}

// flite's awb voice is dull: under a studio's hiss at -60 dBFS, whole words
// of its sentences carry no more high band over the hiss than a telephone
// line's, and only their hissing consonants stand out. Such a stretch in the
// middle of a sentence stays the presenter's, while the caller's one-word
// answer between the presenter's sentences stays the caller's.
TEST (PhoneTurns, ADullPresenterStretchStaysThePresentersAndACallersShortAnswerTheCallers)
{
    const Script script {
        { true, "You are listening to the garden hour, and the lines are open. Our next caller has a question about roses." },
        { false, "Good afternoon. My roses have black spots on every leaf, and I do not know what to do." },
        { true, "How often do you water them?" },
        { false, "Never." },
        { true, "Then water them in the morning. Pick off the spotted leaves and burn them." },
        { false, "Thank you so much, I will try that tomorrow and let you know how they get on." },
    };
    const double rate = 44100.0;
    std::vector<Turn> truth;
    const auto call = sayPhoneIn (script, { "flite", "awb" }, { "flite", "slt" }, Path::line, rate, -60.0f, 0.0f,
                                  wavelot::test::makeScratchSubfolder ("dull-presenter-call"), truth);
    ASSERT_GT (call.getNumSamples(), 0);

    std::vector<Turn> turns;
    std::vector<autoedit::Overlap> overlaps;
    ASSERT_TRUE (findIn (call, rate, turns, overlaps));

    // No caller turn begins and ends inside one of the presenter's sentences.
    for (const auto& sentence : truth)
    {
        for (const auto& turn : turns)
        {
            const bool inside = sentence.presenter && ! turn.presenter && turn.start > sentence.start && turn.end < sentence.end;
            EXPECT_FALSE (inside) << "a caller turn " << turn.start << "-" << turn.end << " s inside the presenter's " << sentence.start
                                  << "-" << sentence.end;
        }
    }

    // Every 50 ms frame louder than -45 dBFS lies in a turn of its own
    // speaker, the caller's one-word answer too.
    expectEachSpeakerRight (framesRight (call, rate, truth, turns), 0.99);
}

// A caller's line whose hiss is as loud as their softer sentence keeps the
// frames over the gate from one end of each turn to the other, and the hiss's
// leak past the line's filter lifts a frame here and there over a quiet
// studio's hiss. Those frames are no evidence that the caller's turn around
// them is the presenter's.
TEST (PhoneTurns, ALoudLinesStrayWideFramesLeaveTheCallersTurnTheCallers)
{
    const Script script {
        { true, "This is the drive time show. Everybody is talking about the new bridge over the river, and our phones are busy. Go ahead caller." },
        { false, "Hi there. The new bridge is a good idea, but the works have closed the road to the school. My children walk an extra mile every day." },
        { true, "Yes." },
        { false, "And there is no path for them. The trucks drive fast and the lights are broken. Somebody is going to get hurt." },
        { true, "Have you told the council about the lights?" },
        { false, "I rang them twice last month. Nobody called me back. They can reach me on oh one six one four nine six eight two seven three any time." },
        { true, "We will put that to the council tomorrow. Thank you for the call, and drive safely out there." },
    };
    const double rate = 44100.0;
    std::vector<Turn> truth;
    const auto call = sayPhoneIn (script, { "flite", "rms" }, { "flite", "kal16" }, Path::line, rate, -70.0f, 10.0f,
                                  wavelot::test::makeScratchSubfolder ("loud-line-call"), truth, 7.0f);
    ASSERT_GT (call.getNumSamples(), 0);

    std::vector<Turn> turns;
    std::vector<autoedit::Overlap> overlaps;
    ASSERT_TRUE (findIn (call, rate, turns, overlaps));
    expectEachSpeakerRight (framesRight (call, rate, truth, turns), 0.98);
}
