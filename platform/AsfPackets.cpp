#include "platform/AsfPackets.h"

#include <cstring>
#include <vector>

namespace
{
// Object GUIDs as they are stored in the file.
constexpr juce::uint8 headerObject[16] = { 0x30, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11, 0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c };
constexpr juce::uint8 filePropertiesObject[16] = { 0xa1, 0xdc, 0xab, 0x8c, 0x47, 0xa9, 0xcf, 0x11, 0x8e, 0xe4, 0x00, 0xc0, 0x0c, 0x20, 0x53, 0x65 };
constexpr juce::uint8 dataObject[16] = { 0x36, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11, 0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c };

// The header object's own fields (GUID, size, object count, two reserved
// bytes), and the data object's (GUID, size, file id, packet count, reserved).
constexpr juce::int64 headerFields = 30, dataFields = 50;

bool isObject (const juce::uint8* at, const juce::uint8 (&guid)[16])
{
    return std::memcmp (at, guid, 16) == 0;
}

// Reads a packet's fields front to back and never past its end: every
// length and count in a packet comes from the file, and is checked, as the
// unsigned number it is, against the bytes that remain.
class PacketFields
{
public:
    PacketFields (const juce::uint8* packetData, juce::uint32 packetSize) : p (packetData), end (packetSize) {}

    juce::uint32 position() const noexcept { return at; }
    juce::uint32 remaining() const noexcept { return end - at; }

    // A little-endian field of the given length type (0 to 3: none, one,
    // two or four bytes); false when the packet ends first.
    bool read (int type, juce::uint32& value)
    {
        const juce::uint32 bytes = type == 3 ? 4 : (juce::uint32) type;
        if (bytes > remaining())
            return false;
        value = 0;
        for (auto i = bytes; i-- > 0;)
            value = (value << 8) | p[at + i];
        at += bytes;
        return true;
    }

    bool readByte (juce::uint32& value) { return read (1, value); }
    bool readFixed (juce::uint32& value) { return read (3, value); }

    bool skip (juce::uint32 bytes)
    {
        if (bytes > remaining())
            return false;
        at += bytes;
        return true;
    }

    // What is left of the packet ends sooner: false when that end lies
    // behind the fields already read or beyond the packet.
    bool endAt (juce::uint32 newEnd)
    {
        if (newEnd < at || newEnd > end)
            return false;
        end = newEnd;
        return true;
    }

private:
    const juce::uint8* p;
    juce::uint32 at = 0, end;
};

// The media object whose payloads are being read: each must arrive whole
// before the next begins.
struct MediaObject
{
    int stream = -1; // the first stream met; other streams' objects interleave with its own
    juce::int64 number = -1, size = 0, received = 0;

    // False when an object was left incomplete.
    bool take (juce::int64 objectNumber, juce::int64 objectSize, juce::int64 offset, juce::int64 length)
    {
        bool whole = true;
        if (objectNumber != number)
        {
            whole = finished();
            number = objectNumber;
            size = objectSize;
            received = 0;
        }
        whole = whole && offset == received;
        received += length;
        return whole;
    }

    bool finished() const noexcept { return number < 0 || received == size; }
};

// The send time of the packet, or -1 when its header cannot be read, its
// payloads and padding do not fill it exactly, or a media object in it does
// not follow on from the one before.
juce::int64 sendTime (const juce::uint8* p, juce::uint32 packetSize, MediaObject& object)
{
    PacketFields fields (p, packetSize);
    if ((p[0] & 0x80) != 0)
    {
        // Error correction data: its length in the low bits; none of the
        // other flags may be set.
        if ((p[0] & 0x60) != 0 || ! fields.skip (1u + (p[0] & 0x0fu)))
            return -1;
    }

    juce::uint32 lengthTypes = 0, properties = 0, length = 0, sequence = 0, padding = 0, sent = 0, duration = 0;
    if (! fields.readByte (lengthTypes) || ! fields.readByte (properties) || (lengthTypes & 0x80) != 0
        || ! fields.read ((int) (lengthTypes >> 5) & 3, length) || ! fields.read ((int) (lengthTypes >> 1) & 3, sequence)
        || ! fields.read ((int) (lengthTypes >> 3) & 3, padding) || ! fields.readFixed (sent) || ! fields.read (2, duration))
        return -1;

    // A packet shorter than the fixed size is padded to it; the padding
    // lies within what is used.
    if ((length != 0 && ! fields.endAt (length)) || padding > fields.remaining())
        return -1;
    const auto used = fields.position() + fields.remaining();

    // The payloads: each with its stream number, media object number,
    // offset into the object and replicated data (the object's size first),
    // then, where there are several, its length. Each lies within its
    // object, and together with the padding they fill the packet exactly.
    const bool several = (lengthTypes & 1) != 0;
    juce::uint32 payloadFlags = 0;
    if (several && ! fields.readByte (payloadFlags))
        return -1;
    const auto payloads = several ? payloadFlags & 0x3f : 1;
    if (payloads == 0 || ! fields.endAt (used - padding))
        return -1;
    for (juce::uint32 k = 0; k < payloads; ++k)
    {
        juce::uint32 streamNumber = 0, objectNumber = 0, offset = 0, replicated = 0, objectSize = 0;
        if (! fields.readByte (streamNumber) || ! fields.read ((int) (properties >> 4) & 3, objectNumber)
            || ! fields.read ((int) (properties >> 2) & 3, offset) || ! fields.read ((int) properties & 3, replicated))
            return -1;
        streamNumber &= 0x7f;
        if (object.stream < 0)
            object.stream = (int) streamNumber;

        // The replicated data starts with the media object's size.
        const bool sized = replicated >= 8;
        if (replicated > fields.remaining() || (sized && ! fields.readFixed (objectSize)) || ! fields.skip (replicated - (sized ? 4u : 0u)))
            return -1;

        juce::uint32 payloadLength = fields.remaining();
        if (several && ! fields.read ((int) (payloadFlags >> 6) & 3, payloadLength))
            return -1;
        if (payloadLength > fields.remaining() || (sized && (juce::uint64) offset + payloadLength > objectSize))
            return -1;
        if (sized && (int) streamNumber == object.stream && ! object.take (objectNumber, objectSize, offset, payloadLength))
            return -1;
        fields.skip (payloadLength);
    }
    return fields.remaining() == 0 ? (juce::int64) sent : -1;
}
} // namespace

