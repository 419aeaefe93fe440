// What a number's or an address's cut holds: its own words, from its first
// digit to its last, and nothing of the words said either side of it.
#include "PlannerFixtures.h"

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

// Word k runs from 0.5 + 0.4 k to 0.8 + 0.4 k. The cuts are bleeped, so
// their edges stay where the planner puts them.
TEST (PersonalInfoCut, AnUnsureWordThatSoundsOrdinaryAtTheEndIsListedApart)
{
    const auto off = [] (double start, double end, const char* label) { return Want { PersonalInfo, start, end, label, false, 0.0f, true, true, true }; };
    const auto on = [] (double start, double end, const char* label) { return Want { PersonalInfo, start, end, label, true, 0.0f, true }; };
    const struct
    {
        const char* what;
        Analysis analysis;
        std::vector<Want> cuts;
    } cases[] = {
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
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectCuts (autoedit::planCuts (c.analysis, standard, phoneIn, options (true, true)), c.cuts);
    }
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
