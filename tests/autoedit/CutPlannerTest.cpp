/*
 * Checks planCuts, which turns an analysis (timed words, levels, turns, overlaps) into a list of
 * proposed cuts. Most tests are tables: a row builds an analysis from a word list, adjusts it, and
 * names the cuts expected at a given level and mode. Since the words sit on a fixed time grid,
 * expected edges can be worked out by hand: the word's time, a margin that depends on the kind,
 * and the snap to quiet. The later tests look at whether a cut is on, and at the reason given when
 * it is not, depending on confidence and on whether a second listen ran.
 */
#include "ListeningFixtures.h"
#include "PlannerFixtures.h"
#include "autoedit/SilenceMap.h"

#include <functional>

using namespace planner_test;
using autoedit::Analysis;

namespace
{
// Local names for the planner's kinds, so that the tables can use them as plain integers without a
// prefix.
enum
{
    Filler = autoedit::Filler,
    Repeat = autoedit::Repeat,
    Pause = autoedit::Pause,
    Presenter = autoedit::Presenter,
    Overlap = autoedit::Overlap,
    Sound = autoedit::Sound,
    Breath = autoedit::Breath,
    Swearing = autoedit::Swearing,
    PersonalInfo = autoedit::PersonalInfo,
    IntroOutro = autoedit::IntroOutro
};

// planCuts takes the level and the mode as neighbouring integers; with bare numbers a swapped pair
// would still compile.
constexpr int light = 0, standard = 1, aggressive = 2;
constexpr int phoneIn = 0, voiceOver = 1;

struct Row
{
    const char* what;
    // A function rather than a finished analysis, so that the analysis is built afresh when the
    // row runs and no row can change another's data.
    std::function<Analysis()> make;
    int level;
    int mode;
    autoedit::PlanOptions options;
    // The cuts wanted, in order; an empty list means that nothing may be proposed. The values
    // after a label are on, gain and bleep, then applicable and off by default. Left out, they
    // stand for an ordinary cut that is on.
    std::vector<Want> cuts;
};

Analysis words (std::vector<autoedit::WordListLine> lines, bool speakersKnown = false, int singleVoice = 0)
{
    return autoedit::makeWordListAnalysis (lines, speakersKnown, singleVoice);
}

// Makes the analysis and then applies edit to it, so an edit can rely on word times and levels
// that are already in place.
template <typename Edit>
std::function<Analysis()> edited (std::vector<autoedit::WordListLine> lines, bool speakersKnown, Edit edit)
{
    // Captures by value because the closure runs in runRows, long after the parameters of edited
    // are gone. The closure is not mutable, so edit must be callable as const.
    return [=]
    {
        auto a = words (lines, speakersKnown);
        edit (a);
        return a;
    };
}

std::function<Analysis()> plain (std::vector<autoedit::WordListLine> lines, bool speakersKnown = false)
{
    return [=] { return words (lines, speakersKnown); };
}

void runRows (const std::vector<Row>& rows)
{
    for (auto& row : rows)
    {
        // Puts the row's text into failure messages raised inside expectCuts, which otherwise
        // could not tell which row failed.
        SCOPED_TRACE (row.what);
        const auto analysis = row.make();
        expectCuts (autoedit::planCuts (analysis, row.level, row.mode, row.options), row.cuts);
    }
}
} // namespace

// Word k of a word-list analysis runs from 0.5 + 0.4 k to 0.8 + 0.4 k; its
// audio is silent, so snapping moves an edge to the middle window's centre,
// 5 ms on, but never into a word beside the cut: a repeat's end, at the
// start of the take it keeps, stays there.
TEST (CutPlanner, Fillers)
{
    // In the first row "um" is word 1, from 0.9 to 1.2 s. A margin of 20 ms on each side gives
    // 0.88 to 1.22, and the snap moves both edges on by 5 ms, to 0.885 and 1.225.
    runRows ({
        { "a filler between two words is cut over its sound, widened into the silence around it",
          plain ({ C ("well um so") }), standard, phoneIn, options(),
          { { Filler, 0.885, 1.225, "\"um\"" } } },
        { "the loudest of two sounds in the filler's window is its sound",
          edited ({ C ("well um so") }, false,
                  [] (Analysis& a)
                  {
                      // Levels are in frames of 10 ms, so frame 100 is 1.0 s. Silencing 1.0-1.1 s
                      // splits the word's sound in two; the part from 1.1 s is the louder one, so
                      // the cut starts at 1.1 - 0.02 + 0.005 = 1.085.
                      setLevel (a, 100, 110, -60.0f);
                      setLevel (a, 110, 120, -10.0f);
                  }),
          standard, phoneIn, options(), { { Filler, 1.085, 1.265, "\"um\"" } } },
        { "a filler put back from the second listen with no sound around it gets no cut",
          edited ({ C ("well um so") }, false,
                  [] (Analysis& a)
                  {
                      // added marks the filler as put in by another listen. Frames 85 to 125 cover
                      // the word with room on both sides, so no sound is left to prove it. The
                      // next row has the same silence without the mark, and there the word's own
                      // times are used.
                      a.words[1].added = true;
                      setLevel (a, 85, 125, -60.0f);
                  }),
          standard, phoneIn, options(), {} },
        { "the same filler, not put back, is cut over its own times",
          edited ({ C ("well um so") }, false, [] (Analysis& a) { setLevel (a, 85, 125, -60.0f); }), standard,
          phoneIn, options(), { { Filler, 0.885, 1.225, "\"um\"" } } },
        { "a filler alone in its turn is offered as a sound",
          edited ({ C ("so"), P ("Um,"), C ("okay") }, true,
                  [] (Analysis& a)
                  {
                      // The turns meet in the middle of the gaps between the words, so the middle
                      // turn holds the filler and nothing else. Such a filler may be an answer, so
                      // it is listed as a sound with a question in its label.
                      a.turns = { { 0.45, 0.85, false }, { 0.85, 1.25, true }, { 1.25, 1.65, false } };
                  }),
          standard, phoneIn, options(), { { Sound, 0.885, 1.225, "\"Um\" on its own: a word?" } } },
    });
}

