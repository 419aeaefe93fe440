#include "platform/OggPages.h"

extern "C"
{
#include <libavutil/common.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <map>
#include <vector>

namespace
{
constexpr int pageHeaderBytes = 27;

// Ogg's CRC-32: polynomial 0x04c11db7, not reflected, a byte at a time.
struct PageCrc
{
    PageCrc()
    {
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto crc = i << 24;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
            table[i] = crc;
        }
    }

    juce::uint32 of (const uint8_t* data, size_t size) const
    {
        juce::uint32 crc = 0;
        for (size_t i = 0; i < size; ++i)
            crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
        return crc;
    }

    juce::uint32 table[256];
};

// One page read whole: its header fields, and whether it is complete and
// passes its CRC-32 (computed with the CRC field taken as zero).
struct Page
{
    juce::int64 start = 0, end = 0;
    juce::uint32 serial = 0, sequence = 0;
    int flags = 0;
    juce::int64 granule = 0;
    bool endsAPacket = false; // its last segment is shorter than 255 bytes
};

bool readPage (juce::FileInputStream& in, juce::int64 at, juce::int64 fileSize, std::vector<uint8_t>& bytes, Page& page)
{
    if (at + pageHeaderBytes > fileSize || ! in.setPosition (at))
        return false;

    bytes.resize (pageHeaderBytes + 255);
    if (in.read (bytes.data(), pageHeaderBytes) != pageHeaderBytes || AV_RB32 (bytes.data()) != MKBETAG ('O', 'g', 'g', 'S') || bytes[4] != 0)
        return false;

    const int segments = bytes[26];
    if (in.read (bytes.data() + pageHeaderBytes, segments) != segments)
        return false;

    int body = 0;
    for (int k = 0; k < segments; ++k)
        body += bytes[(size_t) (pageHeaderBytes + k)];

    const auto length = pageHeaderBytes + segments + body;
    if (at + length > fileSize)
        return false;
    bytes.resize ((size_t) length);
    if (in.read (bytes.data() + pageHeaderBytes + segments, body) != body)
        return false;

    const auto stored = AV_RL32 (bytes.data() + 22);
    std::fill (bytes.begin() + 22, bytes.begin() + 26, (uint8_t) 0);
    static const PageCrc crc;
    if (crc.of (bytes.data(), bytes.size()) != stored)
        return false;

    page.start = at;
    page.end = at + length;
    page.flags = bytes[5];
    page.serial = AV_RL32 (bytes.data() + 14);
    page.sequence = AV_RL32 (bytes.data() + 18);
    page.granule = (juce::int64) AV_RL64 (bytes.data() + 6);
    page.endsAPacket = segments > 0 && bytes[(size_t) (pageHeaderBytes + segments - 1)] < 255;
    return true;
}

// The start of the next page at or after `from` that reads whole, or -1.
juce::int64 nextPage (juce::FileInputStream& in, juce::int64 from, juce::int64 fileSize, std::vector<uint8_t>& bytes, Page& page)
{
    std::vector<uint8_t> block (1 << 16);
    for (auto at = from; at + pageHeaderBytes <= fileSize;)
    {
        const auto count = (int) std::min<juce::int64> ((juce::int64) block.size(), fileSize - at);
        if (! in.setPosition (at) || in.read (block.data(), count) != count)
            return -1;

        for (int i = 0; i + 4 <= count; ++i)
            if (block[(size_t) i] == 'O' && AV_RB32 (block.data() + i) == MKBETAG ('O', 'g', 'g', 'S') && readPage (in, at + i, fileSize, bytes, page))
                return at + i;

        // A capture pattern may straddle the blocks.
        at += std::max (1, count - 3);
    }
    return -1;
}
} // namespace

OggPages::Chain OggPages::follow (const juce::File& file)
{
    Chain chain;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return chain;

    const auto fileSize = in.getTotalLength();
    std::vector<uint8_t> bytes;
    struct Stream
    {
        juce::uint32 sequence = 0;
        bool ended = false;
        juce::int64 granule = 0;
    };
    std::map<juce::uint32, Stream> streams;
    Page page, last;
    bool any = false, firstAudioPageSeen = false;
    juce::uint32 firstSerial = 0;

    for (juce::int64 at = 0; at < fileSize;)
    {
        bool breaksHere = false;
        if (! readPage (in, at, fileSize, bytes, page))
        {
            // Bytes that are no page, or a page that fails its checksum:
            // the chain goes on at the next page that reads whole.
            breaksHere = true;
            if (nextPage (in, at + 1, fileSize, bytes, page) < 0)
            {
                chain.broken = true;
                break;
            }
        }

        const auto known = streams.find (page.serial);
        if ((page.flags & 0x02) != 0 && ! streams.empty() && chain.laterStreamsAt < 0
            && std::all_of (streams.begin(), streams.end(), [] (const auto& s) { return s.second.ended; }))
        {
            chain.laterStreamsAt = page.start;
            chain.firstStreamEnd = streams[firstSerial].granule;
        }
        if ((page.flags & 0x02) != 0)
        {
            // A stream begins: a serial number may be used once.
            breaksHere = breaksHere || known != streams.end();
        }
        else if (known == streams.end() || known->second.ended || page.sequence != known->second.sequence + 1)
        {
            // Pages of a stream that never began, after its end, or not the
            // one after the last: pages were lost, added, moved or renumbered.
            breaksHere = true;
        }

        // A page on which a packet ends gives its position, and positions
        // never go back.
        auto& stream = streams[page.serial];
        if (page.granule == -1)
            breaksHere = breaksHere || page.endsAPacket;
        else if (page.granule < stream.granule)
            breaksHere = true;
        else
            stream.granule = page.granule;
        stream.sequence = page.sequence;
        stream.ended = (page.flags & 0x04) != 0;

        if (breaksHere)
        {
            chain.broken = true;
            chain.pagesAfterBreaks.push_back ({ page.start, page.end });
        }

        if (! any)
            firstSerial = page.serial;
        if (page.serial == firstSerial && ! firstAudioPageSeen && page.granule != 0 && page.granule != -1)
        {
            firstAudioPageSeen = true;
            chain.firstStreamOnOnePage = (page.flags & 0x04) != 0;
        }
        last = page;
        any = true;
        at = page.end;
    }

    chain.endsWithItsLastPage = any && last.end == fileSize && (last.flags & 0x04) != 0;
    return chain;
}

juce::int64 OggPages::firstAudioPageEnd (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MemoryBlock head;
    if (! in.openedOk())
        return -1;
    in.readIntoMemoryBlock (head, 1 << 20);

    const auto* b = static_cast<const uint8_t*> (head.getData());
    const auto size = (juce::int64) head.getSize();
    for (juce::int64 i = 0; i + 27 <= size;)
    {
        if (AV_RB32 (b + i) != MKBETAG ('O', 'g', 'g', 'S'))
            return -1;
        const int segments = b[i + 26];
        juce::int64 length = 27 + segments;
        if (i + length > size)
            return -1;
        for (int k = 0; k < segments; ++k)
            length += b[i + 27 + k];

        const auto granule = (juce::int64) AV_RL64 (b + i + 6);
        if (granule != 0 && granule != -1)
            return i + length;
        i += length;
    }
    return -1;
}
