/*
 * Answers overlap questions about words and blocked stretches of time without walking whole lists.
 * WordIndex takes the words of an Analysis once, in its constructor, and builds interval indexes
 * and sorted start times from them; its queries then search those. BlockedTimes instead grows by
 * add, which keeps a sorted union of ranges that overlaps can search. With the plain flag set, the
 * code skips this preparation and scans linearly, and both ways are meant to give equal answers.
 */
#include "autoedit/PlannerIndex.h"

#include "autoedit/Vocabulary.h"

#include <algorithm>
#include <cmath>

namespace autoedit
{
namespace
{
    bool isNumber (double t) { return ! std::isnan (t); }

    // Each id is the word's position in the full list, so it stays valid when the filter leaves
    // words out. A null filter takes every word.
    std::vector<IntervalIndex::Item> itemsOf (const std::vector<Word>& words, bool (*wanted) (const Word&))
    {
        std::vector<IntervalIndex::Item> items;
        items.reserve (words.size());
        for (size_t i = 0; i < words.size(); ++i)
            if (wanted == nullptr || wanted (words[i]))
                items.push_back ({ words[i].start, words[i].end, i });
        return items;
    }
} // namespace

IntervalIndex::IntervalIndex (std::vector<Item> list, bool plainScan) : plain (plainScan)
{
    // NaN compares false with everything, which would break the ordering the sort below relies on.
    list.erase (std::remove_if (list.begin(), list.end(),
                                [] (const Item& item) { return ! isNumber (item.start) || ! isNumber (item.end); }),
                list.end());
    items = std::move (list);
    if (plain)
        return;

    std::stable_sort (items.begin(), items.end(), [] (const Item& a, const Item& b) { return a.start < b.start; });
    // reach[k] is the latest end among items 0 to k. Ends need not rise with starts, but reach
    // never falls: ends 5, 2, 7 give 5, 5, 7.
    reach.resize (items.size());
    double most = -std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < items.size(); ++k)
        reach[k] = most = std::max (most, items[k].end);
}

bool IntervalIndex::anyOverlapping (double s, double e) const
{
    bool found = false;
    forEachOverlapping (s, e, [&] (size_t) { found = true; });
    return found;
}

std::vector<size_t> IntervalIndex::overlappingIds (double s, double e) const
{
    std::vector<size_t> ids;
    forEachOverlapping (s, e, [&] (size_t id) { ids.push_back (id); });
    std::sort (ids.begin(), ids.end());
    return ids;
}

void BlockedTimes::add (double start, double end)
{
    if (! isNumber (start) || ! isNumber (end))
        return; // overlaps nothing
    // Kept unmerged because overlaps falls back to this list for plain scans and for empty or
    // reversed queries.
    all.emplace_back (start, end);
    if (plain)
        return;
    // A reversed range can still match: 5 to 3 overlaps the query 2 to 6, since 3 > 2 and 5 < 6.
    // It has no place in the union, so it is kept apart.
    if (start > end)
    {
        odd.emplace_back (start, end);
        return;
    }

    auto it = parts.upper_bound (start);
    if (it != parts.begin())
    {
        // The parts are disjoint, so only the last one starting at or before the new start can
        // reach it. With parts 1-4 and 6-8, adding 3-6 first grows to 1-6, then the loop below
        // takes in 6-8 and leaves 1-8.
        auto before = std::prev (it);
        if (before->second >= start)
        {
            start = before->first;
            end = std::max (end, before->second);
            it = parts.erase (before);
        }
    }
    while (it != parts.end() && it->first <= end)
    {
        end = std::max (end, it->second);
        it = parts.erase (it);
    }
    parts.emplace (start, end);
}

bool BlockedTimes::overlaps (double s, double e) const
{
    const auto hits = [s, e] (const TimeRange& r) { return r.second > s && r.first < e; };
    // Merging touching ranges is harmless only when s < e. The query 3 to 3 hits neither 1-3 nor
    // 3-5, yet would hit their union 1-5.
    if (plain || ! (s < e))
        return std::any_of (all.begin(), all.end(), hits);
    if (std::any_of (odd.begin(), odd.end(), hits))
        return true;

    // The union's parts are disjoint and sorted, so the last one starting
    // before e reaches furthest of all those that do.
    auto it = parts.lower_bound (e);
    if (it == parts.begin())
        return false;
    return std::prev (it)->second > s;
}

WordIndex::WordIndex (const Analysis& a, bool plainScan)
    : analysis (a),
      plain (plainScan),
      words (itemsOf (a.words, nullptr), plainScan),
      realSecondListen (itemsOf (a.secondListen, [] (const Word& w) { return ! isFillerWord (w.norm); }), plainScan)
{
    starts.reserve (a.words.size());
    for (size_t i = 0; i < a.words.size(); ++i)
    {
        const auto& w = a.words[i];
        // The negated comparisons also catch NaN. One bad word sends context to its full scan, as
        // the binary searches need ordered starts.
        if (! (w.end >= w.start) || (i > 0 && ! (w.start >= a.words[i - 1].start)))
            wellFormed = false;
        starts.push_back (w.start);
        if (w.untimed && isNumber (w.start))
            untimedStarts.push_back (w.start);
    }
    std::sort (untimedStarts.begin(), untimedStarts.end());
}

juce::String WordIndex::context (double start, double end) const
{
    const auto& list = analysis.words;
    // The 0.01 tolerance lets a word run slightly into the gap: with start 2.0, one ending at
    // 2.005 still counts as before.
    const auto beforeLimit = start + 0.01;
    const auto afterLimit = end - 0.01;
    std::vector<size_t> before, after;

    if (plain || ! wellFormed)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i].end <= beforeLimit)
                before.push_back (i);
            if (list[i].start >= afterLimit && after.size() < 3)
                after.push_back (i);
        }
        if (before.size() > 3)
            before.erase (before.begin(), before.end() - 3);
    }
    else
    {
        // Words that start after the limit end after it too.
        auto k = (size_t) (std::upper_bound (starts.begin(), starts.end(), beforeLimit) - starts.begin());
        // Walks backwards past words that end too late, and inserts at the front to keep list
        // order.
        while (k > 0 && before.size() < 3)
            if (list[--k].end <= beforeLimit)
                before.insert (before.begin(), k);
        for (auto j = (size_t) (std::lower_bound (starts.begin(), starts.end(), afterLimit) - starts.begin());
             j < list.size() && after.size() < 3; ++j)
            after.push_back (j);
    }

    juce::String detail;
    for (size_t i = 0; i < before.size(); ++i)
        detail << (i > 0 ? " " : "") << list[before[i]].text;
    detail << "  [ ]  ";
    for (size_t i = 0; i < after.size(); ++i)
        detail << (i > 0 ? " " : "") << list[after[i]].text;
    return detail;
}

bool WordIndex::untimedStartBetween (double s, double e) const
{
    if (plain)
        return std::any_of (analysis.words.begin(), analysis.words.end(),
                            [s, e] (const Word& w) { return w.untimed && w.start > s && w.start < e; });
    // Both bounds are exclusive: upper_bound skips starts equal to s.
    auto it = std::upper_bound (untimedStarts.begin(), untimedStarts.end(), s);
    return it != untimedStarts.end() && *it < e;
}

bool WordIndex::heardRealWord (double s, double e, double margin) const
{
    // Filler words were left out of this index, so they never count as heard.
    return realSecondListen.anyOverlapping (s - margin, e + margin);
}
} // namespace autoedit