TEST (CutPlanner, RepeatsAndRetakes)
{
    // A repeat runs from the start of the first take to the start of the last, which is the one
    // kept. With "i think" said three times the kept take begins at word 4, at 0.5 + 4 * 0.4 = 2.1
    // s. Takes may be further apart in voice-over than in a phone-in: the same 1.6 s gap gives a
    // repeat in one and a pause in the other. "had had" and "you, you" are left alone as ordinary
    // speech.
    runRows ({
        { "the the", plain ({ C ("well the the end") }), standard, phoneIn, options(),
          { { Repeat, 0.905, 1.3, "\"the the\"" } } },
        { "i think twice", plain ({ C ("i think i think so") }), standard, phoneIn, options(),
          { { Repeat, 0.505, 1.3, "\"i think\" twice" } } },
        { "i think three times", plain ({ C ("i think i think i think so") }), standard, phoneIn, options(),
          { { Repeat, 0.505, 2.1, "\"i think\" 3 times" } } },
        { "had had is no repeat", plain ({ C ("we had had enough") }), standard, phoneIn, options(), {} },
        { "you, you is no repeat", plain ({ C ("I know you, you see") }), standard, phoneIn, options(), {} },
        { "you you is", plain ({ C ("I know you you see") }), standard, phoneIn, options(),
          { { Repeat, 1.305, 1.7, "\"you you\"" } } },
        { "no repeats at Light", plain ({ C ("well the the end") }), light, phoneIn, options(), {} },
        { "a retake in voice-over runs over the full stop",
          [] { return words ({ C ("we sell cars. we sell cars every day") }, false, 1); }, standard, voiceOver,
          options(), { { Repeat, 0.505, 1.7, "Retake: \"we sell cars\"" } } },
        { "three takes of a retake",
          [] { return words ({ C ("we sell cars. we sell cars. we sell cars every day") }, false, 1); }, standard,
          voiceOver, options(), { { Repeat, 0.505, 2.9, "Retake: \"we sell cars\" (3 takes)" } } },
        { "a long retake names its first six words",
          [] { return words ({ C ("alpha beta gamma delta epsilon zeta eta alpha beta gamma delta epsilon zeta eta") },
                            false, 1); },
          standard, voiceOver, options(),
          { { Repeat, 0.505, 3.3, "Retake: \"alpha beta gamma delta epsilon zeta...\"" } } },
        { "in a phone-in the full stop stops it",
          plain ({ C ("we sell cars. we sell cars every day") }), standard, phoneIn, options(), {} },
        { "takes 1.6 s apart are a repeat in voice-over",
          edited ({ C ("i think i think") }, false, [] (Analysis& a) { shiftWords (a, 2, 1.5); }), standard,
          voiceOver, options(), { { Repeat, 0.505, 2.8, "\"i think\" twice" } } },
        { "but a pause in a phone-in",
          edited ({ C ("i think i think") }, false, [] (Analysis& a) { shiftWords (a, 2, 1.5); }), standard,
          phoneIn, options(), { { Pause, 1.430, 2.580, "1.6 s pause, to 0.45 s" } } },
        { "takes by two speakers are no repeat", plain ({ C ("so the"), P ("the"), C ("end") }, true), standard,
          phoneIn, options(), {} },
    });
}

TEST (CutPlanner, PausesBreathsAndSounds)
{
    // Words are normally 0.1 s apart, so moving word 1 and those after it by 0.9 s leaves a
    // silence of exactly 1.0 s, from 0.8 to 1.8 s.
    const auto oneSecond = [] (Analysis& a) { shiftWords (a, 1, 0.9); };
    // A pause is shortened from the middle, leaving half of the kept silence on each side. For
    // 0.45 s that is 0.225 s: 0.8 + 0.225 + 0.005 = 1.030 and 1.8 - 0.225 + 0.005 = 1.580. At
    // Aggressive the 0.6 s of silence after the last word is long enough to be a pause as well.
    runRows ({
        { "a 1.0 s silence is a pause at Standard", edited ({ C ("hello there") }, false, oneSecond), standard,
          phoneIn, options(), { { Pause, 1.030, 1.580, "1.0 s pause, to 0.45 s" } } },
        { "not at Light", edited ({ C ("hello there") }, false, oneSecond), light, phoneIn, options(), {} },
        { "at Aggressive it leaves 0.3 s", edited ({ C ("hello there") }, false, oneSecond), aggressive, phoneIn,
          options(),
          { { Pause, 0.955, 1.655, "1.0 s pause, to 0.3 s" }, { Pause, 2.255, 2.555, "0.6 s pause, to 0.3 s" } } },
        { "an untimed word in the silence keeps it",
          edited ({ C ("hello there") }, false,
                  [&] (Analysis& a)
                  {
                      // The shift has to come first. Inserted earlier, "and" would itself be word
                      // 1 and would move along with "there", out of the silence it is meant to sit
                      // in.
                      oneSecond (a);
                      a.words.insert (a.words.begin() + 1, makeWord ("and", 1.3, 1.35, true));
                  }),
          standard, phoneIn, options(), {} },
        { "a swear word next to the silence leaves the pause",
          edited ({ C ("hello shit") }, false, oneSecond), standard, phoneIn, options(),
          { { Pause, 1.030, 1.580, "1.0 s pause, to 0.45 s" },
            { Swearing, 1.780, 2.120, "\"s**t\", bleeped", true, 0.0f, true } } },
        { "a breath 13 dB under the speech is turned down in voice-over",
          edited ({ C ("we sell cars") }, false,
                  [] (Analysis& a)
                  {
                      // Word 2 moves to 1.9 s, which opens a gap from 1.2 to 1.9 s, and the breath
                      // fills 1.4 to 1.7 s of it. The speech is at -20 dB, so -33 is the 13 dB
                      // that the row names.
                      shiftWords (a, 2, 0.6);
                      setLevel (a, 140, 170, -33.0f);
                  }),
          standard, voiceOver, options(), { { Breath, 1.385, 1.725, "Breath (0.3 s), 15 dB quieter", true, -15.0f } } },
        { "or cut out",
          edited ({ C ("we sell cars") }, false,
                  [] (Analysis& a)
                  {
                      shiftWords (a, 2, 0.6);
                      setLevel (a, 140, 170, -33.0f);
                  }),
          standard, voiceOver, options (true, false, 1), { { Breath, 1.385, 1.725, "Breath (0.3 s)" } } },
        { "one 11 dB under is a sound, no breath",
          edited ({ C ("we sell cars") }, false,
                  [] (Analysis& a)
                  {
                      // Just 2 dB louder than the breath before, and the sound is no longer taken
                      // for one. As a sound it gets a margin of 30 ms instead of 20, so its edges
                      // are 1.375 and 1.735 rather than 1.385 and 1.725.
                      shiftWords (a, 2, 0.6);
                      setLevel (a, 140, 170, -31.0f);
                  }),
          standard, voiceOver, options(), { { Sound, 1.375, 1.735, "Sound, no word (0.3 s)" } } },
        { "a 0.2 s sound in a gap is cut at Standard",
          edited ({ C ("so anyway") }, false,
                  [] (Analysis& a)
                  {
                      // The gap runs from 0.8 to 1.9 s with a sound from 1.4 to 1.6 s inside it.
                      // The sound splits the silence into 0.6 s and 0.3 s, neither long enough for
                      // a pause at Standard, so the sound is the one cut left.
                      shiftWords (a, 1, 1.0);
                      setLevel (a, 140, 160, -30.0f);
                  }),
          standard, phoneIn, options(), { { Sound, 1.375, 1.635, "Sound, no word (0.2 s)" } } },
        { "not at Light",
          edited ({ C ("so anyway") }, false,
                  [] (Analysis& a)
                  {
                      shiftWords (a, 1, 1.0);
                      setLevel (a, 140, 160, -30.0f);
                  }),
          light, phoneIn, options(), {} },
        { "nor when the second listen heard a word there",
          edited ({ C ("so anyway") }, false,
                  [] (Analysis& a)
                  {
                      // "hello" was heard at 1.8 s, after the sound has ended but before the next
                      // word starts at 1.9 s. A word heard in the gap keeps the sound, even when
                      // it does not lie on it.
                      shiftWords (a, 1, 1.0);
                      setLevel (a, 140, 160, -30.0f);
                      a.secondListen = { makeWord ("um", 1.5, 1.6), makeWord ("hello", 1.8, 1.95) };
                  }),
          standard, phoneIn, options(), {} },
        { "a filler heard there does not count",
          edited ({ C ("so anyway") }, false,
                  [] (Analysis& a)
                  {
                      shiftWords (a, 1, 1.0);
                      setLevel (a, 140, 160, -30.0f);
                      a.secondListen = { makeWord ("um", 1.5, 1.6) };
                  }),
          standard, phoneIn, options(), { { Sound, 1.375, 1.635, "Sound, no word (0.2 s)" } } },
        { "no words: silences still become pauses",
          [] {
              // Built by hand because there is no word list: 3000 samples at 1000 Hz are 3 s,
              // matching 300 frames of 10 ms. The sound from 1.0 to 1.2 s divides the silence into
              // 1.0 s and 1.8 s, and with no words beside it is not listed as a cut.
              Analysis a;
              a.rate = 1000.0;
              a.length = 3000;
              a.level.assign (300, -60.0f);
              setLevel (a, 100, 120, -20.0f);
              return a;
          },
          standard, phoneIn, options(),
          { { Pause, 0.230, 0.780, "1.0 s pause, to 0.45 s" }, { Pause, 1.430, 2.780, "1.8 s pause, to 0.45 s" } } },
    });
}

