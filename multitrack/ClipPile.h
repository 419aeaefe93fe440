#pragma once

#include "multitrack/Session.h"

#include <cstdint>
#include <vector>

/** What the Multitrack View needs to paint a row of clips in time bounded by
    its width, not by how many clips the row holds or where they sit. */
namespace clippile
{
/** For every clip of a row, whether it overlaps a clip before it in the
    list (and is therefore painted see-through). O(n log n). */
std::vector<char> overlapsEarlier (const std::vector<Session::Clip>& clips);

/** The same, remembered between paints while the row's clips keep their
    places: a paint checks the places (one pass) and works the answer out
    again only when they changed. */
class OverlapCache
{
public:
    const std::vector<char>& flagsFor (const std::vector<Session::Clip>& clips);

private:
    std::uint64_t signature = 0;
    size_t count = 0;
    bool valid = false;
    std::vector<char> flags;
};

/** The pixel columns of a row as the clips are piled on them from the top
    (the last clip) down: an opaque clip hides what is under it, and after
    seeThroughDepth see-through ones what is left below changes no pixel by
    a full level step. A clip wholly in hidden columns need not be painted. */
class ColumnCover
{
public:
    static constexpr int seeThroughDepth = 4;

    /** Columns 0 .. width - 1, all open. */
    explicit ColumnCover (int width);

    /** Piles a clip on the columns [from, to) (clamped to the row); true
        when any of them was still open, i.e. the clip shows. */
    bool cover (int from, int to, bool opaque);

private:
    int nextOpen (int column);

    std::vector<std::uint8_t> depth;
    std::vector<int> next; // union-find: the first open column at or after an index
};
} // namespace clippile
