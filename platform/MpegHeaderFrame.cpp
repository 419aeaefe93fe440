#include "platform/MpegHeaderFrame.h"

extern "C"
{
#include <libavutil/common.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// CRC-16 with the polynomial 0x8005, bits reflected (the LAME tag's
// checksums, of the tag and of the music), a byte at a time from a table.
struct LameCrc
{
    LameCrc()
    {
        for (unsigned int i = 0; i < 256; ++i)
        {
            auto crc = i;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xa001 : crc >> 1;
            table[i] = (uint16_t) crc;
        }
    }

    unsigned int update (unsigned int crc, const uint8_t* data, size_t size) const
    {
        for (size_t i = 0; i < size; ++i)
            crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xff];
        return crc;
    }

    uint16_t table[256];
};

const LameCrc& lameCrcTable()
{
    static const LameCrc table;
    return table;
}

int lameCrc (const uint8_t* data, int size)
{
    return (int) lameCrcTable().update (0, data, (size_t) std::max (0, size));
}

// Whether an encoder's tag passes its checksum, given the frame it stands
// in, the tag's offset in the frame and the bytes at hand from the frame's
// start. LAME's checksum covers the frame up to the checksum itself.
// FFmpeg's muxer covers a fixed 190 bytes from the frame's start (where the
// tag ends in an MPEG-1 stereo frame) with the checksum's own bytes as
// zeros. It builds the frame in a buffer that ends in zeros, so in a
// smaller frame (mono, low rates) the span is the frame followed by zeros
// up to 190 bytes (its shortest header frames, mono at 16 and 22.05 kHz,
// hold 180 and 182). Either span is known whole, so a tag that passes
// neither fails, in a short frame as in a long one. Only a tag whose bytes
// the file cuts off cannot be checked.
enum class TagChecksum
{
    passes,
    fails,
    unknown
};

TagChecksum tagChecksum (const uint8_t* frame, int frameLength, int tagOffset, int available)
{
    constexpr int fixedSpan = 190;
    const int checksumAt = tagOffset + 34;
    if (checksumAt + 2 > available)
        return TagChecksum::unknown;

    const auto stored = (int) AV_RB16 (frame + checksumAt);
    if (lameCrc (frame, checksumAt) == stored)
        return TagChecksum::passes;

    const int kept = std::min (frameLength, fixedSpan);
    if (available < kept)
        return TagChecksum::unknown;

    uint8_t span[fixedSpan] = {};
    std::memcpy (span, frame, (size_t) kept);
    for (int k = checksumAt; k < std::min (checksumAt + 2, fixedSpan); ++k)
        span[k] = 0;
    return lameCrc (span, fixedSpan) == stored ? TagChecksum::passes : TagChecksum::fails;
}

// Where the encoder's tag stands, from the start of the Xing or Info header
// at `xing`: after the fields its flags announce (frames, bytes, the table
// of contents, the quality).
int encoderTagOffset (const uint8_t* xing)
{
    const auto flags = AV_RB32 (xing + 4);
    int offset = 8;
    for (int bit = 0; bit < 4; ++bit)
        if ((flags & (1u << bit)) != 0)
            offset += bit == 2 ? 100 : 4;
    return offset;
}

// The end of the ID3v2 tags at the start of the file, or 0 when there are
// none (bytes that only begin like one are no tag, for the demuxer too).
// Tags may follow one another (a tagger that puts its own in front of an
// encoder's), and a version 3 or 4 tag with the footer flag ends in a
// 10-byte footer, as the demuxer reads them.
juce::int64 id3v2End (juce::InputStream& in)
{
    juce::int64 end = 0;
    for (uint8_t b[10];;)
    {
        if (! in.setPosition (end) || in.read (b, 10) != 10)
            return end;
        if (b[0] != 'I' || b[1] != 'D' || b[2] != '3' || b[3] == 0xff || b[4] == 0xff
            || ((b[6] | b[7] | b[8] | b[9]) & 0x80) != 0)
            return end;
        const bool footer = (b[3] == 3 || b[3] == 4) && (b[5] & 0x10) != 0;
        end += 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f)) + (footer ? 10 : 0);
    }
}
} // namespace