TEST (CutPlanner, PresenterOverlapsAndIntroOutro)
{
    // "yeah" is word 4, from 2.1 to 2.4 s, with other words before and after it. The last word
    // ends at 4.0 s, so an overlap at 4.1 s has no words to name.
    const std::vector<autoedit::WordListLine> yeah { C ("I was saying that"), P ("yeah"), C ("the bins are full") };
    // The six words of the first line end at 2.8 s and the answer starts at 2.9 s. The line check
    // is cut up to the middle of that gap, 2.85 s, plus the 5 ms of the snap. The doubled "hello"
    // inside it would be a repeat if it stood elsewhere.
    const std::vector<autoedit::WordListLine> lineCheck { P ("Hello hello can you hear me"),
                                                          C ("yes I can hear you fine thanks"),
                                                          P ("lovely so tell us about the bins on your road then") };
    // The goodbye starts at word 8, at 3.7 s. A wrap-up runs to the end of the recording, past its
    // last word.
    const std::vector<autoedit::WordListLine> wrapUp { C ("I think the council should fix the roads"),
                                                       P ("thanks for calling bye") };
    // The lead-in ends in the gap after "show", between 2.0 and 2.1 s, and not at the next
    // speaker's first word, so the introduction of the caller is kept.
    const std::vector<autoedit::WordListLine> leadIn { P ("welcome to the show. our next caller is John"),
                                                       C ("hi thanks for having me on I want to talk about the roads") };
    // Word 11 is "bye". Moving it makes a silence of 1.6 s inside the goodbye, which is a pause of
    // its own unless a wrap-up already covers it.
    const auto laterBye = [] (Analysis& a) { shiftWords (a, 11, 1.5); };

    // Overlap edges are the times from the analysis and are not snapped: 2.05 and 2.45 come back
    // as they went in. The interjection gets no margin either, just the 5 ms of the snap. An
    // overlap may cover the same time as another cut because it is never applied.
    runRows ({
        { "a presenter's yeah between caller words", plain (yeah, true), standard, phoneIn, options(),
          { { Presenter, 2.105, 2.405, "Presenter: \"yeah\"" } } },
        { "not at Light", plain (yeah, true), light, phoneIn, options(), {} },
        { "not with unknown speakers", plain (yeah, false), standard, phoneIn, options(), {} },
        { "four backchannels in a row are not cut",
          plain ({ C ("I was saying that"), P ("yeah right okay sure"), C ("the bins") }, true), standard, phoneIn,
          options(), {} },
        { "nor a run that ends the recording", plain ({ C ("I was saying that"), P ("yeah") }, true), standard,
          phoneIn, options(), {} },
        { "the presenter over the caller is shown, never applied",
          edited (yeah, true, [] (Analysis& a) { a.overlaps = { { 2.05, 2.45 } }; }), standard, phoneIn, options(),
          { { Overlap, 2.05, 2.45, "Presenter over the caller: \"yeah\"", false, 0.0f, false, false },
            { Presenter, 2.105, 2.405, "Presenter: \"yeah\"" } } },
        { "an overlap without words", edited (yeah, true, [] (Analysis& a) { a.overlaps = { { 4.1, 4.4 } }; }),
          standard, phoneIn, options(),
          { { Presenter, 2.105, 2.405, "Presenter: \"yeah\"" },
            { Overlap, 4.1, 4.4, "Presenter over the caller", false, 0.0f, false, false } } },
        { "no overlap cuts in voice-over", edited (yeah, true, [] (Analysis& a) { a.overlaps = { { 2.05, 2.45 } }; }),
          standard, voiceOver, options(), {} },
        { "a line check at the start, the repeat inside it dropped", plain (lineCheck, true), standard, phoneIn,
          options(), { { IntroOutro, 0.0, 2.855, "Line check: \"can you hear me\"" } } },
        { "a wrap-up at Standard runs to the end, and the pause inside it goes",
          edited (wrapUp, true, laterBye), standard, phoneIn, options(),
          { { IntroOutro, 3.705, 7.3, "Wrap-up from \"thanks for calling\" (3.6 s)" } } },
        { "at Light there is no wrap-up, only the pause", edited (wrapUp, true, laterBye), light, phoneIn, options(),
          { { Pause, 5.105, 6.105, "1.6 s pause, to 0.6 s" } } },
        { "the long wrap-up list is read only at Aggressive",
          plain ({ C ("I think the council should fix the roads"), P ("thanks so much") }, true), aggressive, phoneIn,
          options(), { { IntroOutro, 3.705, 5.4, "Wrap-up from \"thanks so much\" (1.7 s)" } } },
        { "not at Standard", plain ({ C ("I think the council should fix the roads"), P ("thanks so much") }, true),
          standard, phoneIn, options(), {} },
        { "a lead-in at Aggressive is offered off",
          plain (leadIn, true), aggressive, phoneIn, options(),
          { { IntroOutro, 0.0, 2.055, "Lead-in to \"welcome to the show\": listen first", false, 0.0f, false, true,
              true },
            { Pause, 9.365, 9.655, "0.6 s pause, to 0.3 s" } } },
        { "not at Standard", plain (leadIn, true), standard, phoneIn, options(), {} },
    });
}

