/*
 * Damages one place in an MP4, ADTS or Windows Media file held in memory. Each mutator first walks
 * the buffer to find the spans of its boxes, frames or packets, gives up with "none" and unchanged
 * bytes if it lacks what it needs, and otherwise lets the random generator pick one edit, made in
 * place. The spans are offsets into the buffer as it was before the edit, so a call parses once,
 * edits once, and the next call parses afresh. Other fields are not adjusted to fit the edit. The
 * result depends only on the bytes and the generator's state. A lie can equal the truth (half of 0
 * is 0), so a description does not prove that a byte changed.
 */
#include "ByteEdits.h"

#include <algorithm>

namespace wavelot::test
{
namespace
{
//==============================================================================
// MPEG-4: boxes of a 32-bit big-endian size and a four-character type;
// these hold other boxes.
bool isContainerBox (juce::uint32 type)
{
    // findBoxes looks for children straight after the 8-byte header, so only box types without
    // fields of their own before the first child belong here. Names are read big-endian, as the
    // types in the file are, so the two numbers compare directly.
    for (const char* name : { "moov", "trak", "mdia", "minf", "stbl", "edts", "udta" })
        if (type == readBig (Bytes (name, name + 4), 0, 4))
            return true;
    return false;
}

struct Box
{
    // Covers the whole box, header included, so an empty box has size 8 and contents() equals
    // span.end().
    Span span;
    juce::uint32 type = 0;
    size_t contents() const noexcept { return span.start + 8; }
};

// Lists boxes in file order, each parent before its children. A child must fit inside its parent's
// span, which also bounds the recursion. A size below 8 or past the limit ends this level but
// keeps what was found; that includes the special sizes 0 (to the end of the file) and 1 (a 64-bit
// size follows).
void findBoxes (const Bytes& b, size_t from, size_t to, std::vector<Box>& found)
{
    while (from + 8 <= to)
    {
        const auto size = (size_t) readBig (b, from, 4);
        if (size < 8 || from + size > to)
            return;
        const Box box { { from, size }, readBig (b, from + 4, 4) };
        found.push_back (box);
        if (isContainerBox (box.type))
            findBoxes (b, box.contents(), box.span.end(), found);
        from += size;
    }
}

// Undoes readBig: the highest byte is the first character, and the fifth array element ends the
// string.
juce::String typeName (juce::uint32 type)
{
    const char name[5] = { (char) (type >> 24), (char) (type >> 16), (char) (type >> 8), (char) type, 0 };
    return name;
}
} // namespace

// Needs both a media data box and a movie box. The found boxes stay as they are for the whole
// call, so pointers from find remain valid even when an edit shrinks b, though their spans then
// describe the old layout.
juce::String mutateMp4 (Bytes& b, juce::Random& r)
{
    std::vector<Box> boxes;
    findBoxes (b, 0, b.size(), boxes);
    // Returns the first match in file order, so in a file with several tracks the track-level
    // tables are those of the first track that has one.
    auto find = [&] (const char* name) -> const Box*
    {
        for (const auto& box : boxes)
            if (typeName (box.type) == name)
                return &box;
        return nullptr;
    };

    const auto* mdat = find ("mdat");
    if (mdat == nullptr || find ("moov") == nullptr)
        return "none";

    // A version 0 full box's field at `offset` after its version and flags.
    auto lieInField = [&] (const char* name, size_t offset, const char* what) -> juce::String
    {
        // Version 1 boxes use 64-bit times, which would shift these offsets, so any version but 0
        // is refused. For "mvhd" with offset 8, the field lies at contents() + 12: past version
        // and flags, creation time and modification time, on the time scale.
        const auto* box = find (name);
        if (box == nullptr || b[box->contents()] != 0)
            return "none";
        const auto at = box->contents() + 4 + offset;
        const auto truth = readBig (b, at, 4);
        const auto lie = lieAbout (truth, r);
        writeBig (b, at, lie, 4);
        return juce::String (name) + " " + what + " " + juce::String ((juce::int64) lie) + " instead of " + juce::String ((juce::int64) truth);
    };

    switch (r.nextInt (10))
    {
        case 0: return lieInField ("mvhd", 8, "time scale");
        case 1: return lieInField ("mdhd", 8, "time scale");
        // The duration follows the time scale in mdhd, but in tkhd it comes after a track id and a
        // reserved word, hence 12 against 16.
        case 2: return r.nextBool() ? lieInField ("mdhd", 12, "duration") : lieInField ("tkhd", 16, "duration");
        // Offset 0 in elst is the entry count, so both offsets address the first edit's fields.
        case 3: return r.nextBool() ? lieInField ("elst", 4, "segment duration") : lieInField ("elst", 8, "media time");
        case 4:
        {
            // One sample's size in the sample size table.
            const auto* stsz = find ("stsz");
            // A nonzero field here is one size shared by all samples, in which case there is no
            // table to edit.
            if (stsz == nullptr || readBig (b, stsz->contents() + 4, 4) != 0)
                return "none";
            const auto count = readBig (b, stsz->contents() + 8, 4);
            // Keeps every index below count inside the box: with count 3, the box must be at least
            // 8 + 12 + 12 = 32 bytes long.
            if (count == 0 || stsz->contents() + 12 + 4 * (size_t) count > stsz->span.end())
                return "none";
            const auto k = (size_t) r.nextInt ((int) count);
            const auto at = stsz->contents() + 12 + 4 * k;
            const auto lie = lieAbout (readBig (b, at, 4), r);
            writeBig (b, at, lie, 4);
            return "stsz sample " + juce::String ((int) k) + " size " + juce::String ((juce::int64) lie);
        }
        case 5:
        {
            // A chunk offset that points elsewhere.
            const auto* stco = find ("stco");
            if (stco == nullptr || readBig (b, stco->contents() + 4, 4) == 0)
                return "none";
            const auto count = readBig (b, stco->contents() + 4, 4);
            // The cap keeps the bound a small positive int whatever count the file states, so only
            // the first 1000 chunks can be picked. The count is not checked against the box, which
            // is why the entry's own position is tested next.
            const auto k = (size_t) r.nextInt ((int) std::min<juce::uint32> (count, 1000));
            const auto at = stco->contents() + 8 + 4 * k;
            if (at + 4 > stco->span.end())
                return "none";
            static const int shifts[] = { -1000, -1, 1, 7, 1000 };
            const auto shift = shifts[r.nextInt (5)];
            // The sum is made in 64 bits and then wraps to 32: offset 500 moved by -1000 is stored
            // as 4294966796.
            writeBig (b, at, (juce::uint32) ((juce::int64) readBig (b, at, 4) + shift), 4);
            return "stco chunk " + juce::String ((int) k) + " offset moved by " + juce::String (shift);
        }
        case 6:
        {
            // The time-to-sample table's first entry: how many samples, of what duration.
            const auto* stts = find ("stts");
            if (stts == nullptr || readBig (b, stts->contents() + 4, 4) == 0)
                return "none";
            // An entry is a sample count followed by a duration, four bytes each, behind the
            // version, flags and entry count.
            const bool count = r.nextBool();
            const auto at = stts->contents() + 8 + (count ? 0 : 4);
            const auto lie = lieAbout (readBig (b, at, 4), r);
            writeBig (b, at, lie, 4);
            return juce::String ("stts first entry's ") + (count ? "count " : "duration ") + juce::String ((juce::int64) lie);
        }
        case 7:
        {
            // Any box found can be hit, nested ones and mdat included. The list cannot be empty,
            // since mdat and moov were both found. Parent and sibling sizes stay, so the box no
            // longer agrees with what surrounds it.
            const auto& box = boxes[(size_t) r.nextInt ((int) boxes.size())];
            const auto lie = lieAbout ((juce::uint32) box.span.size, r);
            writeBig (b, box.span.start, lie, 4);
            return typeName (box.type) + " size " + juce::String ((juce::int64) lie);
        }
        case 8:
        {
            // Garbage in the media data.
            const auto at = mdat->contents() + (size_t) r.nextInt ((int) std::max<size_t> (1, mdat->span.size - 8));
            const auto count = 1 + (size_t) r.nextInt (64);
            // The limit keeps the garbage inside mdat. For an empty mdat the start already equals
            // the end, and nothing is written.
            for (size_t i = at; i < std::min (at + count, mdat->span.end()); ++i)
                b[i] = (juce::uint8) r.nextInt (256);
            return "garbage in mdat at " + juce::String ((juce::int64) at);
        }
        default:
        {
            // Media data cut, or short of a stretch of bytes.
            const auto at = mdat->contents() + (size_t) r.nextInt ((int) std::max<size_t> (1, mdat->span.size - 8));
            if (r.nextBool())
            {
                const auto count = std::min<size_t> (1 + (size_t) r.nextInt (1000), mdat->span.end() - at);
                // Everything behind the gap moves down by count bytes, while the size of mdat and
                // the chunk offsets still describe the old layout.
                b = without (b, { at, count });
                return juce::String ((int) count) + " bytes of mdat lost at " + juce::String ((juce::int64) at);
            }
            // Drops all that follows as well, so a moov stored behind mdat is lost with it.
            b.resize (at);
            return "cut inside mdat at " + juce::String ((juce::int64) at);
        }
    }
}

//==============================================================================
namespace
{
// ADTS frames: a 12-bit sync, and the frame's length in 13 bits of its header.
std::vector<Span> adtsFrames (const Bytes& b)
{
    // Walks from the first byte, jumping by each frame's stated length, and stops at the first
    // place that has no valid header. A stream that does not begin with a frame gives an empty
    // list.
    std::vector<Span> frames;
    for (size_t pos = 0; pos + 7 <= b.size();)
    {
        // The mask checks the last four sync bits and requires the two layer bits to be 0. The
        // MPEG version and protection bits are free, so 0xf0, 0xf1, 0xf8 and 0xf9 all pass.
        if (b[pos] != 0xff || (b[pos + 1] & 0xf6) != 0xf0)
            break;
        // Two, eight and three bits from three bytes: 0, 0x2e and 0x60 give 46 * 8 + 3 = 371. The
        // length counts the header, so less than 7 is impossible.
        const auto length = (size_t) (((b[pos + 3] & 3) << 11) | (b[pos + 4] << 3) | (b[pos + 5] >> 5));
        if (length < 7)
            break;
        // Only the last frame can be clipped to the buffer. Seven bytes were checked to be
        // present, so every span holds a full basic header, and the header edits in mutateAdts
        // rely on that.
        frames.push_back ({ pos, std::min (length, b.size() - pos) });
        pos += length;
    }
    return frames;
}
} // namespace

juce::String mutateAdts (Bytes& b, juce::Random& r)
{
    const auto frames = adtsFrames (b);
    if (frames.size() < 4)
        return "none";

    // Never picks the last frame, so frames[k + 1] exists for the swap and the chosen frame is not
    // a clipped one.
    const auto k = (size_t) r.nextInt ((int) frames.size() - 1);
    const auto frame = frames[k];
    switch (r.nextInt (8))
    {
        case 0: b = without (b, frame); return "adts frame " + juce::String ((int) k) + " removed";
        case 1: b = repeated (b, frame); return "adts frame " + juce::String ((int) k) + " repeated";
        case 2: b = swapped (b, frame, frames[k + 1]); return "adts frames " + juce::String ((int) k) + " and " + juce::String ((int) k + 1) + " swapped";
        case 3:
            // Keeps between 1 byte and all but one byte of the frame, so the cut never falls on a
            // frame boundary.
            b.resize (frame.start + 1 + (size_t) r.nextInt ((int) frame.size - 1));
            return "adts cut inside frame " + juce::String ((int) k);
        case 4:
        {
            // Moves the length by -32 to +31. For a frame of 7 bytes this can drop to -25, of
            // which the header keeps the low 13 bits, 8167, while the description says -25. The
            // masks below preserve the neighbouring fields that share the first and last byte.
            const auto length = (juce::uint32) frame.size + (juce::uint32) r.nextInt (64) - 32;
            b[frame.start + 3] = (juce::uint8) ((b[frame.start + 3] & 0xfc) | ((length >> 11) & 3));
            b[frame.start + 4] = (juce::uint8) (length >> 3);
            b[frame.start + 5] = (juce::uint8) ((b[frame.start + 5] & 0x1f) | ((length & 7) << 5));
            return "adts frame " + juce::String ((int) k) + " length " + juce::String ((int) length);
        }
        case 5:
        {
            // All sixteen values of the 4-bit field are drawn, including 13 to 15, which name no
            // usable rate in ADTS.
            const int rateIndex = r.nextInt (16);
            b[frame.start + 2] = (juce::uint8) ((b[frame.start + 2] & 0xc3) | (rateIndex << 2));
            return "adts frame " + juce::String ((int) k) + " rate index " + juce::String (rateIndex);
        }
        case 6:
        {
            const int channels = r.nextInt (8);
            // The 3-bit channel field straddles two bytes: 5 puts a 1 in the lowest bit here and
            // 01 in the top two bits of the next byte.
            b[frame.start + 2] = (juce::uint8) ((b[frame.start + 2] & 0xfe) | (channels >> 2));
            b[frame.start + 3] = (juce::uint8) ((b[frame.start + 3] & 0x3f) | ((channels & 3) << 6));
            return "adts frame " + juce::String ((int) k) + " channels " + juce::String (channels);
        }
        default:
        {
            // Starts behind the 7-byte header, so sync and length survive and the frames around it
            // can still be found.
            const auto at = frame.start + 7 + (size_t) r.nextInt ((int) std::max<size_t> (1, frame.size - 7));
            for (size_t i = at; i < std::min (at + 1 + (size_t) r.nextInt (16), frame.end()); ++i)
                b[i] = (juce::uint8) r.nextInt (256);
            return "adts garbage in frame " + juce::String ((int) k);
        }
    }
}

//==============================================================================
namespace
{
const juce::uint8 asfFileProperties[16] = { 0xa1, 0xdc, 0xab, 0x8c, 0x47, 0xa9, 0xcf, 0x11, 0x8e, 0xe4, 0x00, 0xc0, 0x0c, 0x20, 0x53, 0x65 };

// Where the file properties object lies, and the data packets behind the header.
struct AsfLayout
{
    // 0 means not found; it can't be a real position, because the search starts at byte 30.
    size_t properties = 0;
    std::vector<Span> packets;
};

// Steps over the 30-byte header of the header object, then from object to object, each a 16-byte
// GUID and a 64-bit size of which the low half is read. A size below 24 could not hold even those
// two, and stopping there also keeps the loop moving forward.
AsfLayout asfLayout (const Bytes& b)
{
    AsfLayout layout;
    if (b.size() < 30)
        return layout;
    const auto headerSize = (size_t) readLittle (b, 16, 4);
    for (size_t at = 30; at + 24 <= std::min (headerSize, b.size());)
    {
        const auto size = (size_t) readLittle (b, at + 16, 4);
        if (size < 24)
            break;
        if (std::equal (asfFileProperties, asfFileProperties + 16, b.begin() + (std::ptrdiff_t) at))
            layout.properties = at;
        at += size;
    }
    if (layout.properties == 0)
        return layout;

    const auto packetSize = (size_t) readLittle (b, layout.properties + 92, 4);
    const auto count = (size_t) readLittle (b, layout.properties + 56, 4);
    if (packetSize == 0)
        return layout;
    // The data object's own header takes 50 bytes, and packets follow without gaps: with a header
    // of 5000 bytes and packets of 3200, they start at 5050, 8250 and so on. The list ends at the
    // stated count or at the last complete packet, whichever comes first.
    for (size_t k = 0, at = headerSize + 50; k < count && at + packetSize <= b.size(); ++k, at += packetSize)
        layout.packets.push_back ({ at, packetSize });
    return layout;
}

// A field of a data packet's header: where it lies and how many bytes it
// takes (0 when the packet's flags leave it out).
struct Field
{
    size_t at = 0;
    int bytes = 0;
};

int asfFieldBytes (int type)
{
    // The 2-bit length codes 0, 1 and 2 are their own byte counts; code 3 means four bytes.
    return type == 3 ? 4 : type;
}

// The fields of a data packet's header and of its first payload, where its
// flags put them.
struct AsfPacketFields
{
    // A packet too short for its two flag bytes leaves all of these at 0 bytes, which reads as
    // absent.
    Field lengthTypes, properties, length, padding, sendTime, duration, replicated, payloadLength;
};

// Follows the flags without checking each field against the packet, so a position may lie past its
// end, and callers must test that before they write.
AsfPacketFields asfPacketFields (const Bytes& b, Span packet)
{
    AsfPacketFields f;
    auto at = packet.start;
    // A set top bit announces error correction data, whose length is in the low four bits: 0x82
    // skips 3 bytes, itself included.
    if ((b[at] & 0x80) != 0)
        at += 1 + (size_t) (b[at] & 0x0f);
    if (at + 2 > packet.end())
        return f;
    const int types = b[at], properties = b[at + 1];
    f.lengthTypes = { at, 1 };
    f.properties = { at + 1, 1 };
    at += 2;
    // Each call moves on by the field's width, so the calls must stay in file order, and fields
    // nobody keeps still have to be stepped over.
    auto next = [&] (int type)
    {
        const Field field { at, asfFieldBytes (type) };
        at += (size_t) field.bytes;
        return field;
    };
    f.length = next ((types >> 5) & 3);
    next ((types >> 1) & 3); // sequence
    f.padding = next ((types >> 3) & 3);
    f.sendTime = next (3);
    f.duration = next (2);
    const bool several = (types & 1) != 0;
    // Present only in packets with several payloads. Its top two bits give the width of the
    // payload length: 0x82 means two bytes.
    const int payloadFlags = several && at < packet.end() ? b[at++] : 0;
    next (1);                      // stream number
    next ((properties >> 4) & 3);  // media object number
    next ((properties >> 2) & 3);  // offset into the object
    f.replicated = next (properties & 3);
    // Skips the replicated data itself, as the payload length comes after it.
    at += (size_t) readLittle (b, f.replicated.at, f.replicated.bytes);
    if (several)
        f.payloadLength = next ((payloadFlags >> 6) & 3);
    return f;
}

// One field of a data packet's header, or of its first payload, that lies:
// flags that describe the fields wrongly, or lengths, times and durations
// that do not hold.
juce::String lieInPacket (Bytes& b, size_t k, Span packet, juce::Random& r)
{
    const auto f = asfPacketFields (b, packet);
    const std::pair<Field, const char*> fields[] = { { f.lengthTypes, "length type flags" }, { f.properties, "property flags" },
                                                     { f.length, "packet length" }, { f.padding, "padding length" },
                                                     { f.sendTime, "send time" }, { f.duration, "duration" },
                                                     { f.replicated, "replicated data length" }, { f.payloadLength, "payload length" } };
    const auto prefix = "asf packet " + juce::String ((int) k) + " ";

    // The replicated data's length read from four bytes where the file has
    // one: the flags and the length lie together, and what follows moves.
    if (r.nextInt (3) == 0)
    {
        if (f.replicated.bytes == 0 || f.replicated.at + 4 > packet.end())
            return "none";
        const auto truth = readLittle (b, f.replicated.at, f.replicated.bytes);
        const auto lie = lieAbout (truth, r);
        // Sets the width code to 3, four bytes. Nothing is inserted: if the length took one byte,
        // the wider one overwrites the three bytes behind it, the packet keeps its size, and a
        // reader finds the following fields three bytes later.
        b[f.properties.at] = (juce::uint8) (b[f.properties.at] | 3);
        writeLittle (b, f.replicated.at, lie, 4);
        return prefix + "replicated data length widened to four bytes, " + juce::String ((juce::int64) lie) + " instead of " + juce::String ((juce::int64) truth);
    }

    // The flags half the time: one wrong length type moves every field after it.
    const auto& [field, what] = fields[r.nextBool() ? r.nextInt (2) : r.nextInt ((int) std::size (fields))];
    // Fields the flags leave out can be drawn too and end here, before any byte has changed.
    if (field.bytes == 0 || field.at + (size_t) field.bytes > packet.end())
        return "none";

    const auto truth = readLittle (b, field.at, field.bytes);
    // One-byte fields take any value, since flags are bit patterns rather than amounts.
    const auto lie = field.bytes == 1 ? (juce::uint32) r.nextInt (256) : lieAbout (truth, r);
    writeLittle (b, field.at, lie, field.bytes);
    // Read back because the field may be narrower than the lie: 0xffffffff written to two bytes
    // reads as 65535.
    const auto written = readLittle (b, field.at, field.bytes);
    return prefix + what + " " + juce::String ((juce::int64) written) + " instead of " + juce::String ((juce::int64) truth);
}
} // namespace

std::vector<Span> asfPackets (const Bytes& b)
{
    return asfLayout (b).packets;
}

// Needs four complete packets, which also proves that the file properties object was found, so the
// offsets taken from it are valid.
juce::String mutateAsf (Bytes& b, juce::Random& r)
{
    const auto layout = asfLayout (b);
    if (layout.packets.size() < 4)
        return "none";

    const auto p = layout.properties;
    auto lie = [&] (size_t offset, const char* what) -> juce::String
    {
        // Offsets count from the start of the file properties object. The packet count, play
        // duration and preroll are 64-bit fields, of which only the low half is changed.
        const auto truth = readLittle (b, p + offset, 4);
        const auto value = lieAbout (truth, r);
        writeLittle (b, p + offset, value, 4);
        return juce::String ("asf ") + what + " " + juce::String ((juce::int64) value) + " instead of " + juce::String ((juce::int64) truth);
    };

    // Leaves out the last packet so that k + 1 is a valid index for the swap.
    const auto k = (size_t) r.nextInt ((int) layout.packets.size() - 1);
    const auto packet = layout.packets[k];
    switch (r.nextInt (12))
    {
        case 0:
            if (r.nextBool())
                return lie (56, "data packet count");
            {
                // The data object's own count, after its GUID, size and file id.
                const auto at = (size_t) readLittle (b, 16, 4) + 40;
                // Only this copy of the count changes, so it disagrees with the one in the file
                // properties, which is the one asfLayout reads.
                const auto truth = readLittle (b, at, 4);
                const auto value = lieAbout (truth, r);
                writeLittle (b, at, value, 4);
                return "asf data object packet count " + juce::String ((juce::int64) value) + " instead of " + juce::String ((juce::int64) truth);
            }
        case 1: return lie (64, "play duration");
        case 2: return lie (80, "preroll");
        case 3: return r.nextBool() ? lie (92, "smallest packet size") : lie (96, "largest packet size");
        // The stated packet counts stay, so they now promise one packet more than before the edit.
        case 4: b = without (b, packet); return "asf packet " + juce::String ((int) k) + " removed";
        case 5: b = repeated (b, packet); return "asf packet " + juce::String ((int) k) + " repeated";
        case 6: b = swapped (b, packet, layout.packets[k + 1]); return "asf packets " + juce::String ((int) k) + " and " + juce::String ((int) k + 1) + " swapped";
        case 7:
            // Half the time the cut falls exactly between packets; otherwise at least one byte of
            // this packet stays and at least one is lost.
            b.resize (r.nextBool() ? packet.start : packet.start + 1 + (size_t) r.nextInt ((int) packet.size - 1));
            return "asf cut in or before packet " + juce::String ((int) k);
        // Three of the twelve draws go to the packet's fields. Draw 8 has no label of its own and
        // falls to the garbage case.
        case 9:
        case 10:
        case 11: return lieInPacket (b, k, packet, r);
        default:
        {
            // May start anywhere in the packet, its header included, but never spills into the
            // next one.
            const auto at = packet.start + (size_t) r.nextInt ((int) packet.size);
            for (size_t i = at; i < std::min (at + 1 + (size_t) r.nextInt (16), packet.end()); ++i)
                b[i] = (juce::uint8) r.nextInt (256);
            return "asf garbage in packet " + juce::String ((int) k);
        }
    }
}
} // namespace wavelot::test
