#include "ListeningFixtures.h"
#include "PlannerFixtures.h"
#include "SpokenCall.h"
#include "StudioNoise.h"

#include "autoedit/LevelStatistics.h"
#include "autoedit/PlannerWork.h"
#include "document/StoreWriter.h"

using autoedit::Analysis;

namespace
{
constexpr double rate = 44100.0;

/** A caller's turn down the telephone line, the words 0.12 s apart with a
    planted pause of 2.5 s. */
struct PausedTurn
{
    PausedTurn (const juce::String& synth, const juce::String& voice)
    {
        const char* before[] { "they", "never", "come", "on", "time" };
        const char* after[] { "and", "the", "drivers", "are", "always", "late" };
        juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        double t = 0.4;
        const auto say = [&] (const char* word)
        {
            auto audio = autoedit::test::spokenWord (folder.getFile(), synth, voice, word, false, rate);
            if (audio.getNumSamples() == 0)
                return false;
            const auto length = audio.getNumSamples() / rate;
            words.push_back (planner_test::makeWord (word, t, t + length));
            words.back().confidence = 0.95f;
            pieces.push_back ({ t, std::move (audio) });
            t += length + 0.12;
            return true;
        };
        for (const auto* word : before)
            if (! say (word))
                return;
        pauseFrom = t - 0.12;
        t = pauseFrom + 2.5;
        pauseTo = t;
        for (const auto* word : after)
            if (! say (word))
                return;
        end = t;
    }

    /** The turn under a room's noise (white or pink at roomDb dBFS RMS,
        drawn from seed) and the line's own noise (at lineDb, or 10 dB
        under the room's): the analysis holds the true words, one caller
        turn over all of it and the levels measured from the audio. */
    Analysis underRoomNoise (int roomColour, float roomDb, int seed = 13, float lineDb = 0.0f) const
    {
        lineDb = lineDb < 0.0f ? lineDb : roomDb - 10.0f;
        Analysis analysis;
        analysis.words = words;
        auto call = autoedit::test::layOut (pieces, rate, (int) ((end + 0.4) * rate));
        autoedit::test::addLineNoise (call, rate, lineDb, 0.0, end + 0.4, 12);
        autoedit::test::addRoomNoise (call, roomColour, roomDb, seed);
        autoedit::test::analyseAsOneCallerTurn (analysis, call, rate, end);
        return analysis;
    }

    std::vector<autoedit::Word> words;
    autoedit::test::TimedAudio pieces;
    double pauseFrom = 0.0, pauseTo = 0.0, end = 0.0;
};

/** The seconds of the planted pause that the applied pause cuts take out;
    no applied pause cut may reach 50 ms into a word. */
double pauseCut (const PausedTurn& turn, const Analysis& analysis, const std::vector<autoedit::Cut>& cuts)
{
    double cut = 0.0;
    for (const auto& c : cuts)
    {
        if (c.kind != autoedit::Pause || ! c.on)
            continue;
        for (const auto& w : analysis.words)
            EXPECT_FALSE (c.end > w.start + 0.05 && c.start < w.end - 0.05) << planner_test::describe ({ c });
        cut += std::max (0.0, std::min (c.end, turn.pauseTo) - std::max (c.start, turn.pauseFrom));
    }
    return cut;
}

const std::pair<const char*, const char*> voices[] { { "espeak-ng", "en-us+f3" }, { "flite", "rms" }, { "festival", "" } };
} // namespace

// A room's noise under a phone-in, white or pink, leaves a caller's pause a
// pause: pink noise piles its power up where a voice's pitch lies, but has
// no pitch of its own, so nothing in the pause keeps a voice's margin and
// the pause is cut to what the level leaves, as under white noise. The
// words either side stay whole.
TEST (RoomNoise, APauseUnderRoomNoiseIsCutWhole)
{
    for (const auto& [synth, voice] : voices)
    {
        const PausedTurn turn (synth, voice);
        ASSERT_GT (turn.pauseTo, turn.pauseFrom);
        for (const int colour : { (int) fx::noiseWhite, (int) fx::noisePink })
            for (const float roomDb : { -48.0f, -42.0f })
            {
                SCOPED_TRACE (juce::String (synth) + " " + voice + (colour == fx::noisePink ? ", pink" : ", white") + " room noise at "
                              + juce::String (roomDb) + " dBFS");
                const auto analysis = turn.underRoomNoise (colour, roomDb);
                const auto cuts = autoedit::planCuts (analysis, 1, 0, planner_test::options());
                // Standard leaves 0.45 s of a pause; the words' own quiet ends take a little more.
                EXPECT_GT (pauseCut (turn, analysis, cuts), 2.5 - 0.45 - 0.3) << planner_test::describe (cuts);
            }
    }
}