TEST (CutPlanner, SwearingPersonalInformationAndConflicts)
{
    const std::vector<autoedit::WordListLine> swearing { C ("it was fucking brilliant you bastard") };
    // The filler is word 4, in the middle of the digits. The number is recognised across it, from
    // word 1 to word 11, 0.9 to 5.2 s; with 30 ms on each side that gives 0.87 to 5.23.
    const auto fillerInNumber = plain ({ C ("call oh seven seven um oh nine double oh one two three") });
    const auto fillerAfterNumber = edited ({ C ("call 07700 900 123 um thanks") }, false,
                                           [] (Analysis& a)
                                           {
                                               // The number ends at 2.0 s and its bleep 30 ms
                                               // later. Starting the filler at exactly 2.0 s puts
                                               // its first 30 ms under the bleep, so the filler's
                                               // cut has to begin at 2.03 s.
                                               a.words[4].start = 2.0;
                                               a.words[4].end = 2.3;
                                               relevel (a);
                                           });
    // flite's "... five six, if the council" as the recogniser heard it.
    const auto doubtfulLastDigit = [] (bool afterABreak)
    {
        return edited ({ C ("call oh seven seven oh nine one two three four five to two the council") }, false,
                       [afterABreak] (Analysis& a)
                       {
                           // Word 12 is the last "two", scored so low that it is all but ruled out
                           // as a digit. What happens then depends on the gap before it.
                           a.words[12].confidence = 0.006f;
                           // Word 12 normally starts 0.1 s after word 11, which counts as a break.
                           // Starting it where word 11 ends makes the two run together, and the
                           // doubtful digit then stays in the number.
                           if (! afterABreak)
                               a.words[12].start = a.words[11].end;
                           relevel (a);
                       });
    };
    const auto numberEndingInADoubtfulDigit = "Phone number: \"oh seven seven oh nine one two three four five to two\", bleeped";
    // By default swear words are bleeped and personal information is cut out; a first argument of
    // false cuts the swear words, and a second of true bleeps the personal information. A bleep
    // keeps its exact margins, 1.3 - 0.02 = 1.28 for a swear word at 1.3 s, while a cut is snapped
    // to 1.285. Where two cuts meet, the one inside a wrap-up or mostly inside a bleep gives way,
    // and one partly under a bleep is trimmed.
    runRows ({
        { "a last digit all but ruled out after a break: the bleep ends before the \"to\" before it, which is listed apart",
          doubtfulLastDigit (true), standard, phoneIn, options (true, true),
          { { PersonalInfo, 0.87, 4.8, "Phone number: \"oh seven seven oh nine one two three four five\", bleeped", true, 0.0f, true },
            { PersonalInfo, 4.9, 5.23, "Phone number: \"to\", bleeped", false, 0.0f, true, true, true } } },
        { "one running on from the digit before is bleeped whole", doubtfulLastDigit (false), standard, phoneIn,
          options (true, true), { { PersonalInfo, 0.87, 5.63, numberEndingInADoubtfulDigit, true, 0.0f, true } } },
        { "swear words are bleeped in place", plain (swearing), standard, phoneIn, options(),
          { { Swearing, 1.28, 1.62, "\"f*****g\", bleeped", true, 0.0f, true },
            { Swearing, 2.48, 2.82, "\"b*****d\", bleeped", true, 0.0f, true } } },
        { "or cut out", plain (swearing), standard, phoneIn, options (false),
          { { Swearing, 1.285, 1.625, "\"f*****g\"" }, { Swearing, 2.485, 2.825, "\"b*****d\"" } } },
        { "a phone number then a postcode close behind is one cut",
          plain ({ C ("my number is 07700 900123 BT9 5JG thanks") }), standard, phoneIn, options(),
          { { PersonalInfo, 1.675, 3.235, "Phone number: \"07700 900123\" + postcode: \"BT9 5JG\"" } } },
        { "bleeped", plain ({ C ("my number is 07700 900123 BT9 5JG thanks") }), standard, phoneIn,
          options (true, true),
          { { PersonalInfo, 1.67, 3.23, "Phone number: \"07700 900123\" + postcode: \"BT9 5JG\", bleeped", true, 0.0f,
              true } } },
        { "a filler mostly inside a bleep is dropped", fillerInNumber, standard, phoneIn, options (true, true),
          { { PersonalInfo, 0.87, 5.23,
              "Phone number: \"oh seven seven um oh nine double oh one two three\", bleeped", true, 0.0f, true } } },
        { "the same filler stays when the number is cut out: it lies inside, and only a bleep is trimmed round",
          fillerInNumber, standard, phoneIn, options (true, false),
          { { PersonalInfo, 0.875, 5.235, "Phone number: \"oh seven seven um oh nine double oh one two three\"" } } },
        { "a filler partly inside a bleep is trimmed off it", fillerAfterNumber, standard, phoneIn,
          options (true, true),
          { { PersonalInfo, 0.87, 2.03, "Phone number: \"07700 900 123\", bleeped", true, 0.0f, true },
            { Filler, 2.03, 2.410, "\"um\"" } } },
        { "a filler inside a wrap-up is dropped",
          plain ({ C ("I think the council should fix the roads"), P ("thanks for calling um bye") }, true), standard,
          phoneIn, options(), { { IntroOutro, 3.705, 6.2, "Wrap-up from \"bye\" (2.5 s)" } } },
    });
}

/** The audio a low steady level throughout, near silence for 20 ms from
    each of quietFrom on: the quiet of a word's own consonant, quieter than
    the gap beside it. */
void quietSpotsIn (Analysis& a, std::vector<double> quietFrom)
{
    // One channel, as long as the analysis, so that sample i lies at i / rate seconds, on the same
    // clock as the word times.
    juce::AudioBuffer<float> audio (1, (int) a.length);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = i / a.rate;
        const bool quiet = std::any_of (quietFrom.begin(), quietFrom.end(), [t] (double q) { return t >= q && t < q + 0.02; });
        // The quiet spots are a tenth of the level around them, 20 dB lower, which makes them the
        // most attractive place for an edge that looks for quiet.
        audio.setSample (0, i, quiet ? 0.001f : 0.01f);
    }
    // Only the audio is replaced. The frame levels stay as they were, so what counts as speech or
    // silence is unchanged and only the placing of the edges is tested.
    a.audio = autoedit::test::layoutOf (audio);
}

TEST (CutPlanner, ACutsEdgeMovesToQuietOnlyWhereNoWordIs)
{
    // "... is, oh seven ... five six, if the council" with 40 ms between
    // the number and the words either side; the quietest 10 ms near each
    // edge lies inside the word beside it ("is" ending, "if" beginning).
    const auto numberCloseToItsWords = edited ({ C ("my number is oh seven seven oh nine one two three four five six if the council") },
                                               false,
                                               [] (Analysis& a)
                                               {
                                                   // Each shift takes 60 ms off a gap of 0.1 s. The
                                                   // second adds to the first, so the words from 14 on
                                                   // have moved by 0.12 s in all, and both gaps are 40
                                                   // ms wide.
                                                   shiftWords (a, 3, -0.06);
                                                   shiftWords (a, 14, -0.06);
                                                   // Placed after the shifts because it reads the moved
                                                   // word times. The spots lie at 1.565 s, inside the
                                                   // word before the number, and at 5.985 s, inside the
                                                   // word after it: an edge drawn to either would clip
                                                   // a word that is to be kept.
                                                   quietSpotsIn (a, { a.words[2].end - 0.035, a.words[14].start + 0.005 });
                                               });
    const auto numberCut = "Phone number: \"oh seven seven oh nine one two three four five six\"";
    // "fucking" 30 ms before "brilliant", whose opening is quieter than the gap.
    const auto swearCloseToTheNextWord = edited ({ C ("it was fucking brilliant you bastard") }, false,
                                                 [] (Analysis& a)
                                                 {
                                                     // The next word now starts at 1.63 s. The cut's end,
                                                     // 1.6 + 0.02 + 0.005 = 1.625 s, just fits into the
                                                     // gap, while the quiet spot at 1.635 s is already
                                                     // inside that word.
                                                     shiftWords (a, 3, -0.07);
                                                     quietSpotsIn (a, { a.words[3].start + 0.005 });
                                                 });
    runRows ({
        // The gaps are 1.60-1.64 and 5.94-5.98: the cut's edges, 30 ms past
        // the number, stay in them.
        { "a phone number cut out keeps off the words either side", numberCloseToItsWords, standard, phoneIn, options(),
          { { PersonalInfo, 1.615, 5.975, numberCut } } },
        { "a swear word cut out keeps off the word after it", swearCloseToTheNextWord, standard, phoneIn, options (false),
          { { Swearing, 1.285, 1.625, "\"f*****g\"" }, { Swearing, 2.415, 2.755, "\"b*****d\"" } } },
    });
}

