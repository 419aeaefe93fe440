/*
 * Builds the immutable piece list of a document and answers position queries on it. makeLayout()
 * turns a raw segment list into clean pieces and works out the start table; the private
 * constructor only stores them, so the invariants are made there: no empty piece, starts strictly
 * ascending, totalLength the sum of the lengths. findSegment() depends on that order for its
 * binary search, and slice(), read(), getMinMax() and touchPages() reach the pieces through
 * forEachOverlap(), which begins at the piece it finds. An edit joins slices with concatSegments()
 * and passes the list to makeLayout() again.
 */
#include "document/Layout.h"

#include <algorithm>
#include <cstring>

Layout::Layout (SegmentList pieces, std::vector<juce::int64> pieceStarts, juce::int64 length, int channels)
    : segments (std::move (pieces)), starts (std::move (pieceStarts)), totalLength (length), numChannels (channels)
{
}

LayoutPtr makeLayout (Layout::SegmentList input, int numChannels)
{
    Layout::SegmentList pieces;
    pieces.reserve (input.size());

    for (auto& piece : input)
    {
        // Dropped before the merge test, so an empty piece between two contiguous ones does not
        // keep them apart. Later code relies on this too, as it uses piece.store without a null
        // check.
        if (piece.store == nullptr || piece.length <= 0)
            continue;

        if (! pieces.empty())
        {
            auto& last = pieces.back();

            // Same store object (not merely the same id) and contiguous inside it.
            if (last.store == piece.store && last.offset + last.length == piece.offset)
            {
                // Example: offset 0, length 100 followed by offset 100, length 50 of one store
                // becomes offset 0, length 150. The starts are worked out after this loop, so none
                // needs correcting here.
                last.length += piece.length;
                continue;
            }
        }

        pieces.push_back (std::move (piece));
    }

    if (numChannels <= 0)
    {
        numChannels = 1;

        for (auto& piece : pieces)
            numChannels = std::max (numChannels, piece.store->numChannels);
    }

    std::vector<juce::int64> starts;
    starts.reserve (pieces.size());
    juce::int64 total = 0;

    for (auto& piece : pieces)
    {
        // Lengths 100, 50 and 30 give the starts 0, 100 and 150 and a total of 180.
        starts.push_back (total);
        total += piece.length;
    }

    // The constructor is private, so std::make_shared could not reach it; this friend calls new
    // itself.
    return LayoutPtr (new Layout (std::move (pieces), std::move (starts), total, juce::jlimit (1, 2, numChannels)));
}

juce::int64 segmentsLength (const Layout::SegmentList& segments) noexcept
{
    juce::int64 total = 0;

    for (auto& piece : segments)
        total += piece.length;

    return total;
}

Layout::SegmentList concatSegments (Layout::SegmentList first,
                                    const Layout::SegmentList& second,
                                    const Layout::SegmentList& third)
{
    first.reserve (first.size() + second.size() + third.size());
    first.insert (first.end(), second.begin(), second.end());
    first.insert (first.end(), third.begin(), third.end());
    return first;
}

Layout::SegmentList Layout::slice (juce::int64 from, juce::int64 to) const
{
    SegmentList result;

    forEachOverlap (juce::jlimit ((juce::int64) 0, totalLength, from),
                    juce::jlimit ((juce::int64) 0, totalLength, to),
                    [&result] (const Segment& piece, juce::int64 offset, juce::int64 a, juce::int64 b)
                    {
                        // The offset arrives already moved to the cut: [120, 140) of a piece that
                        // begins at position 100 with store offset 500 gives offset 520 and length
                        // 20.
                        result.push_back ({ piece.store, offset, b - a });
                    });

    return result;
}

int Layout::findSegment (juce::int64 position) const noexcept
{
    if (position < 0 || position >= totalLength)
        return -1;

    // Finds the first start beyond position; the piece before it holds the position. With starts
    // 0, 100 and 150, position 99 gives 0 and position 100 gives 1.
    const auto next = std::upper_bound (starts.begin(), starts.end(), position);
    return (int) (next - starts.begin()) - 1;
}

void Layout::read (int channel, juce::int64 start, int count, float* dest) const noexcept
{
    if (count <= 0)
        return;

    const auto end = start + count;
    juce::int64 filled = start; // everything before this position is written

    // Example: start -10 and count 30 over a single piece of 15 samples. The visit gets a = 0 and
    // b = 15, so 10 zeros go to dest[0], 15 samples to dest[10], and the last memset clears the
    // remaining 5.
    forEachOverlap (start, end, [&] (const Segment& piece, juce::int64 from, juce::int64 a, juce::int64 b)
    {
        // Only the gaps are cleared, so a covered block is written once.
        if (a > filled)
            std::memset (dest + (filled - start), 0, sizeof (float) * (size_t) (a - filled));

        const auto* samples = piece.store->getChannelData (channel);

        // Pieces lie inside their stores, so the common case is one plain
        // copy; the store's own read pads a piece that claims more than it holds.
        if (samples != nullptr && from >= 0 && from + (b - a) <= piece.store->length)
            std::memcpy (dest + (a - start), samples + from, sizeof (float) * (size_t) (b - a));
        else
            piece.store->read (channel, from, (int) (b - a), dest + (a - start));
        filled = b;
    });

    if (end > filled)
        std::memset (dest + (filled - start), 0, sizeof (float) * (size_t) (end - filled));
}

void Layout::getMinMax (int channel, juce::int64 from, juce::int64 to, float& min, float& max) const noexcept
{
    min = 1.0f;
    max = -1.0f;
    bool any = false;

    forEachOverlap (from, to, [&] (const Segment& piece, juce::int64 offset, juce::int64 a, juce::int64 b)
    {
        float lo = 0.0f, hi = 0.0f;
        piece.store->getMinMax (channel, offset, offset + (b - a), lo, hi);
        min = std::min (min, lo);
        max = std::max (max, hi);
        any = true;
    });

    if (! any)
        min = max = 0.0f;
}

float Layout::touchPages (juce::int64 from, juce::int64 to) const noexcept
{
    float sum = 0.0f;

    forEachOverlap (from, to, [&sum] (const Segment& piece, juce::int64 offset, juce::int64 a, juce::int64 b)
    {
        sum += piece.store->touchPages (offset, b - a);
    });

    return sum;
}
