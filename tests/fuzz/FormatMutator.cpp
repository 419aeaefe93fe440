/*
 * Damages the bytes of an encoded audio file in ways its container or codec would notice, for
 * tests of how importers cope. The entry point copies the source into a byte vector, hands it to
 * the mutator for the extension, and keeps the returned text as the record of what was done. The
 * mutators first walk the clean bytes into spans of frames, pages or chunks, then edit through
 * those spans with choices drawn from the shared random generator, so the order of draws decides
 * what a seed produces. FLAC and Ogg results get their checksums recomputed last, so that a
 * decoder meets the damage itself and not just a failed checksum. The public helpers make single
 * chosen edits with the same span finders, and their callers repair checksums themselves.
 */
#include "FormatMutator.h"

#include "ByteEdits.h"

#include <algorithm>
#include <vector>

namespace wavelot::test
{
namespace
{
//==============================================================================
// FLAC: CRC-8 (polynomial 0x07) over each frame header, CRC-16 (0x8005) over each frame.
juce::uint8 crc8 (const juce::uint8* data, size_t size)
{
    // Starts at zero and works from the top bit down with no final inversion. The single byte 0x01
    // is shifted seven times to 0x80, and the eighth shift carries out and leaves 0x07.
    juce::uint8 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (juce::uint8) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

juce::uint16 crc16 (const juce::uint8* data, size_t size)
{
    // Same scheme as crc8, with each byte entering at the top of the register: the single byte
    // 0x01 gives 0x8005.
    juce::uint16 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint16) (data[i] << 8);
        for (int k = 0; k < 8; ++k)
            crc = (juce::uint16) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// The length of a frame header at `at` up to (not including) its CRC-8, or 0.
size_t flacHeaderLength (const Bytes& b, size_t at)
{
    // Six bytes are the least a header needs: four fixed ones, one for the number and the CRC-8.
    // The mask on the second byte leaves out its lowest bit, which tells fixed from variable block
    // sizes, so both 0xf8 and 0xf9 pass.
    if (at + 6 > b.size() || b[at] != 0xff || (b[at + 1] & 0xfe) != 0xf8)
        return 0;

    // Either code can announce extra bytes behind the frame number, so the header's length is
    // known only after both are read.
    const int blockCode = b[at + 2] >> 4, rateCode = b[at + 2] & 15;
    size_t pos = at + 4;
    // The leading one bits of the number's first byte tell how many bytes follow it: 0x05 stands
    // alone, 0xc4 has one more. A continuation byte (10xxxxxx) or 0xff cannot start a number,
    // which rules out many chance sync codes.
    const auto first = b[pos];
    int extra = 0;
    if ((first & 0x80) == 0) extra = 0;
    else if ((first & 0xe0) == 0xc0) extra = 1;
    else if ((first & 0xf0) == 0xe0) extra = 2;
    else if ((first & 0xf8) == 0xf0) extra = 3;
    else if ((first & 0xfc) == 0xf8) extra = 4;
    else if ((first & 0xfe) == 0xfc) extra = 5;
    else if (first == 0xfe) extra = 6;
    else return 0;
    pos += 1 + (size_t) extra;
    // Block codes 6 and 7 store the block size in one or two bytes, rate codes 12 to 14 the sample
    // rate likewise. With a one-byte number, block code 7 and rate code 12 the header is 4 + 1 + 2
    // + 1 = 8 bytes long.
    pos += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
    pos += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    // The CRC-8 must still lie inside the file, because callers read or write the byte at this
    // length without a check of their own.
    return pos < b.size() ? pos - at : 0;
}

// Returns the offset of the first byte behind the metadata blocks, or 0 if the file is not FLAC or
// its block chain runs off the end. 0 can't be a real result, since the marker and one block
// header already take eight bytes.
size_t flacAudioStart (const Bytes& b)
{
    if (b.size() < 8 || readBig (b, 0, 4) != 0x664c6143) // "fLaC"
        return 0;
    size_t pos = 4;
    while (pos + 4 <= b.size())
    {
        const bool last = (b[pos] & 0x80) != 0;
        // A block's 24-bit length leaves out its own four-byte header. A lone STREAMINFO of 34
        // bytes at offset 4 puts the audio at 42. The result can lie past the end of a cut file,
        // so the caller has to compare it with the size.
        pos += 4 + readBig (b, pos + 1, 3);
        if (last)
            return pos;
    }
    return 0;
}

// Frames of a FLAC file: sync codes whose header checksum holds, or (after a
// change, when `loose`) whose fixed header fields equal the first frame's.
std::vector<Span> flacFrames (const Bytes& b, bool loose)
{
    std::vector<Span> frames;
    const auto start = flacAudioStart (b);
    if (start == 0 || start + 4 > b.size())
        return frames;

    std::vector<size_t> starts;
    // FLAC frames don't store their length, so each byte position is tried as a header, and a
    // frame is taken to reach to the next one found, the last to the end of the file.
    for (size_t i = start; i + 6 < b.size(); ++i)
    {
        const auto length = flacHeaderLength (b, i);
        if (length == 0)
            continue;
        const bool checked = crc8 (b.data() + i, length) == b[i + length];
        // A renumbered or garbled header no longer matches its CRC-8, yet it has to be found to be
        // repaired. The comparison covers sync, block size, rate, channel and sample size codes
        // but not the number. A shorter last frame has another block code and is found only by its
        // checksum.
        const bool alike = loose && b[i + 1] == b[start + 1] && b[i + 2] == b[start + 2] && b[i + 3] == b[start + 3];
        if (checked || alike)
            starts.push_back (i);
    }

    for (size_t k = 0; k < starts.size(); ++k)
        frames.push_back ({ starts[k], (k + 1 < starts.size() ? starts[k + 1] : b.size()) - starts[k] });
    return frames;
}

// Recomputes both checksums of one frame in place. The span must end exactly where the frame does,
// since the CRC-16 is written to its last two bytes.
void fixFlacFrame (Bytes& b, Span frame)
{
    const auto length = flacHeaderLength (b, frame.start);
    // Room is needed for the header, its CRC-8 and the two bytes of the CRC-16; otherwise the two
    // would overlap.
    if (length == 0 || frame.size < length + 3)
        return;
    // The CRC-8 goes first because the CRC-16 covers it too.
    b[frame.start + length] = crc8 (b.data() + frame.start, length);
    writeBig (b, frame.end() - 2, crc16 (b.data() + frame.start, frame.size - 2), 2);
}

// The frame header's number in FLAC's UTF-8-like coding.
Bytes codedNumber (juce::uint64 n)
{
    if (n < 0x80)
        return { (juce::uint8) n };
    // Each following byte carries six bits and the first byte what is left, which gives limits of
    // 11, 16, 21, 26 and 31 bits. 100,000 takes three following bytes, 0x7fffffff five.
    const int extra = n < 0x800 ? 1 : n < 0x10000 ? 2 : n < 0x200000 ? 3 : n < 0x4000000 ? 4 : n < 0x80000000ull ? 5 : 6;
    Bytes out ((size_t) extra + 1);
    // Filled from the back, six low bits at a time, so that n ends up holding just the bits for
    // the first byte.
    for (int i = extra; i >= 1; --i)
    {
        out[(size_t) i] = (juce::uint8) (0x80 | (n & 0x3f));
        n >>= 6;
    }
    // The shift leaves extra + 1 leading ones, the mark of the coded length. For 300, extra is 1,
    // the last byte is 0xac, n is then 4, and the first byte is 0xc0 | 4 = 0xc4.
    out[0] = (juce::uint8) (((0xff00 >> (extra + 1)) & 0xff) | n);
    return out;
}

// Puts another number into a frame's header. The coded length may differ, so the file can grow or
// shrink and spans behind this frame no longer fit. Both checksums of the frame are stale until
// they are repaired.
Bytes withFrameNumber (const Bytes& b, Span frame, juce::uint64 number)
{
    const auto at = frame.start + 4;
    // Counting the leading ones gives the old number's whole length, first byte included: 0xc4
    // counts two. A byte without its top bit is a number of its own.
    size_t oldCoded = 1;
    if ((b[at] & 0x80) != 0)
        for (oldCoded = 0; oldCoded < 8 && (b[at] & (0x80 >> oldCoded)) != 0; ++oldCoded) {}

    Bytes out (b.begin(), b.begin() + (std::ptrdiff_t) at);
    const auto coded = codedNumber (number);
    out.insert (out.end(), coded.begin(), coded.end());
    out.insert (out.end(), b.begin() + (std::ptrdiff_t) (at + oldCoded), b.end());
    return out;
}

// Applies one kind of damage and returns its description, or "none" with the bytes untouched if
// the file has fewer than four frames.
juce::String mutateFlac (Bytes& b, juce::Random& r)
{
    const auto frames = flacFrames (b, false);
    if (frames.size() < 4)
        return "none";

    // The spans describe the bytes as they were on entry, so each case uses them before or while
    // it changes b. The index lookup works on the list alone and stays right afterwards.
    const auto pick = [&] { return frames[(size_t) r.nextInt ((int) frames.size())]; };
    const auto frameIndex = [&] (Span f) { return juce::String ((int) (std::find_if (frames.begin(), frames.end(), [&] (Span g) { return g.start == f.start; }) - frames.begin())); };

    switch (r.nextInt (10))
    {
        case 0: { const auto f = pick(); b = without (b, f); return "flac frame " + frameIndex (f) + " removed"; }
        case 1: { const auto f = pick(); b = repeated (b, f); return "flac frame " + frameIndex (f) + " repeated"; }
        case 2:
        {
            // One less than the frame count, so that the frame after k exists.
            const auto k = (size_t) r.nextInt ((int) frames.size() - 1);
            b = swapped (b, frames[k], frames[k + 1]);
            return "flac frames " + juce::String ((int) k) + " and " + juce::String ((int) k + 1) + " swapped";
        }
        case 3:
        {
            const auto f = pick();
            // Keeps at least the first byte of the frame and loses at least its last one.
            b.resize (f.start + 1 + (size_t) r.nextInt ((int) f.size - 1));
            return "flac cut inside frame " + frameIndex (f);
        }
        case 4:
        case 5:
        {
            // A frame number that jumps a little, a lot, or back.
            const auto f = pick();
            // With the numbers' differing coded lengths this also shifts the bytes behind the
            // header. 0x7fffffff is the highest number a stream of fixed block size can use.
            static const juce::uint64 numbers[] = { 0, 1, 2, 5, 100, 100000, 0x7fffffff };
            const auto n = numbers[r.nextInt (7)];
            b = withFrameNumber (b, f, n);
            auto text = "flac frame " + frameIndex (f) + " numbered " + juce::String ((juce::int64) n);
            if (r.nextInt (3) == 0)
            {
                // ... in a file whose header gives no length.
                for (int i = 0; i < 5; ++i)
                    b[8 + 13 + (size_t) i] = (juce::uint8) (i == 0 ? b[8 + 13] & 0xf0 : 0);
                text << ", no length in the header";
            }
            return text;
        }
        case 6:
        {
            // STREAMINFO's total samples (36 bits at byte 13 of the block, low nibble on).
            static const juce::uint64 totals[] = { 0, 1, 1000, 50000, 1ull << 32, (1ull << 36) - 1 };
            const auto total = totals[r.nextInt (6)];
            // The top four of the 36 bits share a byte with the sample size. A total of 2^32 sets
            // the nibble to 1 and the four bytes after it to zero.
            b[8 + 13] = (juce::uint8) ((b[8 + 13] & 0xf0) | (juce::uint8) (total >> 32));
            writeBig (b, 8 + 14, total & 0xffffffff, 4);
            return "flac total samples " + juce::String ((juce::int64) total);
        }
        case 7:
        {
            // Channels (3 bits at byte 12) or bits per sample (5 bits across bytes 12 and 13).
            if (r.nextBool())
            {
                // The field holds the count less one, hence the + 1 in the text. The mask keeps
                // the sample rate's low bits above it and the sample size's top bit below.
                const int channels = r.nextInt (8);
                b[8 + 12] = (juce::uint8) ((b[8 + 12] & 0xf1) | (channels << 1));
                return "flac channels " + juce::String (channels + 1);
            }
            // Also stored less one and split over two bytes: 23, meaning 24 bits, puts 1 into the
            // lowest bit of byte 12 and 7 into the high nibble of byte 13.
            const int bits = r.nextInt (32);
            b[8 + 12] = (juce::uint8) ((b[8 + 12] & 0xfe) | (bits >> 4));
            b[8 + 13] = (juce::uint8) ((b[8 + 13] & 0x0f) | ((bits & 15) << 4));
            return "flac bits " + juce::String (bits + 1);
        }
        case 8:
        {
            // Garbage inside a frame, with valid checksums.
            const auto f = pick();
            // Six bytes skip the shortest header with its CRC-8, and the last two bytes are the
            // CRC-16, which is recomputed later.
            const auto at = f.start + 6 + (size_t) r.nextInt ((int) std::max<size_t> (1, f.size - 8));
            // The limit is drawn anew on each pass, so the run is one to sixteen bytes long and
            // tends to be short. Moving the draw out of the condition would change what a given
            // seed produces.
            for (size_t i = at; i < std::min (at + 1 + (size_t) r.nextInt (16), f.end() - 2); ++i)
                b[i] = (juce::uint8) r.nextInt (256);
            return "flac garbage in frame " + frameIndex (f);
        }
        default:
        {
            // A stretch of frames lost in the middle.
            const auto k = 1 + (size_t) r.nextInt ((int) frames.size() - 3);
            b = without (b, { frames[k].start, frames[k + 1].end() - frames[k].start });
            return "flac frames " + juce::String ((int) k) + " and " + juce::String ((int) k + 1) + " removed";
        }
    }
}

//==============================================================================
// Ogg: CRC-32 (polynomial 0x04c11db7, not reflected) over the page with its CRC field zeroed.
juce::uint32 oggCrc (const juce::uint8* data, size_t size)
{
    // Zero at the start and no inversion at the end, unlike the common zip CRC-32. The single byte
    // 0x01 gives the polynomial itself.
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint32) data[i] << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

std::vector<Span> oggPages (const Bytes& b)
{
    std::vector<Span> pages;
    // A page's fixed header is 27 bytes, the last of them the number of segments. Between pages
    // the search moves on byte by byte until the next capture pattern, so stray bytes are stepped
    // over.
    for (size_t i = 0; i + 27 <= b.size();)
    {
        if (readBig (b, i, 4) != 0x4f676753) // "OggS"
        {
            ++i;
            continue;
        }
        const size_t segments = b[i + 26];
        size_t size = 27 + segments;
        if (i + size > b.size())
            break;
        // The body is as long as the segment table's entries added up. Three segments of 255, 255
        // and 10 bytes make a page of 27 + 3 + 520 = 550 bytes.
        for (size_t k = 0; k < segments; ++k)
            size += b[i + 27 + k];
        // A page cut off by the end of the file is listed with the bytes it has; the full size
        // then carries the position past the end and stops the loop.
        pages.push_back ({ i, std::min (size, b.size() - i) });
        i += size;
    }
    return pages;
}

void fixOggPage (Bytes& b, Span page)
{
    if (page.size < 27 || page.end() > b.size())
        return;
    // The field has to be zero while the checksum is taken, as the format defines it; otherwise
    // the old value would go into the new one.
    writeLittle (b, page.start + 22, 0, 4);
    writeLittle (b, page.start + 22, oggCrc (b.data() + page.start, page.size), 4);
}

// Works like mutateFlac, on pages. The checksums are left stale here and recomputed by the caller,
// so a garbled body arrives under a valid checksum.
juce::String mutateOgg (Bytes& b, juce::Random& r)
{
    const auto pages = oggPages (b);
    if (pages.size() < 4)
        return "none";

    // Pages 0 and 1 (at least) carry the stream's headers; audio follows.
    const auto audioPage = [&] { return (size_t) (2 + r.nextInt ((int) pages.size() - 2)); };

    switch (r.nextInt (8))
    {
        case 0: { const auto k = audioPage(); b = without (b, pages[k]); return "ogg page " + juce::String ((int) k) + " removed"; }
        case 1: { const auto k = audioPage(); b = repeated (b, pages[k]); return "ogg page " + juce::String ((int) k) + " repeated"; }
        case 2:
        {
            // Pulled back by one when the last page is drawn, so that there is a page after it to
            // swap with.
            const auto k = std::min (audioPage(), pages.size() - 2);
            b = swapped (b, pages[k], pages[k + 1]);
            return "ogg pages " + juce::String ((int) k) + " and " + juce::String ((int) k + 1) + " swapped";
        }
        case 3:
        case 4:
        {
            const auto k = audioPage();
            // The granule position is a 64-bit little-endian number at byte 6, read here in two
            // halves, the low one first.
            const auto old = (juce::int64) readLittle (b, pages[k].start + 6, 4) | ((juce::int64) readLittle (b, pages[k].start + 10, 4) << 32);
            static const juce::int64 jumps[] = { 1ll << 40, 1ll << 32, 1000000, 44100, 4096, -4096, -1 };
            const auto jump = jumps[r.nextInt (7)];
            // -1 is written as it is and not added: in Ogg it marks a page on which no packet
            // ends. The other jumps are relative and stop at zero, so 1,000 moved by -4,096
            // becomes 0.
            const auto granule = jump == -1 ? -1 : std::max<juce::int64> (0, old + jump);
            writeLittle (b, pages[k].start + 6, (juce::uint64) granule, 8);
            return "ogg page " + juce::String ((int) k) + " granule " + juce::String (granule);
        }
        case 5:
        {
            const auto k = audioPage();
            // The page's sequence number stands at byte 18, behind the granule position and the
            // stream's serial number.
            writeLittle (b, pages[k].start + 18, (juce::uint64) r.nextInt (1000), 4);
            return "ogg page " + juce::String ((int) k) + " sequence number changed";
        }
        case 6:
        {
            const auto k = audioPage();
            b.resize (pages[k].start + 1 + (size_t) r.nextInt ((int) pages[k].size - 1));
            return "ogg cut inside page " + juce::String ((int) k);
        }
        default:
        {
            const auto k = audioPage();
            // The body starts behind the fixed header and one table byte for each segment. A page
            // without a body has nothing to garble.
            const auto body = pages[k].start + 27 + b[pages[k].start + 26];
            if (body >= pages[k].end())
                return "none";
            const auto at = body + (size_t) r.nextInt ((int) (pages[k].end() - body));
            b[at] = (juce::uint8) r.nextInt (256);
            return "ogg garbage in page " + juce::String ((int) k);
        }
    }
}

//==============================================================================
// RIFF (little-endian sizes) and FORM (big-endian) chunks after the 12-byte header.
std::vector<Span> chunks (const Bytes& b, bool bigEndian)
{
    std::vector<Span> found;
    for (size_t pos = 12; pos + 8 <= b.size();)
    {
        const auto size = bigEndian ? readBig (b, pos + 4, 4) : readLittle (b, pos + 4, 4);
        // A chunk is its eight-byte header, its contents and a pad byte if the size is odd: size 5
        // takes 14 bytes. A size that reaches past the file is held to what is left, and as a
        // chunk takes at least eight bytes the walk always moves on.
        const auto total = std::min<size_t> (8 + (size_t) size + (size & 1), b.size() - pos);
        found.push_back ({ pos, total });
        pos += total;
    }
    return found;
}

juce::String chunkName (const Bytes& b, Span c)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (b.data() + c.start), 4);
}

// Damages WAV or AIFF files. Both have the same layout of chunks and differ in byte order and in
// where the format chunk keeps its fields, which is what the flag selects.
juce::String mutateChunks (Bytes& b, juce::Random& r, bool aiff)
{
    auto found = chunks (b, aiff);
    if (found.size() < 2)
        return "none";

    const auto pick = [&] { return found[(size_t) r.nextInt ((int) found.size())]; };
    const auto find = [&] (const char* id) -> Span
    {
        for (auto c : found)
            if (chunkName (b, c) == id)
                return c;
        // An empty span stands for a chunk that isn't there; the cases below test its size before
        // they use it.
        return {};
    };
    auto put = [&] (size_t at, juce::uint64 v, int count) { aiff ? writeBig (b, at, v, count) : writeLittle (b, at, v, count); };
    const auto format = find (aiff ? "COMM" : "fmt ");

    switch (r.nextInt (8))
    {
        case 0:
        case 1:
        {
            const auto c = pick();
            // The size field is read again because the span's size includes the header and padding
            // and may have been held to the end of the file.
            const auto truth = aiff ? readBig (b, c.start + 4, 4) : readLittle (b, c.start + 4, 4);
            const auto lie = lieAbout (truth, r);
            put (c.start + 4, lie, 4);
            return chunkName (b, c) + " size " + juce::String ((juce::int64) lie);
        }
        case 2:
        {
            if (format.size == 0)
                return "none";
            static const int counts[] = { 0, 1, 3, 6, 64, 65, 5761, 65535 };
            const int channels = counts[r.nextInt (8)];
            // Offsets count from the chunk's start with its eight-byte header. WAV has the
            // two-byte format tag before the channels; COMM begins with them.
            put (format.start + (aiff ? 8 : 10), (juce::uint64) channels, 2);
            return "channels " + juce::String (channels);
        }
        case 3:
        {
            if (format.size == 0)
                return "none";
            static const int sizes[] = { 0, 4, 7, 12, 20, 24, 32, 33, 48, 64 };
            const int bits = sizes[r.nextInt (10)];
            // In COMM the sample size follows the channels and the four-byte frame count, 8 + 2 +
            // 4 = 14. In WAV it comes 14 bytes into the contents, at 22.
            put (format.start + (aiff ? 14 : 22), (juce::uint64) bits, 2);
            return "bits " + juce::String (bits);
        }
        case 4:
        {
            // Only COMM holds a frame count, so WAV files, and AIFF files without that chunk, lose
            // a random chunk instead.
            if (! aiff || format.size == 0)
            {
                const auto c = pick();
                const auto name = chunkName (b, c);
                b = without (b, c);
                return name + " chunk removed";
            }
            const auto truth = readBig (b, format.start + 10, 4);
            const auto lie = lieAbout (truth, r);
            writeBig (b, format.start + 10, lie, 4);
            return "COMM frames " + juce::String ((juce::int64) lie);
        }
        case 5:
        {
            const auto c = pick();
            b = repeated (b, c);
            return chunkName (b, c) + " chunk repeated";
        }
        case 6:
        {
            // The format chunk moved behind all the others.
            if (format.size == 0)
                return "none";
            const auto name = chunkName (b, format);
            // Built in a second buffer, because the chunk's bytes are still to be copied from
            // their old place in b.
            Bytes moved = without (b, format);
            moved.insert (moved.end(), b.begin() + (std::ptrdiff_t) format.start, b.begin() + (std::ptrdiff_t) format.end());
            b = moved;
            return name + " moved to the end";
        }
        default:
        {
            const auto c = pick();
            b.resize (c.start + (size_t) r.nextInt ((int) c.size));
            return "cut inside " + chunkName (b, c);
        }
    }
}

//==============================================================================
// MPEG audio layer III or II frames after an ID3v2 tag: their lengths from
// the headers.
std::vector<Span> mpegFrames (const Bytes& b)
{
    size_t pos = 0;
    // The tag's size is four bytes of seven bits and leaves out the ten-byte tag header. Size
    // bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the frames start at 267.
    if (b.size() > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        pos = 10 + (size_t) ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));

