/*
 * Feeds hand-made cuts to the functions that turn a cut list into edits: removalRanges and
 * levelEdits give sample ranges, removedSeconds a total, and turnsAfterCuts the speaker turns on
 * the shortened timeline. A cut that is on and applicable removes audio when it has no gain and no
 * bleep; otherwise it becomes a level edit. Most cases use a rate of 1000 Hz, so a time in seconds
 * times 1000 is its sample number, plus the start of the analysis.
 */
#include "autoedit/CutList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// start is the sample at which the analysis begins and is added to the ranges: at 1000 Hz with
// start 1500, a cut at 1.0 s begins at sample 2500.
autoedit::Analysis analysisAt (double rate, juce::int64 start = 0)
{
    autoedit::Analysis a;
    a.rate = rate;
    a.start = start;
    return a;
}

// The defaults describe a plain removal; a gain or a bleep turns the cut into a level edit, and on
// or applicable set to false makes it do nothing.
autoedit::Cut cut (int kind, double start, double end, float gainDb = 0.0f, bool bleep = false, bool on = true,
                   bool applicable = true)
{
    autoedit::Cut c;
    c.kind = kind;
    c.start = start;
    c.end = end;
    c.gainDb = gainDb;
    c.bleep = bleep;
    c.on = on;
    c.applicable = applicable;
    return c;
}

using Ranges = std::vector<autoedit::SampleRange>;

struct Edit
{
    juce::int64 start, end;
    float gainDb;
    bool bleep;
};

std::vector<Edit> editsOf (const std::vector<autoedit::LevelEdit>& edits)
{
    std::vector<Edit> out;
    for (auto& e : edits)
        out.push_back ({ e.start, e.end, e.gainDb, e.bleep });
    return out;
}

// Gains are compared exactly, which works because a level edit carries the cut's gain unchanged.
bool operator== (const Edit& a, const Edit& b)
{
    return a.start == b.start && a.end == b.end && a.gainDb == b.gainDb && a.bleep == b.bleep;
}

std::ostream& operator<< (std::ostream& out, const Edit& e)
{
    return out << "{" << e.start << ", " << e.end << ", " << e.gainDb << (e.bleep ? ", bleep}" : "}");
}
} // namespace

TEST (CutList, RemovalRangesMergeAndRoundHalvesAwayFromZero)
{
    struct Case
    {
        const char* what;
        std::vector<autoedit::Cut> cuts;
        Ranges ranges;
        double seconds;
    };
    // In the merging case 1.0-2.0, 1.5-2.5 and 2.5-3.0 become 1.0-3.0, samples 2500 to 4500 with
    // the start of 1500. With 4.0-4.5 that is 2.5 s removed, where adding up the four cuts would
    // give 3.0 s.
    const Case cases[] = {
        { "no cut on", { cut (0, 1.0, 2.0, 0.0f, false, false) }, {}, 0.0 },
        { "overlapping and touching removals merge and count once",
          { cut (2, 2.5, 3.0), cut (0, 1.0, 2.0), cut (1, 1.5, 2.5), cut (2, 4.0, 4.5) },
          { { 2500, 4500 }, { 5500, 6000 } }, 2.5 },
        { "a cut shown only changes nothing", { cut (4, 1.0, 2.0, 0.0f, false, true, false) }, {}, 0.0 },
        { "turn-downs and bleeps are no removals", { cut (6, 1.0, 1.2, -15.0f), cut (7, 2.0, 2.5, 0.0f, true) }, {},
          0.0 },
        { "a gain that is not a number removes nothing", { cut (0, 1.0, 2.0, std::nanf ("")) }, {}, 0.0 },
        { "a cut inside another", { cut (9, 1.0, 3.0), cut (0, 1.5, 2.0) }, { { 2500, 4500 } }, 2.0 },
    };
    const auto a = analysisAt (1000.0, 1500);
    for (auto& c : cases)
    {
        EXPECT_EQ (autoedit::removalRanges (a, c.cuts), c.ranges) << c.what;
        EXPECT_NEAR (autoedit::removedSeconds (c.cuts), c.seconds, 1e-12) << c.what;
    }

    // At 2 Hz, 0.25 s is half a sample: it rounds up, and -0.25 s down.
    EXPECT_EQ (autoedit::removalRanges (analysisAt (2.0, 10), { cut (0, -0.25, 0.25) }), (Ranges { { 9, 11 } }));
    // 0.74 s is 1.48 samples and goes down to 1; 1.26 s is 2.52 and goes up to 3. In the check
    // before, -0.5 becomes -1 and only then is the start of 10 added, giving 9; rounding 9.5 would
    // have given 10.
    EXPECT_EQ (autoedit::removalRanges (analysisAt (2.0), { cut (0, 0.74, 1.26) }), (Ranges { { 1, 3 } }));
}