// A room's pink noise, from as soft as a studio's to a busy room's, under
// or over the line's own noise (-60 dBFS), drawn afresh for each call:
// whatever the draw, the pause is cut whole. Pink noise's power lies where
// a voice's pitch lies, and a stretch of it can by chance rise and fall
// like one period of a voice; none of it may keep a voice's margins in the
// middle of the pause. Over the line's noise, draws 8 and 15 each hold one
// window in the pause that repeats as well as a voice (at -42 dBFS), which
// used to split the pause in two.
TEST (RoomNoise, APauseUnderQuietPinkNoiseIsCutWholeOnEveryDraw)
{
    for (const auto& [synth, voice] : voices)
    {
        const PausedTurn turn (synth, voice);
        ASSERT_GT (turn.pauseTo, turn.pauseFrom);
        for (const float roomDb : { -70.0f, -64.0f, -58.0f, -54.0f, -48.0f, -42.0f })
            for (const int seed : { 1, 2, 3, 4, 5, 6, 8, 15 })
            {
                SCOPED_TRACE (juce::String (synth) + " " + voice + ", pink room noise at " + juce::String (roomDb) + " dBFS, draw "
                              + juce::String (seed));
                const auto analysis = turn.underRoomNoise (fx::noisePink, roomDb, seed, -60.0f);
                const auto cuts = autoedit::planCuts (analysis, 1, 0, planner_test::options());
                EXPECT_GT (pauseCut (turn, analysis, cuts), 2.5 - 0.45 - 0.3) << planner_test::describe (cuts);
            }
    }
}

namespace
{
/** A phone-in whose presenter answers the caller with a lone "yes" and then
    leaves 4.2 s of dead air before the caller goes on, each word said on its
    own (the presenter through the studio's microphone, the caller down the
    line) over a studio's hiss and the line's noise. Under a room's noise the
    quiet after the "yes" sounds like the line, and the turns come out as
    the caller talking on through it, with the presenter's "yes" over the
    caller (an overlap) reaching some way into the quiet. */
struct DeadAirAfterYes
{
    DeadAirAfterYes (const juce::String& synth, const juce::String& presenterVoice, const juce::String& callerVoice)
    {
        const std::pair<bool, const char*> turns[] { { true, "this is the drive time show and our phones are busy go ahead caller" },
                                                     { false, "the new bridge is a good idea but they closed the road to the school" },
                                                     { true, "yes" },
                                                     { false, "and there is no path for the children" } };
        juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        autoedit::test::TimedAudio presenterPieces, callerPieces;
        std::vector<std::pair<double, double>> callerTurns;
        std::vector<std::pair<double, double>> presenterTurns;
        double t = 0.5;
        for (const auto& [presenter, text] : turns)
        {
            const auto turnStart = t;
            for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
            {
                auto audio = autoedit::test::spokenWord (folder.getFile(), synth, presenter ? presenterVoice : callerVoice, word, presenter,
                                                         rate);
                if (audio.getNumSamples() == 0)
                    return;
                const auto length = audio.getNumSamples() / rate;
                auto w = planner_test::makeWord (word.toRawUTF8(), t, t + length);
                w.confidence = 1.0f;
                w.presenter = presenter;
                words.push_back (w);
                (presenter ? presenterPieces : callerPieces).push_back ({ t, std::move (audio) });
                t += length + 0.12;
            }
            t -= 0.12;
            (presenter ? presenterTurns : callerTurns).emplace_back (turnStart, t);
            if (juce::String (text) == "yes")
            {
                deadAirFrom = t;
                t += 4.2;
                deadAirTo = t;
            }
            else
            {
                t += 0.5;
            }
        }
        const auto total = (int) ((t + 0.5) * rate);
        call = autoedit::test::layOut (presenterPieces, rate, total, 2);
        const auto caller = autoedit::test::layOut (callerPieces, rate, total, 2);
        for (int c = 0; c < 2; ++c)
            call.addFrom (c, 0, caller, c, 0, total);
        autoedit::test::addNoiseFloor (call, -76.0f);
        autoedit::test::addBandNoise (call, rate, 4500.0, 9000.0, -70.0f, 0.0, t + 0.5, 11);
        for (const auto& [from, to] : callerTurns)
            autoedit::test::addLineNoise (call, rate, -60.0f, from - 0.3, to + 0.3, 12);
        turnsHeard = { { presenterTurns[0].first, presenterTurns[0].second, true },
                       { callerTurns[0].first, callerTurns[1].second, false } };
        yes = presenterTurns[1];
    }