TEST (CutPlanner, KindSwitchesTurnCutsOffButKeepThem)
{
    auto o = options();
    // Switching a kind off does not remove its cuts from the list: the cut comes back with the
    // same times and label but with on set to false.
    o.kindOn[autoedit::Repeat] = false;
    const auto analysis = words ({ C ("well the the end") });
    expectCuts (autoedit::planCuts (analysis, standard, phoneIn, o), { { Repeat, 0.905, 1.3, "\"the the\"", false } });
}

TEST (CutPlanner, DetailsNameTheWordsAround)
{
    const auto analysis = words ({ C ("so two three well the the end of it all") });
    const auto cuts = autoedit::planCuts (analysis, standard, phoneIn, options());
    ASSERT_EQ (cuts.size(), 1u) << describe (cuts);
    // The detail shows up to three words on each side of the cut. The second "the" stands after
    // the brackets because it is the take that stays.
    EXPECT_EQ (cuts[0].detail, "two three well  [ ]  the end of");
    // 0.3 s lies before the first word and 5.0 s after the last, so one side is empty each time,
    // yet the brackets and the spaces around them remain.
    EXPECT_EQ (autoedit::cutContext (analysis, 0.0, 0.3), "  [ ]  so two three");
    EXPECT_EQ (autoedit::cutContext (analysis, 5.0, 5.0), "of it all  [ ]  ");
}

TEST (CutPlanner, BadInputGivesNoCutsAndNeverFails)
{
    auto a = words ({ C ("well um the the end") });
    // Zero, negative, not a number and infinite: with none of these can seconds be turned into
    // samples, so the plan must be empty.
    for (double rate : { 0.0, -16000.0, std::nan (""), HUGE_VAL })
    {
        auto b = a;
        b.rate = rate;
        EXPECT_TRUE (autoedit::planCuts (b, standard, phoneIn, options()).empty()) << rate;
    }

    auto shortLevels = a;
    // 20 frames are 0.2 s of levels for a much longer recording. Which cuts come out is left open,
    // but none may reach outside the audio.
    shortLevels.level.resize (20);
    const auto cuts = autoedit::planCuts (shortLevels, standard, phoneIn, options());
    for (auto& c : cuts)
    {
        EXPECT_GE (c.start, 0.0);
        EXPECT_LE (c.end, (double) a.length / a.rate);
    }

    auto wild = a;
    // Spoils one time after another: a start that is not a number, an end far before its start,
    // and a word that begins and ends beyond any recording. The turns and the overlap get similar
    // values.
    wild.words[1].start = std::nan ("");
    wild.words[2].end = -1.0e300;
    wild.words[3].start = 1.0e300;
    wild.words[3].end = HUGE_VAL;
    wild.turns = { { std::nan (""), 5.0, false }, { -HUGE_VAL, HUGE_VAL, true } };
    wild.overlaps = { { std::nan (""), std::nan ("") } };
    // Runs the levels in both modes, since each pair brings different rules into play. The
    // comparisons below are also false for a time that is not a number, so such a cut would fail
    // them too.
    for (int level : { light, standard, aggressive })
        for (int mode : { phoneIn, voiceOver })
            for (auto& c : autoedit::planCuts (wild, level, mode, options()))
            {
                EXPECT_GE (c.start, 0.0);
                EXPECT_LE (c.end, (double) a.length / a.rate);
                EXPECT_LE (c.start, c.end);
            }

    // A default analysis has no words and no levels set, and has to be accepted as well.
    Analysis empty;
    EXPECT_TRUE (autoedit::planCuts (empty, standard, phoneIn, options()).empty());
}

// Without the second listen, a cut whose only evidence is recognised words
// is kept but off unless the recogniser was sure of every one of them.
TEST (CutPlanner, CutsOnUnsureWordsAreListedOffUnlessTheSecondListenRan)
{
    // A sound of 0.2 s in a gap of 1.1 s between the two words. That no word was recognised for it
    // depends on the recogniser having been right about its neighbours, so those two are its
    // evidence.
    const auto soundGap = [] (Analysis& a)
    {
        shiftWords (a, 1, 1.0);
        setLevel (a, 140, 160, -30.0f);
    };
    struct Case
    {
        const char* what;
        std::vector<autoedit::WordListLine> lines;
        bool speakersKnown;
        std::function<void (Analysis&)> edit;
        int kind;
        std::vector<size_t> evidence; // the words the cut rests on
    };
    // The repeat uses "sunday" because a doubled slight word such as "the" is held back for a
    // reason of its own, even when the recogniser was sure of it.
    const std::vector<Case> cases {
        { "filler", { C ("well um so") }, false, [] (Analysis&) {}, Filler, { 1 } },
        { "repeat", { C ("well sunday sunday end") }, false, [] (Analysis&) {}, Repeat, { 1, 2 } },
        { "swear word", { C ("hello shit") }, false, [] (Analysis&) {}, Swearing, { 1 } },
        { "sound between two words", { C ("so anyway") }, false, soundGap, Sound, { 0, 1 } },
        { "presenter interjection", { C ("I was saying that"), P ("yeah"), C ("the bins are full") }, true,
          [] (Analysis&) {}, Presenter, { 4 } },
    };

    for (const auto& c : cases)
    {
        // Just one word of the evidence is made unsure at a time, which shows that a single
        // doubtful word is enough to hold the cut back, whichever one it is.
        for (size_t unsure = 0; unsure < c.evidence.size(); ++unsure)
        {
            for (const bool secondListenRan : { false, true })
            {
                SCOPED_TRACE (juce::String (c.what) + ", word " + juce::String ((int) c.evidence[unsure]) + " unsure"
                              + (secondListenRan ? ", second listen ran" : ""));
                auto a = words (c.lines, c.speakersKnown);
                c.edit (a);
                // All words are first made sure and then one is lowered, so that nothing but that
                // word can explain the result.
                for (auto& w : a.words)
                    w.confidence = 0.97f;
                a.words[c.evidence[unsure]].confidence = 0.4f;
                a.secondListenRan = secondListenRan;

                const auto cuts = autoedit::planCuts (a, standard, phoneIn, options());
                // Looks for the kind under test instead of a fixed position, since the plan may
                // hold other cuts as well.
                const auto found = std::find_if (cuts.begin(), cuts.end(), [&] (const autoedit::Cut& k) { return k.kind == c.kind; });
                ASSERT_NE (found, cuts.end()) << describe (cuts);
                EXPECT_EQ (found->on, secondListenRan);
                // off by default goes together with on: the cut is switched off by the planner's
                // own judgement, stays applicable, and can still be turned on.
                EXPECT_EQ (found->offByDefault, ! secondListenRan);
                EXPECT_EQ (found->offReason, secondListenRan ? "" : "The recogniser wasn't sure of these words");
                EXPECT_TRUE (found->applicable);

                // Sure words carry the cut, and so do words without a
                // confidence from a recogniser that gives none for any word.
                // A word it gave none where it scores the others is one it
                // could not score, and is not sure.
                const struct
                {
                    float word, others;
                    bool on;
                } scores[] = { { 0.95f, 0.97f, true }, { -1.0f, -1.0f, true }, { -1.0f, 0.97f, false } };
                for (const auto& score : scores)
                {
                    // Overwrites the confidences set above, including the lowered one, so that
                    // each score is tested from a known state.
                    for (auto& w : a.words)
                        w.confidence = score.others;
                    a.words[c.evidence[unsure]].confidence = score.word;
                    // Reset because a second listen would turn the cut on whatever the scores are,
                    // and the row expecting it off would fail.
                    a.secondListenRan = false;
                    const auto again = autoedit::planCuts (a, standard, phoneIn, options());
                    const auto on = std::find_if (again.begin(), again.end(), [&] (const autoedit::Cut& k) { return k.kind == c.kind; });
                    ASSERT_NE (on, again.end());
                    EXPECT_EQ (on->on, score.on) << score.word << " among " << score.others;
                    EXPECT_EQ (on->offReason, score.on ? "" : "The recogniser wasn't sure of these words");
                }
            }
        }
    }
}

