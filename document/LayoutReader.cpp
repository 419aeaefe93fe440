/*
 * Reads a layout's samples from the store files instead of the memory mappings. read() walks the
 * pieces from the one holding the start, clears the gaps, and asks readPiece() for each overlap;
 * where that gives false, the store reads the same span itself. readPiece() keeps one store's
 * files open between calls, so a pass that stays inside a store opens them once.
 * sequentialSource() wraps a reader of its own in a callable.
 */
#include "document/LayoutReader.h"

#include "platform/SequentialFileReader.h"

#include <cstring>

LayoutReader::LayoutReader (LayoutPtr l) : layout (std::move (l))
{
}

LayoutReader::~LayoutReader() = default;

void LayoutReader::read (int channel, juce::int64 start, int count, float* dest)
{
    if (count <= 0)
        return;

    if (layout == nullptr)
    {
        std::memset (dest, 0, sizeof (float) * (size_t) count);
        return;
    }

    const auto end = start + count;
    juce::int64 filled = start; // everything before this position is written
    const auto& segments = layout->segments;
    // The limit to 0 lets a read that begins before the audio find the first piece. A result of -1
    // then means that the read begins past the end or the layout is empty: the loop is skipped and
    // dest is cleared below.
    const auto first = layout->findSegment (std::max (start, (juce::int64) 0));

    for (auto i = (size_t) std::max (0, first); first >= 0 && i < segments.size(); ++i)
    {
        const auto pieceStart = layout->starts[i];
        if (pieceStart >= end)
            break;

        const auto& piece = segments[i];
        const auto a = std::max (start, pieceStart);
        const auto b = std::min (end, pieceStart + piece.length);
        if (b <= a)
            continue;

        if (a > filled)
            std::memset (dest + (filled - start), 0, sizeof (float) * (size_t) (a - filled));

        const auto offset = piece.offset + (a - pieceStart);
        if (! readPiece (piece, channel, offset, (int) (b - a), dest + (a - start)))
            piece.store->read (channel, offset, (int) (b - a), dest + (a - start));
        filled = b;
    }

    if (end > filled)
        std::memset (dest + (filled - start), 0, sizeof (float) * (size_t) (end - filled));
}

bool LayoutReader::readPiece (const Layout::Segment& piece, int channel, juce::int64 offset, int count, float* dest)
{
    const auto& store = *piece.store;
    // A span not wholly inside the store is refused before any file is opened, and the caller
    // falls back to the store's read.
    if (offset < 0 || offset + count > store.length || store.numChannels <= 0)
        return false;

    // Comparing addresses is enough: layout keeps its stores alive as long as this reader, so no
    // other store can take over an address.
    if (openStore != &store)
    {
        files.clear();
        for (const auto& file : store.getFiles())
            files.push_back (std::make_unique<platform::SequentialFileReader> (file));
        openStore = &store;
    }

    // A channel the store does not have reads its last one, as through the mapping.
    auto& file = *files[(size_t) juce::jlimit (0, store.numChannels - 1, channel)];
    static_assert (sizeof (float) == 4, "store files hold 32-bit floats");
    // Each channel has its own file without a header, so sample 1000 is at byte 4000.
    return file.isOpen() && file.read (offset * (juce::int64) sizeof (float), dest, sizeof (float) * (size_t) count);
}

SampleSource sequentialSource (LayoutPtr layout, juce::int64 offset)
{
    // Copies of the returned callable share this one reader, and with it the limit to one thread
    // at a time.
    auto reader = std::make_shared<LayoutReader> (std::move (layout));
    return [reader, offset] (int channel, juce::int64 start, int count, float* dest)
    {
        reader->read (channel, offset + start, count, dest);
    };
}
