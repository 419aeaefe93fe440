#include "ListeningFixtures.h"
#include "PlannerFixtures.h"
#include "SpokenCall.h"
#include "StudioNoise.h"

#include "autoedit/LevelStatistics.h"
#include "autoedit/PlannerWork.h"
#include "autoedit/VoicePrint.h"
#include "document/StoreWriter.h"

#include <map>

using autoedit::Analysis;

namespace
{
constexpr double rate = 44100.0;

/** One word of a made-up stretch: the espeak-ng voice, the word, its speed
    in words a minute, whether it comes down a telephone line, and how much
    softer than the others it is said. */
struct Spoken
{
    const char* voice;
    const char* word;
    int speed = 160;
    bool phone = false;
    float gainDb = 0.0f; // said this much softer than the others
};

/** Words spoken one by one by espeak-ng, 0.12 s apart from 0.5 s, with their
    true times, over a white noise floor: an analysis whose words are those
    times, said by the recogniser with the given confidence. */
class SpokenWords
{
public:
    SpokenWords (const std::vector<Spoken>& spoken, float floorDb, float confidence = 0.95f)
    {
        std::vector<juce::AudioBuffer<float>> pieces;
        double t = 0.5;
        for (const auto& s : spoken)
        {
            pieces.push_back (speak (s));
            pieces.back().applyGain (juce::Decibels::decibelsToGain (s.gainDb));
            const auto length = pieces.back().getNumSamples() / rate;
            autoedit::Word w = planner_test::makeWord (s.word, t, t + length);
            w.confidence = confidence;
            analysis.words.push_back (w);
            t += length + 0.12;
        }
        const auto total = (int) ((t + 0.5) * rate);
        juce::AudioBuffer<float> audio (1, total);
        audio.clear();
        for (size_t i = 0; i < pieces.size(); ++i)
            audio.addFrom (0, (int) (analysis.words[i].start * rate), pieces[i], 0, 0, pieces[i].getNumSamples());
        autoedit::test::addNoiseFloor (audio, floorDb);

        analysis.rate = rate;
        analysis.channels = 1;
        analysis.length = total;
        analysis.audio = makeLayout ({ { storeFromBuffer (audio), 0, total } }, 1);
        autoedit::measureLevels (analysis);
    }

    Analysis analysis;

private:
    juce::AudioBuffer<float> speak (const Spoken& s)
    {
        if (juce::String (s.voice) == "noise")
        {
            // A breath or a rustle: 0.3 s of white noise, not a voice.
            juce::AudioBuffer<float> burst (1, (int) (0.3 * rate));
            burst.clear();
            autoedit::test::addNoiseFloor (burst, -28.0f, 3);
            return burst;
        }
        const auto key = juce::String (s.voice) + "/" + s.word + "/" + juce::String (s.speed) + (s.phone ? "/phone" : "");
        static std::map<juce::String, juce::AudioBuffer<float>> cache;
        if (auto found = cache.find (key); found != cache.end())
            return found->second;

        const auto raw = folder.getFile().getChildFile ("raw.wav"), coloured = folder.getFile().getChildFile ("coloured.wav");
        juce::AudioBuffer<float> trimmed;
        juce::StringArray convert { "sox", raw.getFullPathName(), "-r", "44100", "-c", "1", "-b", "32", "-e", "floating-point",
                                    coloured.getFullPathName() };
        convert.addArray (autoedit::test::voiceColour (! s.phone));
        if (! autoedit::test::runTool ({ "espeak-ng", "-v", s.voice, "-s", juce::String (s.speed), "-w", raw.getFullPathName(), s.word })
            || ! autoedit::test::runTool (convert))
            return trimmed;

        trimmed = autoedit::test::readSoundOnly (coloured);
        if (trimmed.getNumSamples() == 0)
        {
            trimmed.setSize (1, 1);
            trimmed.clear();
        }
        cache[key] = trimmed;
        return trimmed;
    }

