#include "PlannerFixtures.h"
#include "SpokenCall.h"
#include "StudioNoise.h"

#include "autoedit/LevelStatistics.h"
#include "autoedit/SilenceMap.h"
#include "document/StoreWriter.h"

using autoedit::Analysis;

namespace
{
constexpr double rate = 16000.0;

/** A phone-in whose caller's line hisses right at the call's quiet level:
    the presenter, loud in a quiet studio, sets that level 20 dB under the
    call's speech, and the line's noise lies on it, its frames flickering
    over and under. The caller's turn holds a planted pause of line hiss
    with a soft word on either side, said 3 dB over the hiss: one the
    recogniser dropped, one it wrote. The analysis holds the written words,
    one presenter and one caller turn, and the levels measured from the
    audio. */
struct HissingLine
{
    HissingLine (const juce::String& synth, const juce::String& voice, const char* droppedWord, const char* writtenWord)
    {
        enum class Kind { presenter, caller, softDropped, softWritten };
        struct Said
        {
            const char* word;
            Kind kind;
            double pauseAfter;
        };
        const Said script[] { { "good", Kind::presenter, 0.0 },    { "morning", Kind::presenter, 0.0 },
                              { "caller", Kind::presenter, 1.5 },  { "well", Kind::caller, 0.0 },
                              { "the", Kind::caller, 0.0 },        { "bus", Kind::caller, 0.0 },
                              { "came", Kind::caller, 0.0 },       { droppedWord, Kind::softDropped, 1.6 },
                              { writtenWord, Kind::softWritten, 0.0 }, { "time", Kind::caller, 0.0 },
                              { "again", Kind::caller, 0.0 },      { "today", Kind::caller, 0.0 } };
        juce::TemporaryFile folder;
        folder.getFile().createDirectory();

        struct Piece
        {
            double at;
            juce::AudioBuffer<float> audio;
            bool soft;
        };
        std::vector<Piece> pieces;
        double t = 0.4, callerFrom = 0.0, presenterTo = 0.0;
        for (const auto& s : script)
        {
            const bool presenter = s.kind == Kind::presenter;
            auto audio = presenter ? autoedit::test::spokenWord (folder.getFile(), "espeak-ng", "en-us", s.word, true, rate)
                                   : autoedit::test::spokenWord (folder.getFile(), synth, voice, s.word, false, rate);
            if (audio.getNumSamples() == 0)
                return;
            // Every word at -24 dBFS RMS; the soft ones are set once the
            // call's quiet level is known.
            const auto rms = audio.getRMSLevel (0, 0, audio.getNumSamples());
            audio.applyGain (std::pow (10.0f, -24.0f / 20.0f) / std::max (rms, 1.0e-9f));
            const auto length = audio.getNumSamples() / rate;
            if (! presenter && callerFrom == 0.0)
                callerFrom = t;
            if (s.kind != Kind::softDropped)
            {
                analysis.words.push_back (planner_test::makeWord (s.word, t, t + length));
                analysis.words.back().confidence = 0.95f;
                analysis.words.back().presenter = presenter;
            }
            if (s.kind == Kind::softDropped)
                dropped = { t, t + length };
            if (s.kind == Kind::softWritten)
                written = { t, t + length };
            if (presenter)
                presenterTo = t + length;
            pieces.push_back ({ t, std::move (audio), s.kind == Kind::softDropped || s.kind == Kind::softWritten });
            t += length + 0.12;
            if (s.pauseAfter > 0.0)
            {
                if (s.kind == Kind::softDropped)
                    pause = { t - 0.12, t - 0.12 + s.pauseAfter };
                t += s.pauseAfter - 0.12;
            }
        }
        const auto total = (int) ((t + 0.4) * rate);
        juce::AudioBuffer<float> call (1, total);
        const auto mix = [&] (bool withSoft, float softGain)
        {
            call.clear();
            for (const auto& piece : pieces)
                if (withSoft || ! piece.soft)
                    call.addFrom (0, (int) (piece.at * rate), piece.audio, 0, 0, piece.audio.getNumSamples(), piece.soft ? softGain : 1.0f);
            autoedit::test::addNoiseFloor (call, -75.0f);
        };

        analysis.rate = rate;
        analysis.channels = 1;
        analysis.length = total;
        analysis.speakersKnown = true;
        analysis.turns = { { 0.3, presenterTo + 0.1, true }, { callerFrom - 0.1, t, false } };

        // The quiet level the loud words set, then the line's hiss on it and
        // the soft words 3 dB over the hiss.
        mix (false, 0.0f);
        analysis.audio = makeLayout ({ { storeFromBuffer (call), 0, total } }, 1);
        autoedit::measureLevels (analysis);
        const auto hissDb = analysis.quietDb + 0.5f;
        mix (true, std::pow (10.0f, (hissDb + 3.0f + 24.0f) / 20.0f));
        autoedit::test::addBandNoise (call, rate, 300.0, 3400.0, hissDb, callerFrom - 0.1, t, 12);
        analysis.audio = makeLayout ({ { storeFromBuffer (call), 0, total } }, 1);
        autoedit::measureLevels (analysis);
    }

    Analysis analysis;
    autoedit::TimeRange dropped, written, pause;
};

struct Case
{
    const char* synth;
    const char* voice;
    const char* dropped;
    const char* written;
};

const Case cases[] { { "flite", "awb", "six", "fifth" }, { "flite", "rms", "this", "six" }, { "espeak-ng", "en-gb", "fifth", "this" },
                     { "espeak-ng", "en-us", "six", "this" } };

bool overlaps (const autoedit::Cut& cut, const autoedit::TimeRange& range)
{
    return cut.end > range.first && cut.start < range.second;
}
} // namespace

// The line's hiss flickering over and under the call's quiet level broke
// every pause on the line into pieces too short to cut. In a stretch of
// turns long enough to hold its floor, the quiet level keeps clear of that
// floor, so the planted pause is found; the soft words either side, whose
// quieter frames now fall under that level too, keep out of it by their
// pitch (the one the recogniser dropped) or by being written.
TEST (LineHiss, APauseOnALineHissingAtTheQuietLevelIsFoundAndSoftWordsBesideItStay)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.synth) + " " + c.voice + ": " + c.dropped + ", " + c.written);
        HissingLine line (c.synth, c.voice, c.dropped, c.written);
        ASSERT_GT (line.pause.second, line.pause.first);

        const autoedit::SilenceMap map (line.analysis);
        ASSERT_EQ (map.stretches.size(), 2u);
        const auto& caller = map.stretches[1];
        EXPECT_NEAR (caller.noiseDb, line.analysis.quietDb, 1.5f) << "the line hisses at the call's quiet level";

        const auto cuts = autoedit::planCuts (line.analysis, 1, 0, planner_test::options());
        int plantedFound = 0;
        for (const auto& cut : cuts)
        {
            SCOPED_TRACE (planner_test::describe ({ cut }));
            EXPECT_FALSE (cut.on && (overlaps (cut, line.dropped) || overlaps (cut, line.written)));
            if (cut.kind != autoedit::Pause)
                continue;
            EXPECT_FALSE (overlaps (cut, line.dropped) || overlaps (cut, line.written));
            plantedFound += cut.on && cut.start >= line.pause.first && cut.end <= line.pause.second ? 1 : 0;
        }
        EXPECT_EQ (plantedFound, 1) << planner_test::describe (cuts);
    }
}
