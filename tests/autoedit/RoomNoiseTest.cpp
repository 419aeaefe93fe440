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
    planted pause of 2.5 s, and a room's noise (white or pink, at roomDb
    dBFS RMS) under all of it, louder than the line's own noise: the
    analysis holds the true words, one caller turn over all of it and the
    levels measured from the audio. */
struct PausedTurn
{
    PausedTurn (const juce::String& synth, const juce::String& voice, int roomColour, float roomDb)
    {
        const char* before[] { "they", "never", "come", "on", "time" };
        const char* after[] { "and", "the", "drivers", "are", "always", "late" };
        juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        autoedit::test::TimedAudio pieces;
        double t = 0.4;
        const auto say = [&] (const char* word)
        {
            auto audio = autoedit::test::spokenWord (folder.getFile(), synth, voice, word, false, rate);
            if (audio.getNumSamples() == 0)
                return false;
            const auto length = audio.getNumSamples() / rate;
            analysis.words.push_back (planner_test::makeWord (word, t, t + length));
            analysis.words.back().confidence = 0.95f;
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
        auto call = autoedit::test::layOut (pieces, rate, (int) ((t + 0.4) * rate));
        autoedit::test::addLineNoise (call, rate, roomDb - 10.0f, 0.0, t + 0.4, 12);
        autoedit::test::addRoomNoise (call, roomColour, roomDb);
        autoedit::test::analyseAsOneCallerTurn (analysis, call, rate, t);
    }

    Analysis analysis;
    double pauseFrom = 0.0, pauseTo = 0.0;
};
} // namespace

// A room's noise under a phone-in, white or pink, leaves a caller's pause a
// pause: pink noise piles its power up where a voice's pitch lies, but has
// no pitch of its own, so nothing in the pause keeps a voice's margin and
// the pause is cut to what the level leaves, as under white noise. The
// words either side stay whole.
TEST (RoomNoise, APauseUnderRoomNoiseIsCutWhole)
{
    const std::pair<const char*, const char*> voices[] { { "espeak-ng", "en-us+f3" }, { "flite", "rms" }, { "festival", "" } };
    for (const auto& [synth, voice] : voices)
        for (const int colour : { (int) fx::noiseWhite, (int) fx::noisePink })
            for (const float roomDb : { -48.0f, -42.0f })
            {
                SCOPED_TRACE (juce::String (synth) + " " + voice + (colour == fx::noisePink ? ", pink" : ", white") + " room noise at "
                              + juce::String (roomDb) + " dBFS");
                PausedTurn turn (synth, voice, colour, roomDb);
                ASSERT_GT (turn.pauseTo, turn.pauseFrom);

                const auto cuts = autoedit::planCuts (turn.analysis, 1, 0, planner_test::options());
                double cut = 0.0;
                for (const auto& c : cuts)
                {
                    if (c.kind != autoedit::Pause || ! c.on)
                        continue;
                    for (const auto& w : turn.analysis.words)
                        EXPECT_FALSE (c.end > w.start + 0.05 && c.start < w.end - 0.05) << planner_test::describe ({ c });
                    cut += std::max (0.0, std::min (c.end, turn.pauseTo) - std::max (c.start, turn.pauseFrom));
                }
                // Standard leaves 0.45 s of a pause; the words' own quiet ends take a little more.
                EXPECT_GT (cut, 2.5 - 0.45 - 0.3) << planner_test::describe (cuts);
            }
}