    juce::TemporaryFile folder;
    struct MadeFolder
    {
        explicit MadeFolder (const juce::File& f) { f.createDirectory(); }
    } made { folder.getFile() };
};

const float floors[] = { -80.0f, -60.0f };

/** Adds a short 140 Hz voice (its first twelve harmonics, each at amplitude)
    under a sine envelope, length samples long from sample `from`. */
void addShortVoice (juce::AudioBuffer<float>& call, double callRate, int from, int length, float amplitude)
{
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / callRate;
        const auto envelope = (float) std::sin (juce::MathConstants<double>::pi * i / length);
        float s = 0.0f;
        for (int h = 1; h <= 12; ++h)
            s += (float) std::sin (juce::MathConstants<double>::twoPi * 140.0 * h * t);
        call.addSample (0, from + i, amplitude * envelope * s);
    }
}
/** The analysis of one mono call, for a voice print of it. */
Analysis monoAnalysisOf (const juce::AudioBuffer<float>& call, double callRate)
{
    Analysis a;
    a.rate = callRate;
    a.channels = 1;
    a.length = call.getNumSamples();
    a.audio = autoedit::test::layoutOf (call);
    return a;
}
} // namespace

// The same word said twice sounds alike, even at another speed or down the
// phone; a word and its neighbour misheard as a repeat of it do not.
TEST (VoicePrint, TakesOfTheSameWordsSoundAlikeAndMisheardRepeatsDoNot)
{
    struct Case
    {
        std::vector<Spoken> takes; // first take, second take
        bool alike;
    };
    const std::vector<Case> cases {
        { { { "en-us", "we" }, { "en-us", "we", 175 } }, true },
        { { { "en-gb", "people" }, { "en-gb", "people", 140 } }, true },
        { { { "en-us+f3", "season", 160, true }, { "en-us+f3", "season", 180, true } }, true },
        { { { "en-us+m7", "we" }, { "en-us+m7", "will" } }, false },
        { { { "en-us", "we" }, { "en-us", "will" } }, false },
        { { { "en-gb+f2", "the", 160, true }, { "en-gb+f2", "bridge", 160, true } }, false },
        { { { "en-us+f3", "it", 160, true }, { "en-us+f3", "is", 160, true } }, false },
    };
    for (const auto floorDb : floors)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.takes[0].word) + " / " + c.takes[1].word + " " + c.takes[0].voice + " at "
                          + juce::String (floorDb) + " dB");
            SpokenWords spoken (c.takes, floorDb);
            const auto& w = spoken.analysis.words;
            autoedit::VoicePrint voice (spoken.analysis);
            const auto d = voice.takesDistance (w[0].start, w[0].end, w[1].start, w[1].end);
            EXPECT_GE (d, 0.0);
            EXPECT_EQ (d <= autoedit::VoicePrint::sameTakesDistance, c.alike) << "distance " << d;
        }
    }
}

// A filler is one held voiced sound; words misheard as one are not.
TEST (VoicePrint, FillersSoundLikeOneHeldVoicedSound)
{
    struct Case
    {
        Spoken said;
        bool filler;
    };
    const std::vector<Case> cases {
        { { "en-us", "um" }, true },
        { { "en-gb", "uh" }, true },
        { { "en-us+f3", "ah", 160, true }, true },
        { { "en-us+m7", "er" }, true },
        { { "en-us", "are bags" }, false },
        { { "en-gb", "but" }, false },
        { { "en-us+f3", "season", 160, true }, false },
        { { "en-gb+f2", "happens", 160, true }, false },
        { { "en-gb", "erm" }, true },
        { { "en-us", "we" }, false },
        { { "en-gb", "a" }, false },
    };
    for (const auto floorDb : floors)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.said.word) + " " + c.said.voice + " at " + juce::String (floorDb) + " dB");
            SpokenWords spoken ({ c.said }, floorDb);
            const auto& w = spoken.analysis.words[0];
            autoedit::VoicePrint voice (spoken.analysis);
            const auto sound = voice.describe (w.start, w.end);
            EXPECT_TRUE (sound.heard);
            EXPECT_EQ (voice.soundsLikeFiller (w.start, w.end), c.filler)
                << "voiced " << sound.voiced << ", change " << sound.change;
        }
    }
}

