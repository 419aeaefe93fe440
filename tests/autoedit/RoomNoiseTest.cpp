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

// A quiet room's pink noise, as soft as a studio's and under or over the
// line's own noise (-60 dBFS), drawn afresh for each call: whatever the
// draw, the pause is cut whole. Pink noise's power lies
// where a voice's pitch lies, and a stretch of it can by chance rise and fall
// like one period of a voice; none of it may keep a voice's margins in the
// middle of the pause.
TEST (RoomNoise, APauseUnderQuietPinkNoiseIsCutWholeOnEveryDraw)
{
    for (const auto& [synth, voice] : voices)
    {
        const PausedTurn turn (synth, voice);
        ASSERT_GT (turn.pauseTo, turn.pauseFrom);
        for (const float roomDb : { -70.0f, -64.0f, -58.0f, -54.0f })
            for (const int seed : { 1, 2, 3, 4, 5, 6 })
            {
                SCOPED_TRACE (juce::String (synth) + " " + voice + ", pink room noise at " + juce::String (roomDb) + " dBFS, draw "
                              + juce::String (seed));
                const auto analysis = turn.underRoomNoise (fx::noisePink, roomDb, seed, -60.0f);
                const auto cuts = autoedit::planCuts (analysis, 1, 0, planner_test::options());
                EXPECT_GT (pauseCut (turn, analysis, cuts), 2.5 - 0.45 - 0.3) << planner_test::describe (cuts);
            }
    }
}
