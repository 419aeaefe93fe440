#include "PlannerFixtures.h"
#include "SpokenCall.h"
#include "StudioNoise.h"

#include "autoedit/LevelStatistics.h"
#include "autoedit/PlannerWork.h"
#include "autoedit/VoicePrint.h"
#include "document/StoreWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

using autoedit::Analysis;

namespace
{
constexpr double rate = 16000.0;

/** A soft caller's turn down a noisy line, as the listening run leaves it:
    words 0.12 s apart, a planted pause, words the recogniser dropped (a run
    of four said 4 dB softer than the rest, and a lone "the" 3 dB louder, 0.4 s
    from the words either side), with the line's noise 5 dB under the heard
    words. The analysis holds the heard words only, one caller turn over all
    of it, and the levels measured from the audio. */
struct QuietTurn
{
    QuietTurn (const juce::String& synth, const juce::String& voice)
    {
        struct Said
        {
            const char* word;
            bool heard;
            double pauseAfter;
            double spaceAfter = 0.12;
        };
        const Said script[] { { "well", true, 0.0 },    { "the", true, 0.0 },     { "bus", true, 0.0 },    { "it", false, 0.0 },
                              { "is", false, 0.0 },     { "new", false, 0.0 },    { "again", false, 0.0 }, { "and", true, 0.0 },
                              { "nothing", true, 0.0 }, { "works", true, 1.6 },   { "people", true, 0.0 }, { "wait", true, 0.0, 0.4 },
                              { "the", false, 0.0, 0.4 }, { "there", true, 0.0 } };
        juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        autoedit::test::TimedAudio pieces;
        double t = 0.4;
        double heardPower = 0.0, heardCount = 0.0;
        for (const auto& s : script)
        {
            auto audio = autoedit::test::spokenWord (folder.getFile(), synth, voice, s.word, false, rate);
            if (audio.getNumSamples() == 0)
                return;
            const bool lone = ! s.heard && s.spaceAfter > 0.12;
            if (! s.heard)
                audio.applyGain (std::pow (10.0f, (lone ? 3.0f : -4.0f) / 20.0f));
            const auto length = audio.getNumSamples() / rate;
            if (s.heard)
            {
                analysis.words.push_back (planner_test::makeWord (s.word, t, t + length));
                analysis.words.back().confidence = 0.95f;
                const auto rms = audio.getRMSLevel (0, 0, audio.getNumSamples());
                heardPower += (double) rms * rms * audio.getNumSamples();
                heardCount += audio.getNumSamples();
            }
            else if (lone)
            {
                loneFrom = t;
                loneTo = t + length;
            }
            else
            {
                droppedFrom = droppedFrom < 0.0 ? t : droppedFrom;
                droppedTo = t + length;
            }
            pieces.push_back ({ t, std::move (audio) });
            t += length + s.spaceAfter;
            if (s.pauseAfter > 0.0)
            {
                pauseFrom = t - s.spaceAfter;
                t += s.pauseAfter;
                pauseTo = t;
            }
        }
        auto call = autoedit::test::layOut (pieces, rate, (int) ((t + 0.4) * rate));
        const auto wordsDb = 10.0 * std::log10 (heardPower / heardCount);
        autoedit::test::addBandNoise (call, rate, 300.0, 3400.0, (float) wordsDb - 5.0f, 0.0, t + 0.4, 12);
        autoedit::test::analyseAsOneCallerTurn (analysis, call, rate, t);
    }

    Analysis analysis;
    double droppedFrom = -1.0, droppedTo = -1.0, loneFrom = 0.0, loneTo = 0.0, pauseFrom = 0.0, pauseTo = 0.0;
};

const std::pair<const char*, const char*> voices[] { { "espeak-ng", "en-us+f3" }, { "espeak-ng", "en-gb" }, { "flite", "awb" },
                                                      { "flite", "rms" }, { "festival", "" } };
} // namespace

// Inside a soft caller's turn the line's noise lies close under the words,
// so words the recogniser dropped fall under the turn's quiet level and by
// level alone make a silence. Their voice (a pitch over the line's noise,
// which has none) keeps them out of every pause, a lone "the" too, whose
// pitch shows over the line's noise for only about 40 ms, while the planted
// pause, where the line hisses with no voice, is still cut.
TEST (QuietTurn, APauseTakesNoVoiceTheRecogniserDropped)
{
    for (const auto& [synth, voice] : voices)
    {
        SCOPED_TRACE (juce::String (synth) + " " + voice);
        QuietTurn turn (synth, voice);
        ASSERT_GT (turn.droppedTo, turn.droppedFrom);

        const autoedit::SilenceMap map (turn.analysis);
        // espeak-ng's breathy voice (en-us+f3) breathes at random, so a
        // dropped word now and then peeps over the quiet level and splits
        // the silence: what counts is how much of them the level calls
        // silence.
        double silence = 0.0;
        for (const auto& run : map.runs (true, turn.droppedFrom, turn.droppedTo))
            silence += run.second - run.first;
        EXPECT_GT (silence, 0.5 * (turn.droppedTo - turn.droppedFrom)) << "the dropped words stand out of the line's noise by their level";

        ASSERT_EQ (map.stretches.size(), 1u);
        const auto floorDb = map.stretches[0].noiseDb + autoedit::voiceOverNoiseDb;
        autoedit::VoicePrint print (turn.analysis);
        EXPECT_TRUE (print.voicedStretches (turn.pauseFrom + 0.05, turn.pauseTo - 0.05, floorDb, autoedit::shortestVoice).empty());
        EXPECT_FALSE (print.voicedStretches (turn.droppedFrom, turn.droppedTo, floorDb, autoedit::shortestVoice).empty());
        EXPECT_FALSE (print.voicedStretches (turn.loneFrom, turn.loneTo, floorDb, autoedit::shortestVoice).empty());

        const auto cuts = autoedit::planCuts (turn.analysis, 1, 0, planner_test::options());
        int plantedFound = 0;
        for (const auto& c : cuts)
        {
            if (c.kind != autoedit::Pause)
                continue;
            EXPECT_FALSE (c.end > turn.droppedFrom && c.start < turn.droppedTo) << planner_test::describe ({ c });
            EXPECT_FALSE (c.end > turn.loneFrom && c.start < turn.loneTo) << planner_test::describe ({ c });
            plantedFound += c.on && c.start >= turn.pauseFrom && c.end <= turn.pauseTo ? 1 : 0;
        }
        EXPECT_EQ (plantedFound, 1) << planner_test::describe (cuts);
    }
}
