/*
 * Turns the planned cuts, timed in seconds, into sample ranges to remove, level changes and
 * bleeps, the total time removed, and the speaker turns as they lie after the removals. Cuts that
 * are off or not applicable are skipped, and no cut counts as both a removal and a level edit. The
 * turns shift by the same rounded, merged ranges that removal uses, while the total works on the
 * seconds directly and needs no sample rate.
 */
#include "autoedit/CutList.h"

#include <algorithm>
#include <cmath>

namespace autoedit
{
namespace
{
    bool usableRate (const Analysis& analysis) { return analysis.rate > 0.0 && std::isfinite (analysis.rate); }

    bool takesPart (const Cut& cut) { return cut.on && cut.applicable; }

    bool isRemoval (const Cut& cut) { return takesPart (cut) && cut.gainDb >= 0.0f && ! cut.bleep; }

    bool isLevelCut (const Cut& cut) { return takesPart (cut) && (cut.gainDb < 0.0f || cut.bleep); }

    /** The absolute sample of a time, rounded half away from zero; false for
        a time that gives no sample (not a number or out of range). */
    bool toSample (const Analysis& analysis, double t, juce::int64& sample)
    {
        const auto offset = t * analysis.rate;
        // Written as a negated comparison so that a NaN, which fails every comparison, is rejected
        // too. The limit keeps the rounded offset within 64 bits.
        if (! (std::abs (offset) < 4.0e18))
            return false;
        sample = analysis.start + std::llround (offset);
        return true;
    }
} // namespace

std::vector<SampleRange> removalRanges (const Analysis& analysis, const std::vector<Cut>& cuts)
{
    std::vector<SampleRange> ranges;
    if (! usableRate (analysis))
        return ranges;
    for (auto& cut : cuts)
    {
        SampleRange r;
        if (isRemoval (cut) && toSample (analysis, cut.start, r.first) && toSample (analysis, cut.end, r.second))
            ranges.push_back (r);
    }
    std::sort (ranges.begin(), ranges.end());

    std::vector<SampleRange> merged;
    for (auto& r : ranges)
    {
        // Sorted by start, a range can only meet the last merged one. Touching ranges merge as
        // well: 100 to 200 and 200 to 300 become 100 to 300.
        if (merged.empty() || merged.back().second < r.first)
            merged.push_back (r);
        else
            merged.back().second = std::max (merged.back().second, r.second);
    }
    return merged;
}

std::vector<LevelEdit> levelEdits (const Analysis& analysis, const std::vector<Cut>& cuts)
{
    std::vector<LevelEdit> edits;
    if (! usableRate (analysis))
        return edits;
    for (auto& cut : cuts)
    {
        LevelEdit edit;
        if (isLevelCut (cut) && toSample (analysis, cut.start, edit.start) && toSample (analysis, cut.end, edit.end))
        {
            edit.gainDb = cut.gainDb;
            edit.bleep = cut.bleep;
            edits.push_back (edit);
        }
    }
    // Stable, so edits with the same start keep the order of the cut list.
    std::stable_sort (edits.begin(), edits.end(), [] (const LevelEdit& a, const LevelEdit& b) { return a.start < b.start; });

    // Bleeps less than 0.15 s apart become one continuous tone.
    const auto joinGap = (juce::int64) (analysis.rate * 0.15);
    std::vector<LevelEdit> joined;
    for (auto& edit : edits)
    {
        // At 48 kHz the gap is 7200 samples: after a bleep ending at 10000, a bleep next in the
        // list joins it if it starts at 17200 or earlier.
        if (edit.bleep && ! joined.empty() && joined.back().bleep && joined.back().end + joinGap >= edit.start)
            joined.back().end = std::max (joined.back().end, edit.end);
        else
            joined.push_back (edit);
    }

    // A turn-down never covers any part of a bleep.
    for (auto& r : joined)
    {
        if (r.bleep)
            continue;
        for (auto& b : joined)
        {
            if (! b.bleep || ! (b.start < r.end && r.start < b.end))
                continue;
            // With a bleep from 40 to 60, a turn-down from 0 to 50 ends at 40 and one from 50 to
            // 100 starts at 60. One from 45 to 55 lies wholly inside and shrinks to nothing at 55.
            if (r.start < b.start)
                r.end = b.start;
            else
                r.start = std::min (b.end, r.end);
        }
    }

    // Drops the turn-downs emptied above, and also edits whose end was not after their start to
    // begin with.
    joined.erase (std::remove_if (joined.begin(), joined.end(), [] (const LevelEdit& e) { return ! (e.start < e.end); }),
                  joined.end());
    return joined;
}

double removedSeconds (const std::vector<Cut>& cuts)
{
    std::vector<std::pair<double, double>> spans;
    // A NaN has no place in the sort order, so such cuts must be left out before sorting.
    for (auto& cut : cuts)
        if (isRemoval (cut) && ! std::isnan (cut.start) && ! std::isnan (cut.end))
            spans.emplace_back (cut.start, cut.end);
    if (spans.empty())
        return 0.0;
    std::sort (spans.begin(), spans.end());

    // Overlapping cuts count once: 1 to 3 s and 2 to 5 s give 4 s, not 5.
    double total = 0.0;
    auto current = spans.front();
    for (size_t i = 1; i < spans.size(); ++i)
    {
        if (spans[i].first > current.second)
        {
            total += current.second - current.first;
            current = spans[i];
        }
        else
        {
            current.second = std::max (current.second, spans[i].second);
        }
    }
    return total + (current.second - current.first);
}

std::vector<Turn> turnsAfterCuts (const Analysis& analysis, const std::vector<Cut>& cuts)
{
    std::vector<Turn> turns;
    if (! usableRate (analysis))
        return turns;

    std::vector<std::pair<double, double>> removed;
    for (auto& r : removalRanges (analysis, cuts))
        removed.emplace_back ((double) (r.first - analysis.start) / analysis.rate,
                              (double) (r.second - analysis.start) / analysis.rate);

    const auto removedBefore = [&removed] (double t)
    {
        double sum = 0.0;
        for (auto& r : removed)
        {
            // The ranges are sorted, so none after this one can lie before t.
            if (r.first >= t)
                break;
            // A time inside a removal counts only the part before it and so lands on the join:
            // with 2 to 4 s removed, 3 s becomes 2 s and 5 s becomes 3 s.
            sum += std::min (r.second, t) - r.first;
        }
        return sum;
    };

    for (auto& turn : analysis.turns)
    {
        const auto start = turn.start - removedBefore (turn.start);
        const auto end = turn.end - removedBefore (turn.end);
        // Also drops a turn that lies wholly inside a removal, as both its ends land on the same
        // join.
        if (end - start >= 0.05)
            turns.push_back ({ start, end, turn.presenter });
    }
    return turns;
}
} // namespace autoedit