    /** The call under a room's noise (white or pink at roomDb, or none with
        colour -1), its "yes" an overlap reaching reach seconds past the
        word's end: the analysis holds the true words, each sure, and the
        levels measured from the audio. */
    Analysis underRoomNoise (int colour, float roomDb, double reach) const
    {
        auto audio = call;
        if (colour >= 0)
            autoedit::test::addRoomNoise (audio, colour, roomDb);
        Analysis analysis;
        analysis.words = words;
        analysis.rate = rate;
        analysis.channels = 2;
        analysis.length = audio.getNumSamples();
        analysis.audio = autoedit::test::layoutOf (audio);
        analysis.turns = turnsHeard;
        analysis.overlaps = { { yes.first - 0.05, yes.second + reach } };
        analysis.speakersKnown = true;
        autoedit::measureLevels (analysis);
        return analysis;
    }

    std::vector<autoedit::Word> words;
    juce::AudioBuffer<float> call;
    std::vector<autoedit::Turn> turnsHeard;
    std::pair<double, double> yes;
    double deadAirFrom = 0.0, deadAirTo = 0.0;
};
} // namespace

// A presenter's lone "yes" between the caller's sentences may be heard as
// the presenter speaking over the caller (an overlap, shown and never
// applied), as it is under a room's noise, where the quiet after it sounds
// like the line and the caller's turn runs on through it. The dead air after
// it is a pause all the same, whatever the turns say of the time around it
// and however far the overlap reaches into it; no applied cut touches a word
// but the "yes" itself, which the presenter's interjections may take out.
TEST (RoomNoise, DeadAirAfterABackchannelIsCutWhateverTheTurnsSay)
{
    struct Voices
    {
        const char* synth;
        const char* presenter;
        const char* caller;
    };
    const Voices voicePairs[] { { "espeak-ng", "en-us+m7", "en-gb+f2" }, { "flite", "awb", "slt" } };
    const std::pair<int, float> rooms[] { { -1, 0.0f }, { fx::noisePink, -48.0f }, { fx::noiseWhite, -48.0f } };
    for (const auto& v : voicePairs)
    {
        const DeadAirAfterYes call (v.synth, v.presenter, v.caller);
        ASSERT_GT (call.deadAirTo, call.deadAirFrom);
        for (const auto& [colour, roomDb] : rooms)
            for (const double reach : { 0.0, 0.1, 0.4 })
            {
                SCOPED_TRACE (juce::String (v.synth) + " " + v.presenter + " / " + v.caller
                              + (colour < 0 ? juce::String (", no room noise")
                                            : juce::String (colour == fx::noisePink ? ", pink" : ", white") + " room noise at " + juce::String (roomDb))
                              + ", the overlap reaching " + juce::String (reach) + " s past the yes");
                const auto analysis = call.underRoomNoise (colour, roomDb, reach);
                const auto cuts = autoedit::planCuts (analysis, 1, 0, planner_test::options());
                double cut = 0.0;
                for (const auto& k : cuts)
                {
                    if (! k.on)
                        continue;
                    for (const auto& w : analysis.words)
                        EXPECT_TRUE (w.text == "yes" || ! (k.end > w.start + 0.05 && k.start < w.end - 0.05)) << planner_test::describe ({ k });
                    if (k.applicable && ! k.bleep && k.gainDb >= 0.0f)
                        cut += std::max (0.0, std::min (k.end, call.deadAirTo) - std::max (k.start, call.deadAirFrom));
                }
                EXPECT_GT (cut, 0.8 * (call.deadAirTo - call.deadAirFrom)) << planner_test::describe (cuts);
            }
    }
}