AsfPackets::Check AsfPackets::check (const juce::File& file)
{
    Check result;
    juce::FileInputStream in (file);
    juce::MemoryBlock head;
    if (! in.openedOk() || in.readIntoMemoryBlock (head, 1 << 20) < (size_t) headerFields)
        return result;

    const auto* b = static_cast<const juce::uint8*> (head.getData());
    const auto available = (juce::int64) head.getSize();
    const auto fileSize = file.getSize();
    if (! isObject (b, headerObject))
        return result;

    // Sizes and counts from the file are unsigned: each is compared with what
    // remains, never added to a position first.
    const auto headerSize = juce::ByteOrder::littleEndianInt64 (b + 16);
    if (headerSize < (juce::uint64) headerFields || headerSize > (juce::uint64) (available - dataFields) || ! isObject (b + headerSize, dataObject))
        return result;
    const auto dataSize = juce::ByteOrder::littleEndianInt64 (b + headerSize + 16);

    juce::int64 packets = 0, packetSize = 0;
    for (juce::uint64 at = headerFields; at + 24 <= headerSize;)
    {
        const auto size = juce::ByteOrder::littleEndianInt64 (b + at + 16);
        if (size < 24 || size > headerSize - at)
            return result;

        if (isObject (b + at, filePropertiesObject) && size >= 104)
        {
            packets = (juce::int64) juce::ByteOrder::littleEndianInt64 (b + at + 56);
            const auto flags = juce::ByteOrder::littleEndianInt (b + at + 88);
            const auto smallest = juce::ByteOrder::littleEndianInt (b + at + 92);
            const auto largest = juce::ByteOrder::littleEndianInt (b + at + 96);

            // A broadcast stream's counts are not known when it is written.
            if ((flags & 1) != 0)
                return result;

            // Every data packet has the one size.
            if (smallest != largest || smallest == 0)
            {
                result.misaligned = true;
                return result;
            }
            packetSize = smallest;
            break;
        }
        at += size;
    }
    if (packetSize == 0 || packets <= 0 || packets > fileSize)
        return result;

    const auto dataStart = (juce::int64) headerSize + dataFields;
    if (packets > (fileSize - dataStart) / packetSize)
    {
        result.cutShort = true;
        return result;
    }

    const auto dataEnd = dataStart + packets * packetSize;

    // The data object holds the packets, and objects (an index) follow it
    // to the end of the file.
    result.misaligned = dataSize != (juce::uint64) (dataFields + packets * packetSize);
    for (auto at = dataEnd; at < fileSize && ! result.misaligned;)
    {
        juce::uint8 object[24];
        if (at + 24 > fileSize || ! in.setPosition (at) || in.read (object, 24) != 24)
        {
            result.misaligned = true;
            break;
        }
        const auto size = (juce::int64) juce::ByteOrder::littleEndianInt64 (object + 16);
        result.misaligned = size < 24 || size > fileSize - at;
        at += size;
    }

    // Each packet's header reads, its payloads fill it, and send times
    // never go back.
    if (packetSize > (1 << 20) || ! in.setPosition (dataStart))
        return result;
    std::vector<juce::uint8> packet ((size_t) packetSize);
    juce::int64 lastSent = 0;
    MediaObject object;
    for (juce::int64 k = 0; k < packets && ! result.misaligned; ++k)
    {
        if (in.read (packet.data(), (int) packetSize) != (int) packetSize)
            return result;
        const auto sent = sendTime (packet.data(), (juce::uint32) packetSize, object);
        result.misaligned = sent < lastSent;
        lastSent = sent;
    }
    result.misaligned = result.misaligned || ! object.finished();
    return result;
}
