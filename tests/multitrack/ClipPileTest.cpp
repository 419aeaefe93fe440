/*
 * Checks which clips lie over an earlier clip in the list, whether cached flags keep up with
 * edits, and which clips in a pile still show. The overlap flags are held against hand-worked
 * rows, then against a slow pairwise answer on random rows. The cache and column tests each carry
 * state from one call to the next, so their steps depend on their order.
 */
#include "multitrack/ClipPile.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
Session::Clip clipAt (juce::int64 start, juce::int64 length)
{
    Session::Clip clip;
    clip.start = start;
    clip.length = length;
    return clip;
}

// Compares each clip only with those before it in the list, so of two overlapping clips just the
// later one is flagged. Ends are exclusive: 0 .. 10 and 10 .. 20 do not overlap.
std::vector<char> overlapsByPairs (const std::vector<Session::Clip>& clips)
{
    std::vector<char> flags (clips.size(), 0);
    for (size_t k = 0; k < clips.size(); ++k)
        for (size_t j = 0; j < k; ++j)
            if (clips[k].start < clips[j].end() && clips[j].start < clips[k].end())
                flags[k] = 1;
    return flags;
}
} // namespace

TEST (ClipPile, OverlapsAsEveryPairWouldSay)
{
    struct Case
    {
        const char* label;
        std::vector<Session::Clip> clips;
        std::vector<char> expected;
    };
    const std::vector<Case> cases {
        { "touching is no overlap", { clipAt (0, 10), clipAt (10, 10), clipAt (20, 5) }, { 0, 0, 0 } },
        { "a later clip over an earlier", { clipAt (0, 10), clipAt (5, 10) }, { 0, 1 } },
        { "an earlier clip later in time", { clipAt (100, 10), clipAt (0, 10), clipAt (95, 6) }, { 0, 0, 1 } },
        { "inside a merged span", { clipAt (0, 10), clipAt (10, 10), clipAt (9, 2) }, { 0, 0, 1 } },
        { "in a gap between spans", { clipAt (0, 10), clipAt (20, 10), clipAt (10, 10) }, { 0, 0, 0 } },
        { "the same place", { clipAt (7, 3), clipAt (7, 3), clipAt (7, 3) }, { 0, 1, 1 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (clippile::overlapsEarlier (c.clips), c.expected) << c.label;

    // Seeded random rows against the pairwise answer.
    std::mt19937 random (35);
    // The fixed seed repeats the same rows on each run. Lengths are 1 to 120, so no empty clip
    // comes up here.
    for (int round = 0; round < 200; ++round)
    {
        std::vector<Session::Clip> clips;
        const auto count = 1 + (int) (random() % 40);
        for (int i = 0; i < count; ++i)
            clips.push_back (clipAt ((juce::int64) (random() % 1000), 1 + (juce::int64) (random() % 120)));
        ASSERT_EQ (clippile::overlapsEarlier (clips), overlapsByPairs (clips)) << "round " << round;
    }
}

TEST (ClipPile, TheCacheFollowsTheClipsPlaces)
{
    std::vector<Session::Clip> clips { clipAt (0, 10), clipAt (20, 10) };
    clippile::OverlapCache cache;
    EXPECT_EQ (cache.flagsFor (clips), (std::vector<char> { 0, 0 }));
    // Edited in place with the count unchanged, so the cache has to notice the new start itself.
    clips[1].start = 5;
    EXPECT_EQ (cache.flagsFor (clips), (std::vector<char> { 0, 1 }));
    clips[1].length = 1;
    // Now 10 .. 11, which only touches the end of 0 .. 10, so the flag must clear again.
    clips[1].start = 10;
    EXPECT_EQ (cache.flagsFor (clips), (std::vector<char> { 0, 0 }));
    clips.push_back (clipAt (0, 1));
    EXPECT_EQ (cache.flagsFor (clips), (std::vector<char> { 0, 0, 1 }));
}

TEST (ClipPile, ColumnsHideWhatIsUnderThem)
{
    // From the top of the pile down: an opaque clip hides its columns at once,
    // see-through ones after seeThroughDepth of them.
    clippile::ColumnCover cover (100);
    EXPECT_TRUE (cover.cover (10, 20, true));
    EXPECT_FALSE (cover.cover (12, 18, true));
    EXPECT_FALSE (cover.cover (10, 20, false));
    EXPECT_TRUE (cover.cover (15, 25, false)) << "columns 20 .. 24 are still open";

    // Starts at 1 because the 15 .. 25 call already laid the first see-through layer on columns 20
    // .. 24.
    for (int i = 1; i < clippile::ColumnCover::seeThroughDepth; ++i)
        EXPECT_TRUE (cover.cover (20, 25, false)) << i;
    EXPECT_FALSE (cover.cover (20, 25, false));
    EXPECT_FALSE (cover.cover (10, 25, true));

    // Clamped to the row; empty spans show nothing.
    EXPECT_TRUE (cover.cover (-50, 1, true));
    EXPECT_FALSE (cover.cover (-50, 0, true));
    // Cut to column 99, the last of the 100.
    EXPECT_TRUE (cover.cover (99, 500, true));
    EXPECT_FALSE (cover.cover (100, 500, true));
    EXPECT_FALSE (cover.cover (30, 30, true));

    // A million clips piled on the same two columns: only the top ones show.
    clippile::ColumnCover pile (810);
    int shown = 0;
    for (int i = 0; i < 1000000; ++i)
        shown += pile.cover (400, 402, false) ? 1 : 0;
    EXPECT_EQ (shown, clippile::ColumnCover::seeThroughDepth);
}
