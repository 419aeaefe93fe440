#pragma once

#include "document/SampleStore.h"

#include <algorithm>
#include <memory>
#include <vector>

/** The immutable audio of one Edit View document: pieces of shared sample
    stores that, played one after another, make up the document.

    Edits never touch samples: they cut a Layout into pieces with slice(),
    add pieces of new stores and build a new Layout with makeLayout(). Once
    built, a Layout never changes, so any thread may read it without a lock;
    it is always handed out as a shared pointer.

    Positions are sample frames (one position covers every channel); ranges
    are half-open, [from, to).
*/
class Layout
{
public:
    /** One piece: length samples of a store, starting at offset inside it. */
    struct Segment
    {
        SampleStorePtr store;
        juce::int64 offset = 0;
        juce::int64 length = 0;
    };

    using SegmentList = std::vector<Segment>;

    /** The pieces covering [from, to), clamped to the layout; not merged. */
    SegmentList slice (juce::int64 from, juce::int64 to) const;

    /** Writes count samples of one channel from document position start into
        dest; positions outside the audio give 0. Never allocates. */
    void read (int channel, juce::int64 start, int count, float* dest) const noexcept;

    /** The index of the piece holding position, or -1 outside the audio. */
    int findSegment (juce::int64 position) const noexcept;

    /** The smallest and largest sample of one channel over [from, to), using
        the stores' 256-sample summaries for long ranges. Both are 0 when no
        piece overlaps the range. */
    void getMinMax (int channel, juce::int64 from, juce::int64 to, float& min, float& max) const noexcept;

    int getNumSegments() const noexcept { return (int) segments.size(); }

    /** Clamps a range into the audio: from into [0, totalLength], then to into
        [from, totalLength]; a reversed range becomes empty at from. */
    void clampRange (juce::int64& from, juce::int64& to) const noexcept
    {
        from = juce::jlimit ((juce::int64) 0, totalLength, from);
        to = juce::jlimit (from, totalLength, to);
    }

    /** The pieces in document order. */
    const SegmentList segments;

    /** The document position at which each piece begins. */
    const std::vector<juce::int64> starts;

    /** The document length in samples. */
    const juce::int64 totalLength;

    /** The channels the document plays and edits (1 or 2). A piece may hold
        fewer: reading a channel it does not have gives its last one. */
    const int numChannels;

    /** Reads one sample of every memory page under [from, to) of every
        channel, clamped to the audio, so that those pages are in RAM and
        mapped before the audio thread reads them. Gives a value that only
        exists to keep the reads from being optimised away. */
    float touchPages (juce::int64 from, juce::int64 to) const noexcept;

private:
    friend std::shared_ptr<const Layout> makeLayout (Layout::SegmentList, int);

    Layout (SegmentList pieces, std::vector<juce::int64> pieceStarts, juce::int64 length, int channels);

    /** Calls visit (piece, offset inside its store, a, b) for every piece
        that overlaps [from, to), in order, where [a, b) is the non-empty
        overlap in document positions. Allocates nothing. */
    template <typename Visitor>
    void forEachOverlap (juce::int64 from, juce::int64 to, Visitor&& visit) const
    {
        if (to <= from || from >= totalLength)
            return;

        for (auto i = (size_t) std::max (0, findSegment (std::max (from, (juce::int64) 0))); i < segments.size(); ++i)
        {
            const auto pieceStart = starts[i];

            if (pieceStart >= to)
                break;

            const auto& piece = segments[i];
            const auto a = std::max (from, pieceStart);
            const auto b = std::min (to, pieceStart + piece.length);

            if (b > a)
                visit (piece, piece.offset + (a - pieceStart), a, b);
        }
    }

    JUCE_DECLARE_NON_COPYABLE (Layout)
};

using LayoutPtr = std::shared_ptr<const Layout>;

/** Builds a Layout of numChannels channels (limited to 1 or 2; 0 takes the
    most any piece's store holds, 1 without pieces) from a segment list
    (consumed): pieces without a store or with no length vanish, and a piece
    that continues the one before it in the same store object merges into it. */
LayoutPtr makeLayout (Layout::SegmentList segments, int numChannels = 0);

/** The sum of the pieces' lengths. */
juce::int64 segmentsLength (const Layout::SegmentList& segments) noexcept;

/** first (consumed) followed by copies of second and third: how edits join
    prefix, new material and suffix. */
Layout::SegmentList concatSegments (Layout::SegmentList first,
                                    const Layout::SegmentList& second,
                                    const Layout::SegmentList& third);