TEST (CutPlanner, AFillerFoundInAWordsPlaceIsAppliedOnlyWhereTheRecogniserDoubtedThatWord)
{
    // The worker's own listen found "um" where the recogniser had written
    // something: a word said slowly sounds as held as a filler does.
    const struct
    {
        const char* what;
        // The text that stood where the filler was found; empty when the recogniser had written
        // nothing there.
        const char* replaced;
        // The confidence of the replaced text, with -1 for none given. 0.89 still counts as
        // doubted and 0.95 as sure; no confidence at all is treated like a sure word, so the cut
        // is held back.
        float replacedConfidence;
        bool on;
        const char* reason;
    } cases[] = {
        { "nothing was written there", "", -1.0f, true, "" },
        { "a word the recogniser doubted", "are", 0.4f, true, "" },
        { "two words it doubted", "are the", 0.89f, true, "" },
        { "a word it was sure of", "are", 0.95f, false, "The recogniser heard \"are\" here" },
        { "words with no confidence given", "or the", -1.0f, false, "The recogniser heard \"or the\" here" },
    };
    // A filler alone in its turn is listed as a sound and not as a filler, so the rule has to hold
    // on both paths.
    for (const bool alone : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (alone ? ", the filler alone in its turn" : ""));
            // Both word lists have the filler at index 1, so the edits below fit either of them.
            auto a = alone ? words ({ C ("so"), P ("um"), C ("okay") }, true) : words ({ C ("well um so") });
            if (alone)
                a.turns = { { 0.45, 0.85, false }, { 0.85, 1.25, true }, { 1.25, 1.65, false } };
            a.words[1].added = true;
            a.words[1].replaced = c.replaced;
            a.words[1].replacedConfidence = c.replacedConfidence;
            const auto cuts = autoedit::planCuts (a, standard, phoneIn, options());
            ASSERT_EQ (cuts.size(), 1u) << describe (cuts);
            EXPECT_EQ (cuts[0].kind, alone ? Sound : Filler);
            EXPECT_TRUE (cuts[0].applicable);
            EXPECT_EQ (cuts[0].on, c.on);
            // The reason names the replaced words, so that whoever looks at the list can compare
            // them with the audio.
            EXPECT_EQ (cuts[0].offByDefault, ! c.on);
            EXPECT_EQ (cuts[0].offReason, c.reason);

            // The same filler found where nothing was written is applied.
            a.words[1].replaced = {};
            // An empty text is enough to apply the cut, even though replacedConfidence still holds
            // the value of the case, such as 0.95. at() throws on an empty plan, so a missing cut
            // fails the test instead of reading past the end.
            EXPECT_TRUE (autoedit::planCuts (a, standard, phoneIn, options()).at (0).on);
        }
    }
}