    // In kbit/s by the header's four-bit code. The zeros at both ends are the free-format and the
    // forbidden code; neither gives a frame length, so the walk stops there.
    static const int rates1[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int rates1LayerII[] = { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 };
    static const int rates2[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
    static const int sampleRates[] = { 44100, 48000, 32000, 0 };

    std::vector<Span> frames;
    while (pos + 4 <= b.size())
    {
        const auto h = readBig (b, pos, 4);
        const bool layerII = ((h >> 17) & 3) == 2;
        // Eleven sync bits must be set and the layer bits must say III (1) or II (2). The first
        // position that fails ends the list, so a tag behind the audio is not taken for frames.
        if ((h & 0xffe00000u) != 0xffe00000u || (((h >> 17) & 3) != 1 && ! layerII))
            break;
        const int version = (h >> 19) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int bitrate = (version != 3 ? rates2 : layerII ? rates1LayerII : rates1)[(h >> 12) & 15] * 1000;
        int rate = sampleRates[(h >> 10) & 3];
        if (bitrate == 0 || rate == 0 || version == 1)
            break;
        if (version == 2) rate /= 2;
        if (version == 0) rate /= 4;
        // A frame of 1,152 samples takes 144 * bitrate / rate bytes, one of 576 samples half that,
        // plus the padding byte if its bit is set. 128 kbit/s at 44,100 Hz gives 417 or 418 bytes;
        // 32 kbit/s at 16 kHz in MPEG-2 layer III gives 144.
        const auto size = (size_t) ((version == 3 || layerII ? 144 : 72) * bitrate / rate + (int) ((h >> 9) & 1));
        frames.push_back ({ pos, std::min (size, b.size() - pos) });
        pos += size;
    }
    return frames;
}

// Where the encoder's tag (LAME's or FFmpeg's) after the Xing or Info
// header in the first frame starts, or 0 when the frame holds none. Its
// delay and padding, 12 bits each, stand 21 bytes in.
size_t mpegEncoderTag (const Bytes& b, Span first)
{
    // Searched byte by byte, since the header's place depends on the MPEG version, the channels
    // and whether the frame has a CRC.
    for (size_t i = first.start; i + 12 < first.end(); ++i)
    {
        const auto header = readBig (b, i, 4);
        if (header != 0x58696e67 && header != 0x496e666f) // "Xing", "Info"
            continue;

        // The fields the flags announce: frames, bytes, the table of contents, the quality.
        const auto flags = readBig (b, i + 4, 4);
        auto at = i + 8;
        // Each field is there only if its flag is set. The table of contents takes 100 bytes and
        // the others four each, so with all four flags the tag starts 8 + 112 = 120 bytes after
        // the word.
        for (int bit = 0; bit < 4; ++bit)
            if ((flags & (1u << bit)) != 0)
                at += bit == 2 ? 100 : 4;
        // The tag is 36 bytes long, its own checksum being the last two. In a frame too short for
        // that, nothing is reported.
        if (at + 36 > first.end())
            return 0;
        const auto name = readBig (b, at, 4);
        return name == 0x4c414d45 || name == 0x4c617663 || name == 0x4c617666 ? at : 0; // "LAME", "Lavc", "Lavf"
    }
    return 0;
}

constexpr size_t encoderTrimOffset = 21;

// A 12-bit delay or padding that lies: none, the most it can say, or a
// few to hundreds of samples off.
juce::uint32 lieAboutTrim (juce::uint32 truth, juce::Random& r)
{
    juce::uint32 lie = truth;
    switch (r.nextInt (6))
    {
        case 0: lie = 0; break;
        case 1: lie = 4095; break;
        case 2: lie = truth / 2; break;
        case 3: lie = std::min (4095u, truth * 2); break;
        case 4: lie = std::min (4095u, truth + 1 + (juce::uint32) r.nextInt (600)); break;
        default: lie = truth - std::min (truth, 1 + (juce::uint32) r.nextInt (600)); break;
    }
    // Some choices can hit the truth, such as 0 for a delay of 0. Flipping the lowest bit then
    // makes sure that the value differs and still fits 12 bits.
    return lie != truth ? lie : truth ^ 1u;
}

juce::String mutateMp3 (Bytes& b, juce::Random& r)
{
    const auto frames = mpegFrames (b);
    if (frames.size() < 4)
        return "none";

    // Never frame 0, which may hold the Xing or Info header instead of music.
    const auto pick = [&] { return (size_t) (1 + r.nextInt ((int) frames.size() - 1)); };

    // Frames that carry a CRC (only those: the others' copies stay as they
    // were): a bit flipped among those the CRC covers after itself (layer
    // III's side information, the first of layer II's bit allocation), the
    // CRC left as it was. The frame still decodes, to other audio.
    const auto first = readBig (b, frames[0].start, 4);
    // The protection bit is inverted: 0 means that a CRC follows the header. The first frame's bit
    // is taken to speak for the whole file.
    const bool carryCrc = ((first >> 16) & 1) == 0;
    if (carryCrc && r.nextBool())
    {
        const bool layerIII = ((first >> 17) & 3) == 1, mpeg1 = ((first >> 19) & 3) == 3, mono = ((first >> 6) & 3) == 3;
        // Layer III's side information in bytes, set by the MPEG version and by mono or not.
        const int sideInformation = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const auto k = pick();
        const int bit = r.nextInt (layerIII ? 8 * sideInformation : 16);
        // The covered bytes start behind the four-byte header and the two-byte CRC. Bit 11 is in
        // byte 6 + 1 = 7, under the mask 0x10.
        b[frames[k].start + 6 + (size_t) (bit / 8)] ^= (juce::uint8) (0x80 >> (bit % 8));
        return "mp3 frame " + juce::String ((int) k) + ": a CRC-covered bit flipped";
    }

    switch (r.nextInt (8))
    {
        case 0: { const auto k = pick(); b = without (b, frames[k]); return "mp3 frame " + juce::String ((int) k) + " removed"; }
        case 1: { const auto k = pick(); b = repeated (b, frames[k]); return "mp3 frame " + juce::String ((int) k) + " repeated"; }
        case 2:
        {
            const auto k = pick();
            b.resize (frames[k].start + 1 + (size_t) r.nextInt ((int) frames[k].size - 1));
            return "mp3 cut inside frame " + juce::String ((int) k);
        }
        case 3:
        {
            const auto k = pick();
            // Each frame that is left is whole, so the frames themselves show no damage; only
            // counts kept in a header can tell that some are gone.
            b.resize (frames[k].start);
            return "mp3 cut before frame " + juce::String ((int) k);
        }
        case 4:
        case 5:
        {
            // The encoder's delay or padding lies; the tag's checksum is
            // left as it was, as a tool that rewrites the field leaves it.
            const auto tag = mpegEncoderTag (b, frames[0]);
            if (tag == 0)
                return "none";
            const bool delay = r.nextBool();
            // One 24-bit number holds both, the delay in the upper half: a delay of 576 and a
            // padding of 1,105 read as 0x240451. Only the chosen half is replaced when it is
            // written back.
            const auto both = readBig (b, tag + encoderTrimOffset, 3);
            const auto truth = delay ? both >> 12 : both & 0xfff;
            const auto lie = lieAboutTrim (truth, r);
            writeBig (b, tag + encoderTrimOffset, delay ? (lie << 12 | (both & 0xfff)) : ((both & 0xfff000) | lie), 3);
            return juce::String ("mp3 encoder's ") + (delay ? "delay " : "padding ") + juce::String ((int) lie) + " instead of "
                 + juce::String ((int) truth);
        }
        default:
        {
            // The Xing/Info header's frame count (flag bit 0) lies.
            const auto first = frames[0];
            for (size_t i = first.start; i + 12 < first.end(); ++i)
            {
                const auto tag = readBig (b, i, 4);
                if (tag != 0x58696e67 && tag != 0x496e666f) // "Xing", "Info"
                    continue;
                // The count is optional. If present it is the first field, directly behind the
                // flags.
                if ((readBig (b, i + 4, 4) & 1) == 0)
                    return "none";
                const auto truth = readBig (b, i + 8, 4);
                const auto lie = lieAbout (truth, r);
                writeBig (b, i + 8, lie, 4);
                return "mp3 Xing frames " + juce::String ((juce::int64) lie) + " instead of " + juce::String ((juce::int64) truth);
            }
            return "none";
        }
    }
}
} // namespace

//==============================================================================
juce::MemoryBlock FormatMutator::mutate (const juce::MemoryBlock& source, const juce::String& extension)
{
    Bytes bytes (static_cast<const juce::uint8*> (source.getData()), static_cast<const juce::uint8*> (source.getData()) + source.getSize());

    // An extension not in this list returns the source's bytes unchanged, with "none" as the
    // description.
    if (extension == "flac")
        what = mutateFlac (bytes, random);
    else if (extension == "ogg")
        what = mutateOgg (bytes, random);
    else if (extension == "wav")
        what = mutateChunks (bytes, random, false);
    else if (extension == "aiff")
        what = mutateChunks (bytes, random, true);
    else if (extension == "mp3")
        what = mutateMp3 (bytes, random);
    else if (extension == "mp4")
        what = mutateMp4 (bytes, random);
    else if (extension == "aac")
        what = mutateAdts (bytes, random);
    else if (extension == "wma")
        what = mutateAsf (bytes, random);
    else
        what = "none";

    juce::MemoryBlock result (bytes.data(), bytes.size());
    // Only these two are repaired. In MP3 files the stale checksums are part of the damage, and
    // the audio signature in FLAC's STREAMINFO is not recomputed either.
    if (extension == "flac" || extension == "ogg")
        repairChecksums (result, extension);
    return result;
}

namespace
{
Bytes toBytes (const juce::MemoryBlock& block)
{
    return Bytes (static_cast<const juce::uint8*> (block.getData()), static_cast<const juce::uint8*> (block.getData()) + block.getSize());
}

FormatMutator::Spans toPairs (const std::vector<Span>& spans)
{
    FormatMutator::Spans pairs;
    for (auto s : spans)
        pairs.push_back ({ s.start, s.size });
    return pairs;
}
} // namespace

// The namespace has to be spelled out in these three: inside a member function the plain name
// would find the class's own function of that name and hide the one on Bytes.
FormatMutator::Spans FormatMutator::flacFrames (const juce::MemoryBlock& bytes) { return toPairs (wavelot::test::flacFrames (toBytes (bytes), false)); }
FormatMutator::Spans FormatMutator::oggPages (const juce::MemoryBlock& bytes) { return toPairs (wavelot::test::oggPages (toBytes (bytes))); }
FormatMutator::Spans FormatMutator::mpegFrames (const juce::MemoryBlock& bytes) { return toPairs (wavelot::test::mpegFrames (toBytes (bytes))); }

juce::MemoryBlock FormatMutator::withEncoderTrim (const juce::MemoryBlock& bytes, int delayChange, int paddingChange)
{
    auto b = toBytes (bytes);
    const auto frames = wavelot::test::mpegFrames (b);
    const auto tag = frames.empty() ? 0 : mpegEncoderTag (b, frames[0]);
    // An empty block tells the caller that the first frame holds no encoder tag to change.
    if (tag == 0)
        return {};

    const auto both = readBig (b, tag + encoderTrimOffset, 3);
    // Held to 12 bits, so that a large change can't spill into the other field or wrap around: 576
    // less 250 gives 326, 576 less 1,000 gives 0. The tag's checksum is left as it was.
    const auto delay = juce::jlimit (0, 4095, (int) (both >> 12) + delayChange);
    const auto padding = juce::jlimit (0, 4095, (int) (both & 0xfff) + paddingChange);
    writeBig (b, tag + encoderTrimOffset, (juce::uint64) delay << 12 | (juce::uint64) padding, 3);
    return juce::MemoryBlock (b.data(), b.size());
}

juce::MemoryBlock FormatMutator::withFlacFrameNumber (const juce::MemoryBlock& bytes, size_t frame, juce::uint64 number)
{
    const auto b = toBytes (bytes);
    const auto frames = wavelot::test::flacFrames (b, false);
    // A frame index past the end throws from at() instead of editing some other place. The frame's
    // checksums still belong to the old number, so the caller repairs them if the frame is to
    // pass.
    const auto changed = withFrameNumber (b, frames.at (frame), number);
    return juce::MemoryBlock (changed.data(), changed.size());
}

juce::MemoryBlock FormatMutator::withOggGranule (const juce::MemoryBlock& bytes, size_t page, juce::int64 granule)
{
    auto b = toBytes (bytes);
    // Overwrites the eight bytes in place, so page offsets stay as they were, but the page's
    // checksum is stale until repaired. A page index past the end throws.
    writeLittle (b, wavelot::test::oggPages (b).at (page).start + 6, (juce::uint64) granule, 8);
    return juce::MemoryBlock (b.data(), b.size());
}

void FormatMutator::repairChecksums (juce::MemoryBlock& block, const juce::String& extension)
{
    Bytes bytes (static_cast<const juce::uint8*> (block.getData()), static_cast<const juce::uint8*> (block.getData()) + block.getSize());

    // The loose search is needed because this runs after an edit, when a changed header fails its
    // checksum. The spans stay valid throughout the loop, as the fixes overwrite bytes and move
    // none.
    if (extension == "flac")
        for (auto frame : wavelot::test::flacFrames (bytes, true))
            fixFlacFrame (bytes, frame);
    else if (extension == "ogg")
        for (auto page : wavelot::test::oggPages (bytes))
            fixOggPage (bytes, page);

    block = juce::MemoryBlock (bytes.data(), bytes.size());
}
} // namespace wavelot::test
