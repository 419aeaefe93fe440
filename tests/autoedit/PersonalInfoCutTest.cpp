// What a number's or an address's cut holds: its own words, from its first
// digit to its last, and nothing of the words said either side of it.
#include "autoedit/DigitListen.h"

#include "PlannerFixtures.h"

#include <algorithm>
#include <iterator>

using namespace planner_test;
using autoedit::Analysis;

namespace
{
constexpr int PersonalInfo = autoedit::PersonalInfo;
constexpr int standard = 1, phoneIn = 0;

/** One caller line, each word carrying the recogniser's posterior:
    confidences[i] for word i, 1 for the words past the list's end. */
Analysis scored (const char* text, std::vector<float> confidences)
{
    auto a = autoedit::makeWordListAnalysis ({ C (text) }, false, 0);
    for (size_t i = 0; i < a.words.size(); ++i)
        a.words[i].confidence = i < confidences.size() ? confidences[i] : 1.0f;
    return a;
}

/** A bleeped cut listed apart and off, and one applied. */
Want off (double start, double end, const char* label) { return Want { PersonalInfo, start, end, label, false, 0.0f, true, true, true }; }
Want on (double start, double end, const char* label) { return Want { PersonalInfo, start, end, label, true, 0.0f, true }; }

/** A caller line and the Personal info cuts Standard plans for it. */
struct EdgeCase
{
    const char* what;
    Analysis analysis;
    std::vector<Want> cuts;
};

template <size_t n>
void expectEdgeCases (const EdgeCase (&cases)[n])
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectCuts (autoedit::planCuts (c.analysis, standard, phoneIn, options (true, true)), c.cuts);
    }
}

// Word k runs from 0.5 + 0.4 k to 0.8 + 0.4 k. The cuts are bleeped, so
// their edges stay where the planner puts them.
TEST (PersonalInfoCut, AnUnsureWordThatSoundsOrdinaryAtTheEndIsListedApart)
{
    const EdgeCase cases[] = {
        // festival's "... one one three to book a request": "to" heard as
        // "two" at 0.08 after "three" at 1.00.
        { "\"to\" after the number heard as an unsure \"two\"",
          scored ("call oh seven nine four six one one three two book a request", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.08f }),
          { on (0.87, 4.0, "Phone number: \"oh seven nine four six one one three\", bleeped"),
            off (4.1, 4.43, "Phone number: \"two\", bleeped") } },
        { "\"for\" heard as an unsure \"four\"",
          scored ("call oh seven nine four six one one three four you", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.3f }),
          { on (0.87, 4.0, "Phone number: \"oh seven nine four six one one three\", bleeped"),
            off (4.1, 4.43, "Phone number: \"four\", bleeped") } },
        // flite's "... one one three to book": "three(0.45) to(0.26) two(0.08)".
        { "a \"to\" counted as a digit only for standing before that \"two\" is left out with it",
          scored ("call oh seven nine four six one one three to two book", { 1, 1, 1, 1, 1, 1, 1, 1, 0.45f, 0.26f, 0.08f }),
          { on (0.87, 4.0, "Phone number: \"oh seven nine four six one one three\", bleeped"),
            off (4.1, 4.83, "Phone number: \"to two\", bleeped") } },
        // festival's "... six seven, if" came back "fifty seven fifty",
        // the last "fifty" at 0.05 over "if".
        { "a last number word the recogniser all but ruled out, whatever it sounds like",
          scored ("call oh seven nine four six one one three fifty you", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.05f }),
          { on (0.87, 4.0, "Phone number: \"oh seven nine four six one one three\", bleeped"),
            off (4.1, 4.43, "Phone number: \"fifty\", bleeped") } },
        { "a last digit the recogniser was sure of is cut with the rest",
          scored ("call oh seven nine four six one one three two book a request", {}),
          { on (0.87, 4.43, "Phone number: \"oh seven nine four six one one three two\", bleeped") } },
        { "an unsure last digit that sounds like no ordinary word is cut with the rest",
          scored ("call oh seven nine four six one one three six book a request", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.3f }),
          { on (0.87, 4.43, "Phone number: \"oh seven nine four six one one three six\", bleeped") } },
        // flite's "... five nine tree surgeons": "nine(0.02) nine(0.75) street(0.00)".
        { "\"tree\" heard as an unsure \"street\" after a number",
          scored ("ask for nine nine street surgeons please", { 1, 1, 0.02f, 0.75f, 0.0f }),
          { on (1.27, 2.0, "Address: \"nine nine\", bleeped"), off (2.1, 2.43, "Address: \"street\", bleeped") } },
    };
    expectEdgeCases (cases);
}