// A recogniser sure of its words can still have made them up: a take must
// hold a word with meaning of its own, a filler must stand apart from its neighbours, and
// a swear word must not spell a longer word of the recogniser's word list with a
// neighbour it runs into, before the cut is applied on the recogniser's word alone.
// Fluent speech runs every word into the next: a real swear word beside its
// neighbours is bleeped.
TEST (CutPlanner, ConfidentMishearingsAreListedButNotApplied)
{
    // Makes the words from first to last run into each other with no gap,
    // the voice loud through each joint unless the joints dip to quiet.
    const auto runTogether = [] (size_t first, size_t last, bool dip = false)
    {
        // The returned closure keeps copies of first, last and dip, because it is called much
        // later, from the loop over the cases.
        return [=] (Analysis& a)
        {
            // Starts at first + 1 because each step closes the gap between word i and the one
            // before it: with 2 and 4 the joints are 2-3 and 3-4.
            for (auto i = first + 1; i <= last; ++i)
            {
                const auto joint = a.words[i - 1].end;
                // Fills the former gap with sound at the level of speech. This uses the word's old
                // start, so it must come before the start is moved.
                setLevel (a, (int) (joint * 100.0), (int) (a.words[i].start * 100.0) + 1, -20.0f);
                // The dip is written after the fill, which would otherwise cover it. It lowers two
                // frames, 20 ms around the joint: the words touch in time but can be heard to be
                // said apart.
                if (dip)
                    setLevel (a, (int) (joint * 100.0) - 1, (int) (joint * 100.0) + 1, -55.0f);
                // Only the start moves back; the end stays, so the next joint is still where it
                // was.
                a.words[i].start = joint;
            }
        };
    };
    // The texts have to match offReason exactly, since they are compared as whole strings.
    const auto slight = "The takes are only slight words, which are easily misheard";
    const auto joined = "It runs into the words around it: maybe part of a longer word";
    const auto heldVowel = "A held \"uh\" sounds the same as a drawn-out \"a\" or \"the\"";
    struct Case
    {
        const char* what;
        const char* line;
        std::function<void (Analysis&)> edit;
        int kind;
        const char* reason; // nullptr: applied
        int added = -1;     // a filler the worker's own listen put in, with no confidence of its own
    };
    // Running together is not enough to hold back a swear word: "prick ly" and "pin prick" close
    // up into longer words, "fucking useless" does not. A filler is held back as soon as it glides
    // into a neighbour. An "uh" of the worker's own is also held back when an "a" could stand in
    // its place: before "problem" it could, before "we" or "but" it could not. At the end of the
    // words nothing follows to rule it out. "um" is not affected.
    const std::vector<Case> cases {
        { "a retake of content words", "i think we i think we should go", {}, Repeat, nullptr },
        { "a doubled content word", "we went on sunday sunday morning", {}, Repeat, nullptr },
        { "a take of a short word and a content word", "the van the van was late", {}, Repeat, nullptr },
        { "a syllable heard twice over a filler", "but le le was it", {}, Repeat, slight },
        { "a doubled article", "well the the end", {}, Repeat, slight },
        { "a syllable heard twice", "it was la la good", {}, Repeat, slight },
        { "two takes of slight words", "and the and the then", {}, Repeat, slight },
        { "a doubled pronoun", "so we we went", {}, Repeat, nullptr },
        { "a swear word with pauses around it", "hello shit there", {}, Swearing, nullptr },
        { "a swear word touching words said apart from it", "hello shit there", runTogether (0, 2, true), Swearing, nullptr },
        { "a swear word heard as the start of a longer word", "the bush was prick ly today", runTogether (3, 4), Swearing, joined },
        { "a swear word heard as the end of a longer word", "it was a pin prick now", runTogether (3, 4), Swearing, joined },
        { "a swear word run into the word after, as fluent speech runs", "they are fucking useless", runTogether (2, 3), Swearing, nullptr },
        { "a swear word run on from the word before", "a bunch of bastards", runTogether (2, 3), Swearing, nullptr },
        { "a swear word run into the words either side", "he is an arsehole and he knows it", runTogether (2, 4), Swearing, nullptr },
        { "a swear word run into the rest of a longer swear word", "go shit ting now", runTogether (1, 2), Swearing, nullptr },
        { "a filler with pauses around it", "well um so", {}, Filler, nullptr },
        { "a filler touching words said apart from it", "well um so", runTogether (0, 2, true), Filler, nullptr },
        { "a filler gliding on into the word after, as a drawn-out I heard as ah i", "and then ah i said",
          runTogether (2, 3), Filler, joined },
        { "a filler run on from the word before, as a drawn-out the heard as with uh", "we sat with uh table",
          runTogether (2, 3), Filler, joined },
        { "the same filler found by the worker's own listen", "we sat with uh table", runTogether (2, 3), Filler, joined, 3 },
        { "a filler the worker's own listen found apart from its neighbours", "we sat with um table",
          runTogether (2, 3, true), Filler, nullptr, 3 },
        { "an uh the worker's own listen found apart from its neighbours, as a drawn-out a", "there is uh problem",
          runTogether (1, 2, true), Filler, heldVowel, 2 },
        { "an uh the worker's own listen found before the next word, which no a stands before", "so i think uh we should go",
          runTogether (2, 4, true), Filler, nullptr, 3 },
        { "an uh the worker's own listen found before a conjunction", "it was late uh but we went", runTogether (2, 4, true), Filler,
          nullptr, 3 },
        { "an uh the worker's own listen found at the end of the words", "and then there is uh", runTogether (3, 4, true), Filler,
          heldVowel, 4 },
        // A drawn-out "a" before a noun that looks like a short word.
        { "an uh before while, as in a while", "it took uh while to fix", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before can, as in a can of beans", "we opened uh can of beans", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before will, as in a will", "she left uh will for us", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before must, as in a must", "it is uh must for fans", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before may, as in a may tree", "we planted uh may tree", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before do, as in a do", "they had uh do on friday", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before mine, as in a mine", "he worked down uh mine for years", runTogether (2, 4, true), Filler, heldVowel, 3 },
        // ... and before the first word of a compound the recogniser writes in two.
        { "an uh before by, as in a by-product", "it is uh by product", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before has, as in a has-been", "he is uh has been", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before would, as in a would-be", "he was uh would be singer", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before how, as in a how-to", "we made uh how to video", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before not, as in a not-for-profit", "they run uh not for profit", runTogether (1, 3, true), Filler, heldVowel, 2 },
        { "an uh before what, as in a what", "it is uh what", runTogether (1, 3, true), Filler, heldVowel, 2 },
    };
    for (const auto& c : cases)
    {
        // Two sure values, and -1 for a recogniser that scores none of its words. A doubtful value
        // is left out because the cut would then be held back for another reason.
        for (const float confidence : { 1.0f, 0.97f, -1.0f })
        {
            for (const bool secondListenRan : { false, true })
            {
                SCOPED_TRACE (juce::String (c.what) + ", confidence " + juce::String (confidence)
                              + (secondListenRan ? ", second listen ran" : ""));
                auto a = words ({ C (c.line) });
                if (c.edit)
                    c.edit (a);
                for (auto& w : a.words)
                    w.confidence = confidence;
                // The worker's filler has no score while the words around it may have one. It must
                // not be taken for a word that the recogniser failed to score, or the cases
                // without a reason would be off.
                if (c.added >= 0)
                {
                    a.words[(size_t) c.added].added = true;
                    a.words[(size_t) c.added].confidence = -1.0f;
                }
                a.secondListenRan = secondListenRan;
                const auto cuts = autoedit::planCuts (a, standard, phoneIn, options());
                const auto found = std::find_if (cuts.begin(), cuts.end(), [&] (const autoedit::Cut& k) { return k.kind == c.kind; });
                ASSERT_NE (found, cuts.end()) << describe (cuts);
                EXPECT_TRUE (found->applicable);
                // Words without a confidence, or checked by the second listen,
                // do not rest on the recogniser's say-so; a filler the
                // worker's own listen put in does.
                const bool heldBack = c.reason != nullptr && (confidence >= 0.0f || c.added >= 0) && ! secondListenRan;
                // Take "well the the end": at 0.97 without a second listen the cut is off, and at
                // -1 or after a second listen it is on. An "uh" put in by the worker stays off at
                // -1 too, and only the second listen turns it on.
                EXPECT_EQ (found->on, ! heldBack) << describe (cuts);
                EXPECT_EQ (found->offByDefault, heldBack);
                EXPECT_EQ (found->offReason, heldBack ? juce::String (c.reason) : juce::String());
            }
        }
    }
}

// The recogniser scores its words, but gave none for a whole stretch of
// them: words it could only time (held to the words in a second decode, or
// cut off in speech) are words it could not score, and a cut resting on
// them alone is listed off. Scored as sure, the same stretch carries its
// cuts, and a pause in it stands either way.
TEST (CutPlanner, AStretchTheRecogniserCouldNotScoreCarriesNoCut)
{
    // Lines whose cut is applied when the words are sure, so that a cut that is off here can only
    // be due to the missing scores.
    const struct
    {
        const char* what;
        const char* line;
        int kind;
    } cases[] = {
        { "a swear word", "they are fucking useless", Swearing },
        { "a filler", "well um so", Filler },
        { "a retake", "the van the van was late", Repeat },
    };
    for (const auto& c : cases)
    {
        for (const float stretchConfidence : { -1.0f, 0.98f })
        {
            SCOPED_TRACE (juce::String (c.what) + (stretchConfidence < 0.0f ? " in a stretch with no posteriors" : " in a sure stretch"));
            // The tested line stands between two others that are scored, so the recogniser plainly
            // gives confidences and the words without one stand out.
            auto a = words ({ C ("so how are you doing today"), C (c.line), C ("and then it was over") });
            // The first line has six words, so the stretch starts at index 6. Its length is
            // counted from the text: "well um so" covers 6 to 8, and index 9 is the "and" that is
            // moved away.
            const size_t scored = 6, stretch = (size_t) juce::StringArray::fromTokens (c.line, false).size();
            shiftWords (a, scored + stretch, 1.5); // a pause after the stretch
            // Words outside the stretch get 0.95 in both rounds, so the two differ in nothing but
            // the scores of the stretch.
            for (size_t i = 0; i < a.words.size(); ++i)
                a.words[i].confidence = i >= scored && i < scored + stretch ? stretchConfidence : 0.95f;

            const auto cuts = autoedit::planCuts (a, standard, phoneIn, options());
            const auto found = std::find_if (cuts.begin(), cuts.end(), [&] (const autoedit::Cut& k) { return k.kind == c.kind; });
            ASSERT_NE (found, cuts.end()) << describe (cuts);
            const bool sure = stretchConfidence >= 0.0f;
            EXPECT_EQ (found->on, sure) << describe (cuts);
            EXPECT_EQ (found->offReason, sure ? "" : "The recogniser wasn't sure of these words");
            // The pause begins right after the last word of the stretch. It rests on the levels
            // and not on what was said, so missing scores beside it do not switch it off.
            const auto pause = std::find_if (cuts.begin(), cuts.end(), [] (const autoedit::Cut& k) { return k.kind == Pause; });
            ASSERT_NE (pause, cuts.end()) << describe (cuts);
            EXPECT_TRUE (pause->on);
        }
    }
}