// A recogniser sure of words it got wrong: a repeat or a filler resting on
// its words alone is applied only when the audio bears it out, and is
// otherwise listed unticked with the reason.
TEST (VoicePrint, ConfidentMishearingsAreListedButNotApplied)
{
    struct Case
    {
        const char* what;
        std::vector<Spoken> said;
        size_t misheard;         // the word the recogniser wrote as heard
        const char* heard;
        int kind;
        bool applied;
        const char* reason;
    };
    const std::vector<Case> cases {
        { "we we over we will", { { "en-us", "so" }, { "en-us", "we" }, { "en-us", "will" }, { "en-us", "go" } }, 2, "we",
          autoedit::Repeat, false, "The takes don't sound alike" },
        { "we we said twice", { { "en-us", "so" }, { "en-us", "we" }, { "en-us", "we", 175 }, { "en-us", "go" } }, 2, "we",
          autoedit::Repeat, true, "" },
        { "ah over are bags", { { "en-us+f3", "well", 160, true }, { "en-us+f3", "are bags", 160, true }, { "en-us+f3", "then", 160, true } },
          1, "ah", autoedit::Filler, false, "It doesn't sound like an um or an er" },
        { "uh said", { { "en-gb", "well" }, { "en-gb", "uh" }, { "en-gb", "then" } }, 1, "uh", autoedit::Filler, true, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SpokenWords spoken (c.said, -70.0f);
        auto& a = spoken.analysis;
        a.words[c.misheard].text = c.heard;
        a.words[c.misheard].norm = c.heard;

        const auto cuts = autoedit::planCuts (a, 1, 0, planner_test::options());
        const auto found = std::find_if (cuts.begin(), cuts.end(), [&] (const autoedit::Cut& k) { return k.kind == c.kind; });
        ASSERT_NE (found, cuts.end()) << planner_test::describe (cuts);
        EXPECT_EQ (found->on, c.applied);
        EXPECT_EQ (found->offByDefault, ! c.applied);
        EXPECT_EQ (found->offReason, c.reason);

        // With the second listen's words to check them, the recogniser's stand.
        a.secondListenRan = true;
        const auto checked = autoedit::planCuts (a, 1, 0, planner_test::options());
        const auto again = std::find_if (checked.begin(), checked.end(), [&] (const autoedit::Cut& k) { return k.kind == c.kind; });
        ASSERT_NE (again, checked.end());
        EXPECT_TRUE (again->on);
    }
}

// A filler must be a sound of its own. The recogniser hears a drawn-out "I"
// as "ah" gliding on into "i", both words sure, and the "ah" alone is as
// steady as a held filler: it is listed, not applied, because the voice runs
// on from it into the next word with no dip to quiet. A held "uh" that the
// recogniser stretches up to the next word still stands apart by its pause.
TEST (VoicePrint, AFillerThatRunsIntoTheNextWordIsListedButNotApplied)
{
    struct Case
    {
        const char* what;
        Spoken said;
        bool split;  // the recogniser wrote the first part as "ah", the rest as "i"
        bool applied;
    };
    const std::vector<Case> cases {
        { "a drawn-out I heard as ah i", { "en-gb", "I", 80 }, true, false },
        { "a drawn-out I in another voice", { "en-us+f3", "I", 80 }, true, false },
        { "a held uh stretched up to the next word", { "en-gb", "uh", 80 }, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SpokenWords spoken ({ { "en-gb", "well" }, c.said, { "en-gb", "then" } }, -70.0f, 0.97f);
        auto& w = spoken.analysis.words;
        if (c.split)
        {
            const auto middle = w[1].start + 0.55 * (w[1].end - w[1].start);
            auto rest = planner_test::makeWord ("i", middle, w[1].end);
            rest.confidence = 0.97f;
            w[1] = planner_test::makeWord ("ah", w[1].start, middle);
            w[1].confidence = 0.97f;
            w.insert (w.begin() + 2, rest);
        }
        else
        {
            w[1].end = w[2].start;
        }

        const auto cuts = autoedit::planCuts (spoken.analysis, 1, 0, planner_test::options());
        const auto found = std::find_if (cuts.begin(), cuts.end(), [] (const autoedit::Cut& k) { return k.kind == autoedit::Filler; });
        ASSERT_NE (found, cuts.end()) << planner_test::describe (cuts);
        EXPECT_EQ (found->on, c.applied);
        EXPECT_EQ (found->offReason, c.applied ? "" : "It runs into the words around it: maybe part of a longer word");
    }
}

// Between two words the recogniser was sure of, a sound it wrote no word for
// is cut as a wordless sound only when it is no voice: a word it missed (or
// the voiced start of one) stays, a rustle goes.
TEST (VoicePrint, AWordlessSoundThatSoundsLikeAWordIsListedButNotApplied)
{
    struct Case
    {
        Spoken between;
        bool applied;
    };
    const std::vector<Case> cases {
        { { "en-us+f3", "season", 160, true }, false },
        { { "en-gb", "happens" }, false },
        { { "en-us", "fast" }, false },
        { { "en-us+f3", "six" }, false },
        { { "noise", "rustle" }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.between.word);
        SpokenWords spoken ({ { "en-us", "so" }, c.between, { "en-us", "then" } }, -70.0f);
        auto& a = spoken.analysis;
        a.words.erase (a.words.begin() + 1); // unheard

        const auto cuts = autoedit::planCuts (a, 1, 0, planner_test::options());
        const auto found = std::find_if (cuts.begin(), cuts.end(), [&] (const autoedit::Cut& k) { return k.kind == autoedit::Sound; });
        ASSERT_NE (found, cuts.end()) << planner_test::describe (cuts);
        EXPECT_EQ (found->on, c.applied);
        EXPECT_EQ (found->offReason, c.applied ? "" : "It sounds like a voice, not a noise");
    }
}

// In a voice-over the breath between two words is turned down. A soft word
// the recogniser missed or timed short (a drawn-out word trailing off) can
// lie at a breath's level in the gap, but it holds a pitch and keeps its
// level.
TEST (VoicePrint, OnlyUnvoicedSoundBetweenWordsIsTurnedDownAsABreath)
{
    struct Case
    {
        const char* what;
        Spoken between;
        bool breath;
    };
    const std::vector<Case> cases {
        { "a breath", { "noise", "breath", 160, false, -12.0f }, true },
        { "a drawn-out so trailing off", { "en-gb", "so", 70, false, -28.0f }, false },
        { "a soft are in another voice", { "en-us+f3", "are", 80, false, -28.0f }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SpokenWords spoken ({ { "en-gb", "we" }, { "en-gb", "went" }, { "en-gb", "home" }, c.between,
                              { "en-gb", "then" }, { "en-gb", "we" }, { "en-gb", "slept" } },
                            -70.0f);
        auto& a = spoken.analysis;
        const auto said = a.words[3];
        a.words.erase (a.words.begin() + 3); // unheard

        const auto cuts = autoedit::planCuts (a, 1, 1, planner_test::options());
        const auto turnedDown = std::count_if (cuts.begin(), cuts.end(), [&] (const autoedit::Cut& k)
                                               { return k.kind == autoedit::Breath && k.on && k.start < said.end && k.end > said.start; });
        EXPECT_EQ (turnedDown, c.breath ? 1 : 0) << planner_test::describe (cuts);
    }
}

// A short word under a line's noise can show its pitch in one window only.
// That window counts as a voice at every rate a call comes in, as it does
// at 16 kHz, while the line's noise alone holds none.
TEST (VoicePrint, OnePitchWindowIsAVoiceAtEveryRate)
{
    for (const double callRate : { 16000.0, 22050.0, 44100.0, 48000.0 })
    {
        SCOPED_TRACE (callRate);
        const auto total = (int) (2.0 * callRate);
        juce::AudioBuffer<float> call (1, total);
        call.clear();
        autoedit::test::addLineNoise (call, callRate, -40.0f, 0.0, 2.0, 12);
        // 30 ms of a 140 Hz voice (its first twelve harmonics), at its middle 4 dB
        // over the line: its pitch reaches the floor in one window.
        const auto from = (int) (1.0 * callRate), length = (int) (0.03 * callRate);
        const auto amplitude = std::pow (10.0f, -36.0f / 20.0f) * std::sqrt (2.0f / 12.0f);
        addShortVoice (call, callRate, from, length, amplitude);
        const auto a = monoAnalysisOf (call, callRate);
        autoedit::VoicePrint print (a);
        EXPECT_FALSE (print.voicedStretches (0.9, 1.1, -37.0, autoedit::shortestVoice).empty());
        EXPECT_TRUE (print.voicedStretches (0.0, 0.95, -37.0, autoedit::shortestVoice).empty());
        EXPECT_TRUE (print.voicedStretches (1.05, 2.0, -37.0, autoedit::shortestVoice).empty());
    }
}

// A room's pink noise piles its power up at the low end, where a voice's
// pitch lies: it stays alike to itself over every short lag, but it never
// falls away and comes back as a voice's waveform does each period. Pink
// room noise is no voice at any level or rate, while a short voice over it
// still is.
TEST (VoicePrint, PinkRoomNoiseIsNoVoice)
{
    for (const double callRate : { 16000.0, 44100.0, 48000.0 })
        for (const float roomDb : { -48.0f, -42.0f })
        {
            SCOPED_TRACE (juce::String (callRate) + " Hz, room noise at " + juce::String (roomDb) + " dBFS");
            const auto total = (int) (3.0 * callRate);
            juce::AudioBuffer<float> call (1, total);
            call.clear();
            autoedit::test::addRoomNoise (call, fx::noisePink, roomDb);
            // 60 ms of a 140 Hz voice (its first twelve harmonics) 6 dB over the noise.
            const auto from = (int) (2.0 * callRate), length = (int) (0.06 * callRate);
            const auto amplitude = std::pow (10.0f, (roomDb + 6.0f) / 20.0f) * std::sqrt (2.0f / 12.0f);
            addShortVoice (call, callRate, from, length, amplitude);
            const auto a = monoAnalysisOf (call, callRate);
            autoedit::VoicePrint print (a);
            // Every frame of the noise louder than its own average is looked at.
            EXPECT_TRUE (print.voicedStretches (0.0, 1.95, roomDb, autoedit::shortestVoice).empty());
            EXPECT_FALSE (print.voicedStretches (1.95, 2.1, roomDb, autoedit::shortestVoice).empty());
        }
}

// The voicing measure itself, a frame every 10 ms over a minute of a room's
// noise alone: pink noise piles its power up under 150 Hz, where a few of
// its cycles in a frame can rise and fall like a period of a voice, and is
// looked at only above that; white noise has nothing there. Either reaches
// the voicing bar in fewer than one frame in 250 (pink noise measured with
// its low end left in reaches it in one in 100 to 160).
TEST (Voicing, RoomNoiseAloneIsSeldomVoiced)
{
    for (const int colour : { (int) fx::noisePink, (int) fx::noiseWhite })
        for (const double callRate : { 16000.0, 44100.0, 48000.0 })
        {
            SCOPED_TRACE (juce::String (colour == fx::noisePink ? "pink" : "white") + " noise at " + juce::String (callRate) + " Hz");
            const auto total = (int) (60.0 * callRate);
            juce::AudioBuffer<float> noise (1, total);
            noise.clear();
            autoedit::test::addRoomNoise (noise, colour, -42.0f, 2);
            const Voicing voicing (callRate);
            const auto low = voicing.lowBand (noise.getReadPointer (0), total);
            std::vector<float> scratch;
            int frames = 0, voiced = 0;
            for (long long centre = 0; centre < (long long) low.size(); centre += (long long) (0.01 * voicing.lowRate))
            {
                ++frames;
                voiced += voicing.measure (low, centre, scratch).isVoiced() ? 1 : 0;
            }
            EXPECT_LT (voiced * 250, frames) << voiced << " of " << frames << " frames voiced";
        }
}

// A soft voice under a room's broad noise: white noise at -42 dBFS spreads
// its power over the whole band, a voice keeps its power low, where its
// pitch lies. 80 ms of a 140 Hz voice 4 dB under the noise raises the whole
// band's level by about 1.5 dB, under a floor 3 dB over the noise, yet in
// the voice's own band it stands well over that noise's share of the
// floor: it is a voice there. The noise alone is none.
TEST (VoicePrint, ASoftVoiceUnderBroadNoiseReachesTheFloorInTheVoicesBand)
{
    for (const double callRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (callRate);
        const float roomDb = -42.0f;
        const auto total = (int) (3.0 * callRate);
        juce::AudioBuffer<float> call (1, total);
        call.clear();
        autoedit::test::addRoomNoise (call, fx::noiseWhite, roomDb, 3);
        const auto from = (int) (2.0 * callRate), length = (int) (0.08 * callRate);
        const auto amplitude = std::pow (10.0f, (roomDb - 4.0f) / 20.0f) * std::sqrt (2.0f / 12.0f);
        addShortVoice (call, callRate, from, length, amplitude);
        const auto a = monoAnalysisOf (call, callRate);
        autoedit::VoicePrint print (a);
        const auto floorDb = roomDb + autoedit::voiceOverNoiseDb;
        EXPECT_FALSE (print.voicedStretches (1.0, 2.5, floorDb, autoedit::shortestVoice).empty());
        EXPECT_TRUE (print.voicedStretches (0.0, 1.95, floorDb, autoedit::shortestVoice).empty());
    }
}