TEST (PersonalInfoCut, AnUnsureWordThatSoundsOrdinaryAtTheStartIsListedApart)
{
    const EdgeCase cases[] = {
        { "\"for\" before the number heard as an unsure \"four\"",
          scored ("ring four seven nine four six one one three six please", { 1, 0.3f }),
          { off (0.87, 1.2, "Phone number: \"four\", bleeped"),
            on (1.3, 4.43, "Phone number: \"seven nine four six one one three six\", bleeped") } },
        { "a \"to\" counted as a digit only for standing after that \"four\" is left out with it",
          scored ("ring four to seven nine four six one one three six please", { 1, 0.3f, 0.4f }),
          { off (0.87, 1.6, "Phone number: \"four to\", bleeped"),
            on (1.7, 4.83, "Phone number: \"seven nine four six one one three six\", bleeped") } },
        { "\"to\" before an address heard as an unsure \"two\"",
          scored ("went two abbey road today", { 1, 0.3f }),
          { off (0.87, 1.2, "Address: \"two\", bleeped"), on (1.3, 2.03, "Address: \"abbey road\", bleeped") } },
        { "an unsure opening oh is the number's",
          scored ("ring oh seven nine four six one one three six please", { 1, 0.3f }),
          { on (0.87, 4.43, "Phone number: \"oh seven nine four six one one three six\", bleeped") } },
        { "a first digit the recogniser was sure of is cut with the rest",
          scored ("ring four seven nine four six one one three six please", {}),
          { on (0.87, 4.43, "Phone number: \"four seven nine four six one one three six\", bleeped") } },
        { "an unsure first digit that sounds like no ordinary word is cut with the rest",
          scored ("ring seven seven nine four six one one three six please", { 1, 0.3f }),
          { on (0.87, 4.43, "Phone number: \"seven seven nine four six one one three six\", bleeped") } },
    };
    expectEdgeCases (cases);
}

/** A word as the worker wrote it; a negative confidence: none given. */
autoedit::Word heard (const char* text, double start, double end, float confidence = -1.0f)
{
    auto w = makeWord (text, start, end);
    w.confidence = confidence;
    return w;
}