int MpegHeaderFrame::frameBytes (const uint8_t* h, bool layerII)
{
    static const int rates1[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int rates1LayerII[] = { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 };
    static const int rates2[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
    static const int sampleRates[] = { 44100, 48000, 32000, 0 };

    const auto header = AV_RB32 (h);
    const int version = (int) ((header >> 19) & 3); // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = 4 - (int) ((header >> 17) & 3); // 3: layer III, 2: layer II
    if ((header & 0xffe00000u) != 0xffe00000u || layer != (layerII ? 2 : 3) || version == 1)
        return 0;

    const int bitrate = (version != 3 ? rates2 : layer == 3 ? rates1 : rates1LayerII)[(header >> 12) & 15] * 1000;
    const int rate = sampleRates[(header >> 10) & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (bitrate == 0 || rate == 0)
        return 0;

    // A layer II frame holds 1,152 samples at every version; a layer III
    // frame of MPEG-2 or 2.5 holds 576.
    return (version == 3 || layer == 2 ? 144 : 72) * bitrate / rate + (int) ((header >> 9) & 1);
}

int MpegHeaderFrame::frameSamples (const uint8_t* header, bool layerII)
{
    if (frameBytes (header, layerII) == 0)
        return 0;
    const bool mpeg1 = ((AV_RB32 (header) >> 19) & 3) == 3;
    return layerII || mpeg1 ? 1152 : 576;
}

std::vector<juce::MemoryBlock> MpegHeaderFrame::framesBetween (const juce::File& file, juce::int64 from, juce::int64 to, bool layerII)
{
    // The demuxer looks for its first frame in the first 64 kB.
    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (from < 0 || to <= from || to - from > (1 << 16) || ! in.openedOk() || ! in.setPosition (from)
        || in.readIntoMemoryBlock (bytes, (ssize_t) (to - from + 4)) != (size_t) (to - from + 4))
        return {};

    // Frames of the same version, layer and rate as the demuxer's first.
    constexpr uint32_t sameStream = 0xfffe0c00u;
    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    const auto size = (juce::int64) (to - from);
    const auto next = AV_RB32 (b + size);
    std::vector<juce::MemoryBlock> frames;
    for (juce::int64 at = 0; at < size;)
    {
        const int length = frameBytes (b + at, layerII);
        if (length == 0 || at + length > size || (AV_RB32 (b + at) & sameStream) != (next & sameStream))
            return {};
        frames.emplace_back (b + at, (size_t) length);
        at += length;
    }
    return frames;
}

MpegHeaderFrame MpegHeaderFrame::read (const juce::File& file, bool layerII)
{
    MpegHeaderFrame result;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return result;

    const juce::int64 start = id3v2End (in);

    juce::MemoryBlock frame;
    if (! in.setPosition (start) || in.readIntoMemoryBlock (frame, 4096) < 200)
        return result;

    const auto* f = static_cast<const uint8_t*> (frame.getData());
    const auto size = (int) frame.getSize();
    // The first frame is one of the stream's own layer: a layer II frame's
    // audio holds chance syncs that read as layer III headers, and the
    // frame before one of them is no junk.
    int at = 0;
    while (at + 4 <= size && frameBytes (f + at, layerII) == 0)
        ++at;
    if (at + 240 > size)
        return result;

    // Bytes before the first frame that can be read are a frame whose
    // header is damaged: the demuxer steps over them.
    for (int k = 0; k < at; ++k)
        result.junkBeforeFirstFrame = result.junkBeforeFirstFrame || f[k] != 0;

    // A header frame among them: its fields stand before the first frame
    // that can be read, and the demuxer takes none of them.
    for (int k = 0; k + 4 <= at + 3 && k + 4 <= size && ! result.tagDamaged; ++k)
    {
        const auto word = AV_RB32 (f + k);
        result.tagDamaged = word == MKBETAG ('X', 'i', 'n', 'g') || word == MKBETAG ('I', 'n', 'f', 'o')
                         || word == MKBETAG ('L', 'A', 'M', 'E') || word == MKBETAG ('L', 'a', 'v', 'c');
    }
    if (result.tagDamaged)
        return result;

    // Without a header frame the audio starts with the first frame.
    result.firstAudioFrame = start + at;

    // The header stands right after the side information, whose size the
    // version and channel mode give.
    const auto frameHeader = AV_RB32 (f + at);
    const bool mono = ((frameHeader >> 6) & 3) == 3, mpeg1 = ((frameHeader >> 19) & 3) == 3;
    const int expectedAt = at + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));

    for (int i = at + 4; i < at + 60; ++i)
    {
        const auto tag = AV_RB32 (f + i);
        if (tag != MKBETAG ('X', 'i', 'n', 'g') && tag != MKBETAG ('I', 'n', 'f', 'o'))
            continue;

        if (i != expectedAt)
        {
            result.tagDamaged = true;
            return result;
        }

        const auto flags = AV_RB32 (f + i + 4);
        if ((flags & 1) != 0)
            result.frames = AV_RB32 (f + i + 8);
        result.firstAudioFrame = start + at + frameBytes (f + at, layerII);

        // The encoder's tag follows the fields the flags announce; its last
        // two bytes are a checksum of the frame up to them.
        const int tagAt = i + encoderTagOffset (f + i);
        if (tagAt + 36 > size)
            return result;

        // A tag where it belongs (its name perhaps damaged) must pass its
        // checksum; an encoder's name elsewhere in the frame means the frame
        // itself lost or gained bytes.
        auto resembles = [&] (int from, const char* name)
        {
            int same = 0;
            for (int k = 0; k < 4; ++k)
                same += f[from + k] == (uint8_t) name[k] ? 1 : 0;
            return same;
        };
        if (resembles (tagAt, "LAME") >= 2 || resembles (tagAt, "Lavc") >= 3 || resembles (tagAt, "Lavf") >= 3)
        {
            // A tag that fails its checksum, or cannot be checked, is not
            // trusted: its counts may lie, though the frames all decode.
            const auto checksum = tagChecksum (f + at, frameBytes (f + at, layerII), tagAt - at, size - at);
            result.tagFailsChecksum = checksum == TagChecksum::fails;
            result.countsTrusted = checksum == TagChecksum::passes;

            // The music length counts from the start of this frame.
            if (checksum == TagChecksum::passes)
            {
                result.frameStart = start + at;
                result.frameLength = frameBytes (f + at, layerII);
                result.headerFrameSamples = frameSamples (f + at, layerII);
                result.musicLength = AV_RB32 (f + tagAt + 28);
                result.musicCrc = AV_RB16 (f + tagAt + 32);
                const auto trim = AV_RB24 (f + tagAt + 21);
                result.encoderDelay = (int) (trim >> 12);
                result.encoderPadding = (int) (trim & 0xfff);
            }
            return result;
        }

        for (int k = i + 8; k + 4 <= std::min (size, at + 400) && ! result.tagDamaged; ++k)
            result.tagDamaged = resembles (k, "LAME") == 4 || resembles (k, "Lavc") == 4 || resembles (k, "Lavf") == 4;

        // Without an encoder's tag the rest of the header is zeros.
        for (int k = tagAt; k < tagAt + 36 && ! result.tagDamaged; ++k)
            result.tagDamaged = f[k] != 0;
        return result;
    }

    if (AV_RB32 (f + at + 36) == MKBETAG ('V', 'B', 'R', 'I'))
    {
        result.firstAudioFrame = start + at + frameBytes (f + at, layerII);
        result.frames = AV_RB32 (f + at + 36 + 14);
        return result;
    }

    // No header's name, but an encoder's tag where the flags in its place
    // put one, passing its checksum: a header frame whose names are
    // damaged, which the demuxer decodes as audio, its delay kept.
    if (const auto flags = AV_RB32 (f + expectedAt + 4); flags < 16)
    {
        const int tagAt = expectedAt + encoderTagOffset (f + expectedAt);
        const int length = frameBytes (f + at, layerII);
        if (tagAt + 36 <= std::min (size, at + length) && tagChecksum (f + at, length, tagAt - at, size - at) == TagChecksum::passes)
        {
            result.tagDamaged = true;
            return result;
        }
    }

    // No header, but an encoder's tag near where one would end it: the
    // header lost bytes.
    for (int k = expectedAt + 80; k < expectedAt + 160 && k + 4 <= size && ! result.tagDamaged; ++k)
        result.tagDamaged = AV_RB32 (f + k) == MKBETAG ('L', 'A', 'M', 'E') || AV_RB32 (f + k) == MKBETAG ('L', 'a', 'v', 'c');
    return result;
}

bool MpegHeaderFrame::onlyTagsFollow (const juce::File& file, juce::int64 from)
{
    juce::FileInputStream in (file);
    const auto size = in.getTotalLength();
    if (! in.openedOk() || from >= size)
        return true;
    if (size - from > (1 << 20) || ! in.setPosition (from))
        return false;

    juce::MemoryBlock tail;
    in.readIntoMemoryBlock (tail, (ssize_t) (size - from));
    const auto* b = static_cast<const uint8_t*> (tail.getData());
    auto count = (juce::int64) tail.getSize();

    auto endsWith = [&] (const char* word, juce::int64 before)
    {
        const auto length = (juce::int64) std::strlen (word);
        return count - before - length >= 0 && std::memcmp (b + count - before - length, word, (size_t) length) == 0;
    };
    auto littleEndian32 = [&] (juce::int64 at) { return (juce::int64) b[at] | (juce::int64) b[at + 1] << 8 | (juce::int64) b[at + 2] << 16 | (juce::int64) b[at + 3] << 24; };

    // The tags taggers put after the last frame, stepped over from the end
    // of the file, in any order: ID3v1 (128 bytes), an APEv2 tag (with or
    // without its header), Lyrics3 (version 2 gives its size, version 1
    // ends within 5,100 bytes of its start) and an appended ID3v2 tag,
    // which must carry a footer.
    for (bool stepped = true; stepped && count > 0;)
    {
        stepped = false;
        if (endsWith ("TAG", 125))
        {
            count -= 128;
            stepped = true;
        }
        else if (count >= 32 && std::memcmp (b + count - 32, "APETAGEX", 8) == 0)
        {
            const bool header = (b[count - 32 + 23] & 0x80) != 0;
            const auto length = littleEndian32 (count - 32 + 12) + (header ? 32 : 0);
            stepped = length >= 32 && length <= count;
            count -= stepped ? length : 0;
        }
        else if (endsWith ("LYRICS200", 0) && count >= 15)
        {
            const juce::String digits (reinterpret_cast<const char*> (b + count - 15), 6);
            const auto length = digits.containsOnly ("0123456789") ? digits.getLargeIntValue() + 15 : -1;
            stepped = length > 15 && length <= count && std::memcmp (b + count - length, "LYRICSBEGIN", 11) == 0;
            count -= stepped ? length : 0;
        }
        else if (endsWith ("LYRICSEND", 0))
        {
            for (auto at = count - 9 - 11; at >= std::max<juce::int64> (0, count - 5100 - 20) && ! stepped; --at)
                if (std::memcmp (b + at, "LYRICSBEGIN", 11) == 0)
                    count = at, stepped = true;
        }
        else if (count >= 20 && std::memcmp (b + count - 10, "3DI", 3) == 0 && ((b[count - 4] | b[count - 3] | b[count - 2] | b[count - 1]) & 0x80) == 0)
        {
            const auto* f = b + count - 10;
            const auto length = (juce::int64) ((f[6] & 0x7f) << 21 | (f[7] & 0x7f) << 14 | (f[8] & 0x7f) << 7 | (f[9] & 0x7f)) + 20;
            stepped = length <= count && std::memcmp (b + count - length, "ID3", 3) == 0;
            count -= stepped ? length : 0;
        }
    }

    return std::all_of (b, b + count, [] (uint8_t v) { return v == 0; });
}

juce::int64 MpegHeaderFrame::audioStart (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() ? id3v2End (in) : 0;
}

bool MpegHeaderFrame::musicMatchesItsChecksum (const juce::File& file) const
{
    if (musicCrc < 0 || musicLength == 0)
        return true;

    // The music is every frame after this one, up to the music length.
    const auto from = frameStart + frameLength, to = frameStart + musicLength;
    juce::FileInputStream in (file);
    if (! in.openedOk() || frameLength <= 0 || to < from || to > in.getTotalLength() || ! in.setPosition (from))
        return false;

    std::vector<uint8_t> buffer (1 << 16);
    unsigned int crc = 0;
    for (auto left = to - from; left > 0;)
    {
        const auto wanted = (int) std::min<juce::int64> (left, (juce::int64) buffer.size());
        if (in.read (buffer.data(), wanted) != wanted)
            return false;
        crc = lameCrcTable().update (crc, buffer.data(), (size_t) wanted);
        left -= wanted;
    }
    return (int) crc == musicCrc;
}

bool MpegHeaderFrame::tagHidesHeaderFrame (const juce::File& file, bool layerII)
{
    // An ID3v2 tag whose size reaches past the header frame: the demuxer
    // skips the frame with the tag, and with it the encoder's delay and
    // padding. The frame is looked for in the first megabyte.
    juce::FileInputStream in (file);
    juce::MemoryBlock head;
    if (! in.openedOk() || in.readIntoMemoryBlock (head, 1 << 20) < 10)
        return false;

    const auto* b = static_cast<const uint8_t*> (head.getData());
    const auto size = (juce::int64) head.getSize();
    juce::MemoryInputStream tags (head, false);
    const auto claimedEnd = id3v2End (tags);

    for (juce::int64 at = 10; at < std::min (claimedEnd, size - 200); ++at)
    {
        if (b[at] != 0xff || (b[at + 1] & 0xe0) != 0xe0 || frameBytes (b + at, layerII) == 0)
            continue;

        const auto frameHeader = AV_RB32 (b + at);
        const bool mono = ((frameHeader >> 6) & 3) == 3, mpeg1 = ((frameHeader >> 19) & 3) == 3;
        const auto tagAt = at + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
        const auto tag = AV_RB32 (b + tagAt);
        if (tag != MKBETAG ('X', 'i', 'n', 'g') && tag != MKBETAG ('I', 'n', 'f', 'o'))
            continue;

        // The encoder's tag after the header's fields must pass its checksum.
        const auto encoderTag = tagAt + encoderTagOffset (b + tagAt);
        if (tagChecksum (b + at, frameBytes (b + at, layerII), (int) (encoderTag - at), (int) std::min<juce::int64> (size - at, 1 << 16)) == TagChecksum::passes)
            return true;
    }
    return false;
}