namespace
{
/** A caller who answers with one soft word between two pauses: "they never
    came out", 2 s, the answer said softer than the rest, 2 s, "not once in
    the whole year", each word said on its own down the telephone line. */
struct SoftAnswer
{
    SoftAnswer (const juce::String& synth, const juce::String& voice, const char* answer, float softerDb)
    {
        const std::vector<std::vector<const char*>> parts { { "they", "never", "came", "out" }, { answer },
                                                            { "not", "once", "in", "the", "whole", "year" } };
        juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        double t = 0.4;
        for (const auto& part : parts)
        {
            const bool soft = part.size() == 1;
            for (const auto* word : part)
            {
                auto audio = autoedit::test::spokenWord (folder.getFile(), synth, voice, word, false, rate);
                if (audio.getNumSamples() == 0)
                    return;
                if (soft)
                    audio.applyGain (juce::Decibels::decibelsToGain (-softerDb));
                const auto length = audio.getNumSamples() / rate;
                auto w = planner_test::makeWord (word, t, t + length);
                w.confidence = 0.95f;
                (soft ? said : words).push_back (w);
                pieces.push_back ({ t, std::move (audio) });
                t += length + 0.12;
            }
            t += 2.0 - 0.12;
        }
        end = t - 2.0;
    }

    /** The call under a room's noise (white or pink at roomDb dBFS RMS) over
        the line's noise 10 dB under it; the recogniser heard every word but
        the answer. Heard as one caller's turn, or with no turns at all, as a
        call whose telephone band the room's noise hides is run as one
        voice. */
    Analysis underRoomNoise (int roomColour, float roomDb, bool oneVoice) const
    {
        Analysis analysis;
        analysis.words = words;
        auto call = autoedit::test::layOut (pieces, rate, (int) ((end + 0.4) * rate));
        autoedit::test::addLineNoise (call, rate, roomDb - 10.0f, 0.0, end + 0.4, 12);
        autoedit::test::addRoomNoise (call, roomColour, roomDb);
        autoedit::test::analyseAsOneCallerTurn (analysis, call, rate, end);
        if (oneVoice)
        {
            analysis.turns.clear();
            analysis.speakersKnown = false;
            analysis.singleVoice = 1;
        }
        return analysis;
    }

    std::vector<autoedit::Word> words;
    std::vector<autoedit::Word> said; // the soft answer, which the recogniser missed
    autoedit::test::TimedAudio pieces;
    double end = 0.0;
};

/** Plans the call under the given room noise, as one voice or a phone-in,
    and checks that no applied cut takes 50 ms or half of the answer as
    said, and that the pauses either side are still cut. */
void expectTheAnswerKept (const SoftAnswer& call, int colour, float roomDb, bool oneVoice)
{
    const auto& word = call.said.front();
    const char* noises[] { "white", "pink", "brown", "rumble" };
    SCOPED_TRACE (juce::String (noises[colour]) + " room noise at " + juce::String (roomDb) + " dBFS, " + (oneVoice ? "one voice" : "a phone-in"));
    const auto analysis = call.underRoomNoise (colour, roomDb, oneVoice);
    const auto cuts = autoedit::planCuts (analysis, 1, oneVoice ? 1 : 0, planner_test::options());
    double pausesCut = 0.0;
    for (const auto& c : cuts)
    {
        if (! c.on || ! c.applicable)
            continue;
        const auto over = std::max (0.0, std::min (c.end, word.end) - std::max (c.start, word.start));
        EXPECT_LT (over, std::min (0.05, 0.5 * (word.end - word.start))) << planner_test::describe ({ c });
        if (c.kind == autoedit::Pause)
            pausesCut += c.end - c.start;
    }
    // Standard leaves 0.45 s of each pause, and a voice's margins keep 0.2 s off the word either side.
    EXPECT_GT (pausesCut, 2.0 * (2.0 - 0.45 - 0.2 - 0.3)) << planner_test::describe (cuts);
}
} // namespace

// A caller's one-word answer said 12 to 24 dB under their level, between two
// pauses, under a loud room's noise: the recogniser misses it and its level
// lies in the room's noise, but it has a pitch, and no applied cut takes it,
// whether the call runs as a phone-in or (its telephone band hidden by the
// noise) as a voice-over. The pauses either side are still cut.
TEST (RoomNoise, ASoftAnswerBetweenTwoPausesIsNeverCut)
{
    const std::pair<const char*, float> answers[] { { "no", 12.0f }, { "yes", 18.0f }, { "right", 24.0f }, { "okay", 18.0f } };
    for (const auto& [synth, voice] : voices)
        for (const auto& [answer, softerDb] : answers)
        {
            const SoftAnswer call (synth, voice, answer, softerDb);
            ASSERT_EQ (call.said.size(), 1u);
            SCOPED_TRACE (juce::String (synth) + " " + voice + ", \"" + answer + "\" " + juce::String (softerDb) + " dB softer");
            for (const int colour : { (int) fx::noiseWhite, (int) fx::noisePink })
                for (const bool oneVoice : { false, true })
                    expectTheAnswerKept (call, colour, -42.0f, oneVoice);
        }
}

