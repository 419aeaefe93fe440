#include "autoedit/SilenceMap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** An analysis of 100 frames at -60 dB, with the given frames at -20 dB. */
autoedit::Analysis framesAnalysis (std::vector<std::pair<int, int>> loud)
{
    autoedit::Analysis a;
    a.rate = 1000.0;
    a.length = 1000;
    a.level.assign (100, -60.0f);
    for (auto& r : loud)
        for (int k = r.first; k < r.second; ++k)
            a.level[(size_t) k] = -20.0f;
    return a;
}

using Ranges = std::vector<autoedit::TimeRange>;

void expectRanges (const Ranges& got, const Ranges& want)
{
    ASSERT_EQ (got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_NEAR (got[i].first, want[i].first, 1e-9) << i;
        EXPECT_NEAR (got[i].second, want[i].second, 1e-9) << i;
    }
}
} // namespace

TEST (SilenceMap, ShortWordlessBlipsCountAsSilenceButWordsAndEdgesDoNot)
{
    auto a = framesAnalysis ({ { 0, 3 }, { 20, 26 }, { 40, 47 }, { 97, 100 } });
    autoedit::Word word;
    word.start = 0.6;
    word.end = 0.62;
    a.words.push_back (word);
    a.level[60] = -20.0f;

    const autoedit::SilenceMap map (a);
    // The blip of 6 frames at 20 goes; 7 frames at 40 stay; the blip at the
    // start and the one at the end touch the edges; frame 60 is in a word.
    expectRanges (map.runs (false, 0.0, 1.0), { { 0.0, 0.03 }, { 0.40, 0.47 }, { 0.60, 0.62 }, { 0.97, 1.0 } });
    expectRanges (map.runs (true, 0.425, 0.6), { { 0.47, 0.60 } });
}

TEST (SilenceMap, QuietRunsLoudRangesAndTheQuietestPoint)
{
    const auto a = framesAnalysis ({ { 10, 20 }, { 26, 30 }, { 37, 40 }, { 80, 90 } });
    const autoedit::SilenceMap map (a);

    // The blips at 26..29 and 37..39 count as silence: frames 20..49.
    EXPECT_NEAR (autoedit::quietRunLength (map, 0.5, -1, 3.0), 0.30, 1e-9);
    EXPECT_NEAR (autoedit::quietRunLength (map, 0.5, 1, 3.0), 0.30, 1e-9);  // frames 50..79
    EXPECT_NEAR (autoedit::quietRunLength (map, 0.5, 1, 0.2), 0.20, 1e-9);  // the limit
    for (double t : { -5.0, 2.0, std::nan (""), 1.0e300, -HUGE_VAL })
        EXPECT_EQ (autoedit::quietRunLength (map, t, 1, 3.0), 0.0) << t;

    // Loud frames up to 6 quiet frames apart are one range (20..25 between
    // 19 and 26); 7 apart (30..36) they are not.
    expectRanges (autoedit::loudRanges (a, 0.0, 1.0), { { 0.10, 0.30 }, { 0.37, 0.40 }, { 0.80, 0.90 } });
    expectRanges (autoedit::loudRanges (a, 0.105, 0.85, -30.0), { { 0.11, 0.30 }, { 0.37, 0.40 }, { 0.80, 0.85 } });
    EXPECT_TRUE (autoedit::loudRanges (a, 0.5, 0.7).empty());
    EXPECT_TRUE (autoedit::loudRanges (a, std::nan (""), std::nan ("")).empty());

    // Without audio every window is equally quiet: the middle one wins.
    EXPECT_NEAR (autoedit::quietestPoint (a, 0.5), 0.505, 1e-9);
    // Times no recording reaches are left alone.
    EXPECT_EQ (autoedit::quietestPoint (a, 1.0e300), 1.0e300);
    EXPECT_TRUE (std::isnan (autoedit::quietestPoint (a, std::nan (""))));
}

TEST (SilenceMap, AWidenedCutKeepsAtMostTheGivenSilenceAtTheJoin)
{
    const auto a = framesAnalysis ({ { 10, 20 }, { 40, 50 }, { 90, 100 } });
    const autoedit::SilenceMap map (a);

    // 0.2 s of silence before (20..39), 0.4 s after (50..89): 0.2 s kept, 0.1 s each side.
    auto cut = autoedit::makeCut (map, autoedit::Filler, 0.4, 0.5, 0.2, "x");
    EXPECT_NEAR (cut.start, 0.3, 1e-9);
    EXPECT_NEAR (cut.end, 0.8, 1e-9);
    EXPECT_TRUE (cut.on && cut.applicable && ! cut.bleep && ! cut.offByDefault);
    EXPECT_EQ (cut.gainDb, 0.0f);

    // A side with less silence than half the gap keeps all it has.
    cut = autoedit::makeCut (map, autoedit::Filler, 0.4, 0.5, 1.0, "x");
    EXPECT_NEAR (cut.start, 0.4, 1e-9);
    EXPECT_NEAR (cut.end, 0.5 + 0.4 - 0.3, 1e-9);
}
