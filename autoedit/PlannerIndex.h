#pragma once

#include "autoedit/SilenceMap.h"

#include <map>
#include <vector>

namespace autoedit
{
/** Fixed stretches (each with the id of what it stands for) that answer "which
    of them overlap (s, e)?" without looking at every one: sorted by start
    with the largest end so far, so a search walks back from the last stretch
    that starts before e only while some earlier one could still reach s.

    With plainScan set it looks at every stretch in id order instead, the
    reference that tests compare the sorted search with. Stretches with a
    time that is not a number overlap nothing and are left out. */
class IntervalIndex
{
public:
    struct Item
    {
        double start = 0.0;
        double end = 0.0;
        size_t id = 0;
    };

    IntervalIndex (std::vector<Item> items, bool plainScan);

    /** Calls visit (id) for every stretch with end > s and start < e, in no
        particular order. */
    template <typename Visit>
    void forEachOverlapping (double s, double e, Visit&& visit) const
    {
        if (plain)
        {
            for (auto& item : items)
                if (item.end > s && item.start < e)
                    visit (item.id);
            return;
        }
        auto k = (size_t) (std::lower_bound (items.begin(), items.end(), e,
                                             [] (const Item& item, double t) { return item.start < t; })
                           - items.begin());
        while (k > 0)
        {
            --k;
            if (! (reach[k] > s))
                break;
            if (items[k].end > s)
                visit (items[k].id);
        }
    }

    bool anyOverlapping (double s, double e) const;

    /** The ids that overlap (s, e), ascending. */
    std::vector<size_t> overlappingIds (double s, double e) const;

private:
    std::vector<Item> items;
    std::vector<double> reach; // the largest end of items[0..k]
    bool plain;
};

/** Stretches that grow while the planner works: the cuts that later
    candidates must keep clear of. Kept as a union of disjoint stretches,
    which answers the same as the stretches themselves for any candidate
    of positive length. */
class BlockedTimes
{
public:
    explicit BlockedTimes (bool plainScan) : plain (plainScan) {}

    void add (double start, double end);

    /** True when some stretch added has end > s and start < e. */
    bool overlaps (double s, double e) const;

private:
    bool plain;
    std::vector<TimeRange> all;     // every stretch as added
    std::vector<TimeRange> odd;     // reversed stretches, scanned one by one
    std::map<double, double> parts; // the union, start to end
};

/** The words of an analysis as the planner asks about them: which overlap
    a stretch, the words around a cut, untimed words in a gap, and real
    words of the second listen. */
class WordIndex
{
public:
    WordIndex (const Analysis& analysis, bool plainScan);

    /** The ids (indices into words) of the words overlapping (s, e), ascending. */
    std::vector<size_t> wordsOverlapping (double s, double e) const { return words.overlappingIds (s, e); }

    /** The detail text of a cut from start to end. */
    juce::String context (double start, double end) const;

    /** True when an untimed word starts strictly between s and e. */
    bool untimedStartBetween (double s, double e) const;

    /** True when the second listen heard a word that is no filler within
        margin of (s, e). */
    bool heardRealWord (double s, double e, double margin) const;

private:
    const Analysis& analysis;
    bool plain;
    bool wellFormed = true; // starts ascending, every end at or after its start
    IntervalIndex words;
    IntervalIndex realSecondListen;
    std::vector<double> untimedStarts; // sorted
    std::vector<double> starts;
};
} // namespace autoedit
