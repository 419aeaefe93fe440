/*
 * Feeds short made-up transcripts to the automatic edit planner and counts the cuts it plans of
 * one kind, so no audio or speech model is involved. Sentences that must be cut stand beside near
 * misses that must not be, which guards against rules that are too loose as well as too strict.
 * Two checks go a step further and look at how planned cuts are turned into level edits, where
 * neighbouring or overlapping cuts affect each other.
 */
#include "app/SelfTestsPlanner.h"

#include "autoedit/CutList.h"
#include "autoedit/CutPlanner.h"
#include "autoedit/WordListAnalysis.h"
#include "services/CheckLine.h"

namespace SelfTestsPlanner
{
namespace
{
    using Lines = std::vector<autoedit::WordListLine>;

    // P and C differ only in the flag they set on the line, true for P and false for C; the
    // caller's lines use C. The text is read as UTF-8 because some sentences hold a pound sign.
    autoedit::WordListLine P (const char* text) { return { juce::String::fromUTF8 (text), true }; }
    autoedit::WordListLine C (const char* text) { return { juce::String::fromUTF8 (text), false }; }

    /** The sentence between two caller lines, as a call would have it. */
    Lines inCall (const char* sentence) { return { C ("Well"), C (sentence), C ("anyway that's it") }; }