TEST (CutPlanner, PausesStandWhateverTheWordsAround)
{
    auto a = words ({ C ("hello there") });
    shiftWords (a, 1, 1.0);
    // 0.05 is far below what a cut resting on words would need, and no second listen ran. The
    // pause of 1.1 s is still on, since it does not depend on the words being right.
    for (auto& w : a.words)
        w.confidence = 0.05f;
    const auto cuts = autoedit::planCuts (a, standard, phoneIn, options());
    ASSERT_EQ (cuts.size(), 1u) << describe (cuts);
    EXPECT_EQ (cuts[0].kind, Pause);
    EXPECT_TRUE (cuts[0].on);
}

// The recogniser can time a word to run on over the pause after it (or
// before it). The quiet at the word's end is still the pause; a quiet of a
// few tenths of a second is the word's own soft end and stays.
TEST (CutPlanner, APauseAWordWasStretchedOverIsStillFound)
{
    for (const bool before : { false, true })
    {
        // The shift is added to the usual 0.1 s, so the silences are 1.7 s and 0.5 s: one is
        // clearly a pause, the other short enough to belong to a word.
        for (const double pause : { 1.6, 0.4 })
        {
            SCOPED_TRACE (juce::String (before ? "the second word stretched back" : "the first word stretched on") + " over "
                          + juce::String (pause) + " s");
            auto a = words ({ C ("hello there") });
            shiftWords (a, 1, pause);
            // The true limits of the silence have to be noted before one of the words is stretched
            // over it.
            const auto silenceFrom = a.words[0].end, silenceTo = a.words[1].start;
            // Only the word's time changes and the levels below it stay silent, as when a
            // recogniser misjudges where a word ends. 20 ms are left between the words.
            if (before)
                a.words[1].start = a.words[0].end + 0.02;
            else
                a.words[0].end = a.words[1].start - 0.02;
            const auto cuts = autoedit::planCuts (a, standard, phoneIn, options());
            if (pause > 1.0)
            {
                ASSERT_EQ (cuts.size(), 1u) << describe (cuts);
                EXPECT_EQ (cuts[0].kind, Pause);
                // The cut has to lie within the real silence, not within the 20 ms that the word
                // times leave.
                EXPECT_TRUE (cuts[0].on && cuts[0].start >= silenceFrom && cuts[0].end <= silenceTo) << describe (cuts);
            }
            else
            {
                // Only the frames the recogniser left between the words are silent.
                const autoedit::SilenceMap map (a);
                // Asks the silence map directly, because a plan without a pause would not show
                // whether the word's soft end was counted as silent. The longest silent run
                // allowed is 0.05 s, room for the 20 ms gap and no more.
                for (const auto& run : map.runs (true, silenceFrom, silenceTo))
                    EXPECT_LE (run.second - run.first, 0.05);
            }
        }
    }
}

// A transcript as PocketSphinx writes it: lower case, numbers as words.
TEST (CutPlanner, PersonalInformationInALowerCaseTranscript)
{
    // "double oh" and the misheard "for" must not break the number, and the label keeps the words
    // as they were written. The address is likewise found without capitals or digits to point to
    // it.
    auto a = words ({ C ("you can ring me on oh seven seven double oh nine oh for one two three"),
                      P ("thank you"),
                      C ("or come round to twenty two acacia avenue any time") });
    const auto cuts = autoedit::planCuts (a, standard, phoneIn, options());
    // Only the labels of personal information are gathered, so cuts of other kinds in the same
    // plan do not disturb the comparison.
    std::vector<juce::String> personal;
    for (const auto& cut : cuts)
        if (cut.kind == PersonalInfo)
            personal.push_back (cut.label);
    EXPECT_EQ (personal, (std::vector<juce::String> { "Phone number: \"oh seven seven double oh nine oh for one two three\"",
                                                      "Address: \"twenty two acacia avenue\"" }))
        << describe (cuts);
}

// A caller turn spoken 10 dB under the rest of the call: the soft words the
// recogniser dropped lie under the call's quiet level but well over the
// turn's own noise, so they are no pause; a real silence in the turn is.
TEST (CutPlanner, SilenceInsideATurnIsJudgedByThatTurnsOwnLevels)
{
    auto a = words ({ P ("hello and welcome to the show"), C ("well I think it is the season and then nothing happens at all") }, true);
    shiftWords (a, 16, 1.5); // a 1.6 s silence before "happens"
    // Words 9 to 11 are 13 dB under the rest of their turn. The levels are written while those
    // words are still in the list, because their times are needed to place the sound.
    for (size_t i = 6; i < a.words.size(); ++i)
        setLevel (a, (int) (a.words[i].start * 100.0), (int) (a.words[i].end * 100.0), i >= 9 && i <= 11 ? -45.0f : -32.0f);
    // Both stretches are noted before the words are erased. The dropped words leave 1.3 s without
    // a word, from 4.0 to 5.3 s, long enough for a pause if it were taken for silence.
    const auto silenceFrom = a.words[15].end, silenceTo = a.words[16].start;
    const auto droppedFrom = a.words[8].end, droppedTo = a.words[12].start;
    // The turns are built from the full list; once the three words are erased, the later indices
    // no longer fit.
    const std::vector<autoedit::Turn> oneTurn { { a.words[0].start, a.words[5].end, true }, { a.words[6].start, a.words.back().end, false } };
    // A soft voice often breaks into short turns, the unheard words between them.
    const std::vector<autoedit::Turn> brokenTurn { oneTurn[0], { a.words[6].start, a.words[8].end, false },
                                                   { a.words[12].start, a.words[15].end, false },
                                                   { a.words[16].start, a.words.back().end, false } };
    // Removes the words but leaves their sound in the levels, which is what a recogniser that
    // missed them would hand over.
    a.words.erase (a.words.begin() + 9, a.words.begin() + 12); // "it is the", unheard

    // Both ways of dividing the same speech must lead to the same single pause. In the broken one
    // the unheard words lie in no turn at all, so their level has to be judged by the turns around
    // them.
    for (const auto& turns : { oneTurn, brokenTurn })
    {
        SCOPED_TRACE (turns.size() == 2 ? "one caller turn" : "the caller's turn broken in three");
        a.turns = turns;
        const auto cuts = autoedit::planCuts (a, standard, phoneIn, options());
        std::vector<autoedit::Cut> pauses;
        std::copy_if (cuts.begin(), cuts.end(), std::back_inserter (pauses), [] (const autoedit::Cut& c) { return c.kind == Pause; });
        ASSERT_EQ (pauses.size(), 1u) << describe (cuts);
        // The cut lies strictly inside the silence from 6.8 to 8.4 s, since part of a pause is
        // kept at either end.
        EXPECT_GT (pauses[0].start, silenceFrom);
        EXPECT_LT (pauses[0].end, silenceTo);
        EXPECT_TRUE (pauses[0].on);
        for (const auto& c : cuts)
            EXPECT_FALSE (c.kind == Pause && c.end > droppedFrom && c.start < droppedTo) << describe ({ c });
    }
}