// flite rms down the line over a -60 dBFS floor: "call them on oh one one
// three four five six one one three to book", as the worker answered. The
// first decode wrote "them on oh" as "the phone to"; the decode held to
// digits wrote the end of "them" and "on oh" as "four one", with no "oh"
// for the number to open with, and gave them no posterior. The last
// "three", all but ruled out after a break, is left out as ever.
TEST (PersonalInfoCut, DigitsHeardAgainOverTheWordsBeforeTheNumberAreListedApart)
{
    std::vector<autoedit::Word> words {
        heard ("all", 14.321, 14.631, 0.105f),    heard ("the", 14.821, 15.121, 0.513f),   heard ("phone", 15.151, 15.591, 0.092f),
        heard ("to", 15.661, 15.901, 0.189f),     heard ("one", 16.161, 16.391, 0.233f),   heard ("one", 16.641, 16.881, 0.593f),
        heard ("three", 17.231, 17.421, 0.01f),   heard ("four", 17.611, 17.911, 0.271f),  heard ("five", 18.051, 18.331, 0.908f),
        heard ("to", 18.521, 18.671, 0.194f),     heard ("one", 19.121, 19.381, 0.756f),   heard ("one", 19.631, 19.861, 0.549f),
        heard ("three", 20.251, 20.401, 0.009f),  heard ("and", 20.961, 21.121, 0.049f),   heard ("a", 21.311, 21.501, 0.029f),
        heard ("movement", 21.671, 22.241, 0.002f),
    };
    const std::vector<autoedit::Word> digitsHeard {
        heard ("four", 15.151, 15.471),  heard ("one", 15.471, 15.921),  heard ("one", 16.161, 16.361),
        heard ("one", 16.361, 16.881),   heard ("three", 17.221, 17.411), heard ("four", 17.411, 17.851),
        heard ("five", 17.851, 18.321),  heard ("two", 18.541, 18.671),  heard ("one", 19.131, 19.381),
        heard ("one", 19.651, 19.861),   heard ("three", 20.251, 20.401),
    };
    const auto stretches = autoedit::digitStretches (words);
    EXPECT_EQ (autoedit::digitStretchLines (words, stretches).joinIntoString ("|"), "14.821 21.121 the and phone to");
    autoedit::putInDigits (words, stretches, digitsHeard);

    auto a = autoedit::makeWordListAnalysis ({ C (juce::String::repeatedString ("la ", 60).toRawUTF8()) }, false, 0);
    a.words = words;
    relevel (a);
    // "on" was said 15.30-15.68 and the number's "oh" 15.69-15.92.
    const auto personal = [] (const std::vector<autoedit::Cut>& cuts)
    {
        std::vector<autoedit::Cut> kept;
        std::copy_if (cuts.begin(), cuts.end(), std::back_inserter (kept), [] (const autoedit::Cut& c) { return c.kind == PersonalInfo; });
        return kept;
    };
    expectCuts (personal (autoedit::planCuts (a, standard, phoneIn, options (true, true))),
                { { PersonalInfo, 15.121, 15.921, "Phone number: \"four one\", bleeped", false, 0.0f, true, true, true },
                  { PersonalInfo, 16.161, 19.861, "Phone number: \"one one three four five to one one\", bleeped", true, 0.0f, true } });
    // Cut out, the start moves to the quietest point near it, never back
    // into the words listed apart.
    const auto cutOut = personal (autoedit::planCuts (a, standard, phoneIn, options (true, false)));
    ASSERT_EQ (cutOut.size(), 2u) << describe (cutOut);
    EXPECT_EQ (cutOut[0].offReason, "The recogniser wasn't sure of this word: it may be the word said before the number");
    EXPECT_TRUE (cutOut[1].on);
    EXPECT_GE (cutOut[1].start, 15.921 - 0.0005) << describe (cutOut);
    EXPECT_LE (cutOut[1].start, 16.161 + 0.04) << describe (cutOut); // moved to the quiet close by
}

TEST (PersonalInfoCut, TheMarginNeverReachesTheWordBeside)
{
    // "... three six if you": "if" 10 ms after the last digit, and the
    // number 10 ms after "call".
    auto a = autoedit::makeWordListAnalysis ({ C ("call oh seven nine four six one one three six if you") }, false, 0);
    shiftWords (a, 10, -0.09);
    shiftWords (a, 1, -0.09);
    const auto wordBefore = a.words[0], first = a.words[1], last = a.words[9], wordAfter = a.words[10];
    for (const bool bleeped : { true, false })
    {
        SCOPED_TRACE (bleeped ? "bleeped" : "cut out");
        const auto cuts = autoedit::planCuts (a, standard, phoneIn, options (true, bleeped));
        ASSERT_EQ (cuts.size(), 1u) << describe (cuts);
        EXPECT_GE (cuts[0].start, wordBefore.end - 0.0005) << describe (cuts);
        EXPECT_LE (cuts[0].start, first.start) << describe (cuts);
        EXPECT_GE (cuts[0].end, last.end) << describe (cuts);
        EXPECT_LE (cuts[0].end, wordAfter.start + 0.0005) << describe (cuts);
    }
}
} // namespace