// The same answer in a weak voice (flite's kal16) 24 dB under, under white
// noise at -42 dBFS: its pitch never quite reaches the bar and it adds under
// a decibel to the level, but under 1 kHz it stands 4-6 dB over the noise,
// and that keeps it.
TEST (RoomNoise, ASoftAnswerWhosePitchTheNoiseHidesIsNeverCut)
{
    for (const auto* answer : { "no", "okay" })
    {
        const SoftAnswer call ("flite", "kal16", answer, 24.0f);
        ASSERT_EQ (call.said.size(), 1u);
        SCOPED_TRACE (juce::String ("flite kal16, \"") + answer + "\" 24 dB softer");
        for (const bool oneVoice : { false, true })
            expectTheAnswerKept (call, fx::noiseWhite, -42.0f, oneVoice);
    }
}

// A call heard with no turns (run as one voice) in a quiet room: the answer
// said 30 dB under the caller lies under the call's quiet level, and the
// room's noise is too quiet to hide a soft word, so no sound is looked for
// over it. Outside every speaker's stretch the voice is still looked for,
// over the room's own noise, and there the answer's pitch keeps the pauses
// off it.
TEST (RoomNoise, ASoftAnswerInACallWithNoTurnsIsHeardOverAQuietRoom)
{
    for (const auto& [synth, voice] : voices)
    {
        const SoftAnswer call (synth, voice, "no", 30.0f);
        ASSERT_EQ (call.said.size(), 1u);
        SCOPED_TRACE (juce::String (synth) + " " + voice + ", \"no\" 30 dB softer");
        for (const int colour : { (int) fx::noiseWhite, (int) fx::noisePink })
            expectTheAnswerKept (call, colour, -66.0f, true);
    }
}

// An answer that begins with a hiss ("sure", "fine", "sorry") said 24 dB
// under the caller, under the low rumble of a room's air handling or brown
// noise, whose power lies almost all under the voice's pitch: the answer
// adds nothing to the level there but where a swell of the rumble lifts its
// hiss and the start of its vowel over the quiet level, the rest of it lying
// in the noise. That first 0.15 s stands out of the silence as a sound no
// word was written for, and it is the word's start: it runs straight into
// the vowel's pitch, which stands over the noise in the voice's band. No
// applied wordless-sound cut takes it, in a phone-in or a call run as one
// voice.
TEST (RoomNoise, TheHissOfASoftAnswerUnderARumbleIsNoWordlessSound)
{
    const char* noises[] { "white", "pink", "brown", "rumble" };
    for (const auto& [synth, voice] : voices)
        for (const auto* answer : { "sure", "fine", "sorry" })
        {
            const SoftAnswer call (synth, voice, answer, 24.0f);
            ASSERT_EQ (call.said.size(), 1u);
            const auto& word = call.said.front();
            for (const int colour : { (int) autoedit::test::roomRumble, (int) fx::noiseBrown })
                for (const float roomDb : { -48.0f, -42.0f })
                    for (const bool oneVoice : { false, true })
                    {
                        SCOPED_TRACE (juce::String (synth) + " " + voice + ", \"" + answer + "\" 24 dB softer, " + noises[colour] + " room noise at "
                                      + juce::String (roomDb) + " dBFS, " + (oneVoice ? "one voice" : "a phone-in"));
                        auto analysis = call.underRoomNoise (colour, roomDb, oneVoice);
                        // The word's first 0.15 s over the quiet level, the rest as low as the silence before it.
                        const auto first = (int) (word.start * 100.0), swellEnd = (int) ((word.start + 0.15) * 100.0), last = (int) (word.end * 100.0);
                        std::vector<float> before (analysis.level.begin() + first - 150, analysis.level.begin() + first - 20);
                        std::nth_element (before.begin(), before.begin() + (std::ptrdiff_t) (before.size() / 10), before.end());
                        planner_test::setLevel (analysis, first, swellEnd, analysis.speechDb - 12.0f);
                        planner_test::setLevel (analysis, swellEnd, last + 1, before[before.size() / 10]);
                        const auto cuts = autoedit::planCuts (analysis, 1, oneVoice ? 1 : 0, planner_test::options());
                        for (const auto& c : cuts)
                        {
                            if (c.kind != autoedit::Sound || ! c.on || ! c.applicable)
                                continue;
                            EXPECT_LT (std::min (c.end, word.end) - std::max (c.start, word.start), 0.05) << planner_test::describe ({ c });
                        }
                    }
        }
}
