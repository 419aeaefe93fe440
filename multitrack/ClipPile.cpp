#include "multitrack/ClipPile.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace clippile
{
std::vector<char> overlapsEarlier (const std::vector<Session::Clip>& clips)
{
    std::vector<char> flags (clips.size(), 0);

    // The union of the clips seen so far as disjoint [start, end) spans keyed
    // by start: their ends rise with their starts, so the last span that
    // starts before a clip's end is the only one that can reach into it.
    std::map<juce::int64, juce::int64> spans;

    for (size_t k = 0; k < clips.size(); ++k)
    {
        auto start = clips[k].start;
        auto end = std::max (clips[k].end(), start + 1);

        auto after = spans.lower_bound (end);
        if (after != spans.begin() && std::prev (after)->second > start)
            flags[k] = 1;

        // Merge every span that meets or touches [start, end).
        auto first = spans.upper_bound (start);
        if (first != spans.begin() && std::prev (first)->second >= start)
            --first;
        auto last = spans.upper_bound (end);
        for (auto it = first; it != last; ++it)
        {
            start = std::min (start, it->first);
            end = std::max (end, it->second);
        }
        spans.erase (first, last);
        spans.emplace (start, end);
    }

    return flags;
}

const std::vector<char>& OverlapCache::flagsFor (const std::vector<Session::Clip>& clips)
{
    // FNV-1a over the clips' places.
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash] (juce::int64 value)
    {
        hash ^= (std::uint64_t) value;
        hash *= 1099511628211ull;
    };
    for (const auto& clip : clips)
    {
        mix (clip.start);
        mix (clip.length);
    }

    if (! valid || hash != signature || count != clips.size())
    {
        flags = overlapsEarlier (clips);
        signature = hash;
        count = clips.size();
        valid = true;
    }

    return flags;
}

ColumnCover::ColumnCover (int width)
    : depth ((size_t) std::max (0, width), 0),
      next ((size_t) std::max (0, width) + 1)
{
    for (size_t i = 0; i < next.size(); ++i)
        next[i] = (int) i;
}

int ColumnCover::nextOpen (int column)
{
    auto root = column;
    while (next[(size_t) root] != root)
        root = next[(size_t) root];

    while (next[(size_t) column] != root)
    {
        const auto up = next[(size_t) column];
        next[(size_t) column] = root;
        column = up;
    }

    return root;
}

bool ColumnCover::cover (int from, int to, bool opaque)
{
    const auto width = (int) depth.size();
    from = std::max (0, from);
    to = std::min (width, to);

    bool shows = false;

    for (auto x = from < to ? nextOpen (from) : to; x < to; x = nextOpen (x + 1))
    {
        shows = true;
        auto& d = depth[(size_t) x];
        d = opaque ? (std::uint8_t) seeThroughDepth : (std::uint8_t) (d + 1);

        if (d >= seeThroughDepth)
            next[(size_t) x] = x + 1;
    }

    return shows;
}
} // namespace clippile