    // The count must match exactly, so an extra cut fails just as a missing one does.
    void expectCount (int& failures, const juce::String& label, const Lines& lines, int kind, int wanted,
                      bool speakersKnown = true, int mode = 0)
    {
        printCheck (failures, autoedit::countPlannedCuts (lines, speakersKnown, mode, kind) == wanted, label, {});
    }
} // namespace

void checkPlannerOnWordLists (int& failures)
{
    using autoedit::IntroOutro;
    using autoedit::PersonalInfo;
    using autoedit::Swearing;

    expectCount (failures, "Auto Edit: a phone number is personal info", inCall ("my number is 07700 900123"),
                 PersonalInfo, 1);
    // Read out, this is the same number as in the check above. "Double" stands for two digits, so
    // the words give 3 + 2 + 1 + 2 + 3 = 11 digits.
    expectCount (failures, "Auto Edit: a phone number read out digit by digit",
                 inCall ("it's oh seven seven double oh nine double oh one two three"), PersonalInfo, 1);
    expectCount (failures, "Auto Edit: a postcode is personal info", inCall ("I live at BT9 5JG near the shop"),
                 PersonalInfo, 1);
    expectCount (failures, "Auto Edit: an address with its number in words",
                 inCall ("I live at Twelve Main Street near the shop"), PersonalInfo, 1);
    expectCount (failures, "Auto Edit: \"twenty-two Church Lane\" is an address",
                 inCall ("we're at twenty-two Church Lane now"), PersonalInfo, 1);

    // Years, times, prices and road names have digits in runs much like phone numbers, postcodes
    // or addresses, yet must give no cut. The pound sign is written as its two UTF-8 bytes, and
    // the literal is split after it because a hex escape would otherwise swallow the digits that
    // follow.
    for (auto* sentence : { "the war ran between 1914 and 1918 you know", "it was in 2026 and 2027",
                            "from 10:30 and 11:30 every day", "it cost \xc2\xa3" "1,250 and \xc2\xa3" "1,500 in the end",
                            "the years 1998 1999 2000 were great", "stuck in the M25 3rd lane again",
                            "the M50 2024 roadworks", "a \xc2\xa3" "10,000,000 win" })
        expectCount (failures, "Auto Edit: not personal info: " + juce::String::fromUTF8 (sentence), inCall (sentence),
                     PersonalInfo, 0);

    expectCount (failures, "Auto Edit: swear words are found", { C ("it was fucking brilliant you bastard") }, Swearing, 2);
    // These words contain or resemble swear words, so matching on letters alone, without regard to
    // the whole word or its context, would push the count above 0.
    expectCount (failures, "Auto Edit: everyday words aren't swearing",
                 { C ("a niggling injury after Fukushima with a knob of butter and blue tits and Moby Dick and a chink "
                      "of light") },
                 Swearing, 0);

    {
        const Lines lines { C ("and it was fucking bastard awful") };
        const auto analysis = autoedit::makeWordListAnalysis (lines, true, 0);
        const auto cuts = autoedit::planCuts (analysis, 1, 0, autoedit::selfTestPlanOptions());
        const auto edits = autoedit::levelEdits (analysis, cuts);
        // The planner keeps two separate cuts, and it is levelEdits that joins them into one
        // bleep. The size is tested before front(), which must not be called on an empty list.
        printCheck (failures,
                    autoedit::countCutsOfKind (cuts, Swearing) == 2 && edits.size() == 1 && edits.front().bleep,
                    "Auto Edit: two swear words together are one bleep", juce::String ((int) edits.size()) + " bleep(s)");
    }

    expectCount (failures, "Auto Edit: a line check at the start is trimmed",
                 { P ("Hello hello can you hear me"), C ("yes I can hear you fine thanks"),
                   P ("lovely so tell us about the bins on your road then") },
                 IntroOutro, 1);
    // Here the speakers aren't known and the mode is 1, unlike the defaults used by most checks.
    expectCount (failures, "Auto Edit: \"see you there\" in a script isn't a line check",
                 { C ("Join us on Saturday see you there and bring the family along for a great day out with lots to "
                      "do") },
                 IntroOutro, 0, false, 1);
    // The question is much like a line check, but it follows the caller's introduction, and
    // cutting it would lose that.
    expectCount (failures, "Auto Edit: \"are you there\" after an introduction isn't trimmed",
                 { P ("On the line we have Sarah are you there"),
                   C ("yes hi it's Sarah from Lisburn and I'm ringing about the bins") },
                 IntroOutro, 0);
    // "Good luck" sounds like a goodbye, but the talk goes on after it. The last argument says the
    // speakers aren't known, and then nothing may be trimmed.
    expectCount (failures, "Auto Edit: no wrap-up trim when the caller isn't known",
                 { C ("So the plan for the weekend is the match and then dinner with the family and friends"),
                   P ("good luck on Saturday so what is the plan after that then"),
                   C ("well we are going to the cinema and then out for something to eat after") },
                 IntroOutro, 0, false);
}

// Builds the two cuts by hand so that they overlap: the breath runs to 10.21 s and the bleep
// starts at 10.2 s.
void checkBreathBeforeBleep (int& failures)
{
    autoedit::Analysis analysis;
    // At 1000 samples a second one sample is a millisecond, so 10.2 s is sample 10200 and the
    // overlap is 10 samples.
    analysis.rate = 1000.0;
    analysis.start = 0;

    autoedit::Cut breath;
    breath.kind = autoedit::Breath;
    breath.start = 10.0;
    breath.end = 10.21;
    breath.gainDb = -15.0f;
    breath.on = true;
    breath.applicable = true;

    autoedit::Cut swearing;
    swearing.kind = autoedit::Swearing;
    swearing.start = 10.2;
    swearing.end = 10.5;
    swearing.bleep = true;
    swearing.on = true;
    swearing.applicable = true;

    const auto edits = autoedit::levelEdits (analysis, { breath, swearing });
    bool passed = edits.size() == 2;
    // The bleep must keep its full range, 10200 to 10500, while the breath gives way and ends by
    // 10200 instead of 10210. Each edit is judged by its bleep flag, so their order doesn't
    // matter.
    for (auto& e : edits)
        passed = passed && (e.bleep ? e.start == 10200 && e.end == 10500 : e.end <= 10200);
    printCheck (failures, passed, "Auto Edit: a quieter breath never covers the start of a bleep", {});
}
} // namespace SelfTestsPlanner