TEST (CutList, LevelEditsJoinNearBleepsAndKeepTurnDownsOffThem)
{
    struct Case
    {
        const char* what;
        std::vector<autoedit::Cut> cuts;
        std::vector<Edit> edits;
    };
    // The edits come out in time order whatever the order of the cuts, as the first case shows.
    // Bleeps of different kinds still join when close. A turn-down gives way to a bleep: one from
    // 10.0 to 10.21 s meeting a bleep at 10.2 s ends at sample 10200, so the two never overlap.
    const Case cases[] = {
        { "a breath turned down and a bleeped swear word", { cut (7, 2.0, 2.5, 0.0f, true), cut (6, 1.0, 1.2, -15.0f) },
          { { 1000, 1200, -15.0f, false }, { 2000, 2500, 0.0f, true } } },
        { "bleeps 0.1 s apart join", { cut (7, 1.0, 1.2, 0.0f, true), cut (8, 1.3, 1.5, 0.0f, true) },
          { { 1000, 1500, 0.0f, true } } },
        { "0.2 s apart they do not", { cut (7, 1.0, 1.2, 0.0f, true), cut (8, 1.4, 1.6, 0.0f, true) },
          { { 1000, 1200, 0.0f, true }, { 1400, 1600, 0.0f, true } } },
        { "turn-downs are never joined", { cut (6, 1.0, 1.2, -15.0f), cut (6, 1.25, 1.4, -15.0f) },
          { { 1000, 1200, -15.0f, false }, { 1250, 1400, -15.0f, false } } },
        { "a turn-down running into a bleep ends where it starts",
          { cut (6, 10.0, 10.21, -15.0f), cut (7, 10.2, 10.5, 0.0f, true) },
          { { 10000, 10200, -15.0f, false }, { 10200, 10500, 0.0f, true } } },
        { "one starting inside a bleep starts where it ends",
          { cut (7, 1.0, 1.5, 0.0f, true), cut (6, 1.4, 1.8, -15.0f) },
          { { 1000, 1500, 0.0f, true }, { 1500, 1800, -15.0f, false } } },
        { "one wholly inside a bleep is left out", { cut (7, 1.0, 1.5, 0.0f, true), cut (6, 1.1, 1.3, -15.0f) },
          { { 1000, 1500, 0.0f, true } } },
        { "a gain that is not a number is no level edit", { cut (6, 1.0, 1.2, std::nanf ("")) }, {} },
        { "shown only", { cut (6, 1.0, 1.2, -15.0f, false, true, false) }, {} },
        { "off", { cut (7, 1.0, 1.2, 0.0f, true, false) }, {} },
    };
    const auto a = analysisAt (1000.0);
    for (auto& c : cases)
        EXPECT_EQ (editsOf (autoedit::levelEdits (a, c.cuts)), c.edits) << c.what;
}

TEST (CutList, TurnsMoveOntoTheEditedTimeline)
{
    auto a = analysisAt (1000.0, 4000);
    a.turns = { { 0.0, 1.0, true }, { 0.8, 1.4, false }, { 1.2, 2.5, true }, { 2.1, 3.0, false }, { 3.5, 4.0, true } };
    // The removals take out 1.0 s and 0.98 s; the turn-down shortens nothing. The turn 0.8-1.4
    // lies wholly in the first cut and goes, and 2.1-3.0 shrinks to 1.0-1.02, too short to keep.
    // The last turn moves back by 1.98 s, from 3.5 to 1.52. Turns are in seconds, so the start of
    // 4000 samples plays no part.
    const std::vector<autoedit::Cut> cuts { cut (0, 0.5, 1.5), cut (2, 2.0, 2.98), cut (6, 3.6, 3.8, -15.0f) };

    const auto turns = autoedit::turnsAfterCuts (a, cuts);
    ASSERT_EQ (turns.size(), 3u);
    const double want[][2] = { { 0.0, 0.5 }, { 0.5, 1.0 }, { 1.52, 2.02 } };
    const bool presenter[] = { true, true, true };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (turns[i].start, want[i][0], 1e-9) << i;
        EXPECT_NEAR (turns[i].end, want[i][1], 1e-9) << i;
        EXPECT_EQ (turns[i].presenter, presenter[i]) << i;
    }

    // No cut on: every turn of 0.05 s or more stays as it was.
    auto b = a;
    // This turn lasts 0.04 s and is dropped even though nothing is cut, so the count equals that
    // of the five turns in a.
    b.turns.push_back ({ 5.0, 5.04, false });
    EXPECT_EQ (autoedit::turnsAfterCuts (b, {}).size(), a.turns.size());
}

TEST (CutList, ARateThatIsNoPositiveNumberGivesEmptyLists)
{
    const std::vector<autoedit::Cut> cuts { cut (0, 1.0, 2.0), cut (7, 3.0, 3.5, 0.0f, true) };
    for (double rate : { 0.0, -1.0, std::nan (""), HUGE_VAL })
    {
        auto a = analysisAt (rate);
        a.turns = { { 0.0, 5.0, true } };
        EXPECT_TRUE (autoedit::removalRanges (a, cuts).empty());
        EXPECT_TRUE (autoedit::levelEdits (a, cuts).empty());
        EXPECT_TRUE (autoedit::turnsAfterCuts (a, cuts).empty());
    }
    // Times that give no sample are left out, never converted.
    const auto a = analysisAt (1000.0);
    // 1.0e300 s is far beyond what a 64-bit sample number can hold, and converting such a value to
    // an integer is undefined in C++; the whole cut is dropped instead.
    EXPECT_TRUE (autoedit::removalRanges (a, { cut (0, std::nan (""), 1.0), cut (0, 0.0, 1.0e300) }).empty());
}
