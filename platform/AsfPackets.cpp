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

// The bytes a field of the given length type (0 to 3) takes.
int fieldBytes (int type)
{
    return type == 3 ? 4 : type;
}

// A little-endian field of the given length type, or 0 when it has none.
juce::uint32 field (const juce::uint8* p, int& at, int type)
{
    const int bytes = fieldBytes (type);
    juce::uint32 value = 0;
    for (int i = bytes; --i >= 0;)
        value = (value << 8) | p[at + i];
    at += bytes;
    return value;
}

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
juce::int64 sendTime (const juce::uint8* p, int packetSize, MediaObject& object)
{
    int at = 0;
    if ((p[0] & 0x80) != 0)
    {
        // Error correction data: its length in the low bits; none of the
        // other flags may be set.
        if ((p[0] & 0x60) != 0)
            return -1;
        at = 1 + (p[0] & 0x0f);
    }

    if (at + 2 + 3 * 4 + 6 > packetSize)
        return -1;
    const int lengthTypes = p[at], properties = p[at + 1];
    if ((lengthTypes & 0x80) != 0)
        return -1;
    at += 2;
    const auto length = field (p, at, (lengthTypes >> 5) & 3);
    field (p, at, (lengthTypes >> 1) & 3); // sequence
    const auto padding = (int) field (p, at, (lengthTypes >> 3) & 3);
    const auto sent = (juce::int64) juce::ByteOrder::littleEndianInt (p + at);
    at += 6; // send time and duration

    // A packet shorter than the fixed size is padded to it.
    const int used = length != 0 && (int) length <= packetSize ? (int) length : packetSize;
    if (length != 0 && (int) length > packetSize)
        return -1;

    // The payloads: each with its stream number, media object number,
    // offset into the object and replicated data (the object's size first),
    // then, where there are several, its length. Each lies within its
    // object, and together with the padding they fill the packet exactly.
    const bool several = (lengthTypes & 1) != 0;
    if (at >= used)
        return -1;
    const int payloadFlags = several ? p[at++] : 0;
    const int payloads = several ? payloadFlags & 0x3f : 1;
    if (payloads == 0)
        return -1;
    for (int k = 0; k < payloads; ++k)
    {
        if (at + 1 + 3 * 4 + 4 > used)
            return -1;
        const int streamNumber = p[at++] & 0x7f;
        if (object.stream < 0)
            object.stream = streamNumber;
        const auto objectNumber = (juce::int64) field (p, at, (properties >> 4) & 3);
        const auto offset = (juce::int64) field (p, at, (properties >> 2) & 3);
        const auto replicated = (int) field (p, at, properties & 3);
        const auto objectSize = replicated >= 8 && at + 4 <= used ? (juce::int64) juce::ByteOrder::littleEndianInt (p + at) : -1;
        at += replicated;
        if (at > used)
            return -1;
        const auto payloadLength = several ? (int) field (p, at, (payloadFlags >> 6) & 3) : used - padding - at;
        if (payloadLength < 0 || (objectSize >= 0 && replicated != 1 && offset + payloadLength > objectSize))
            return -1;
        if (replicated >= 8 && streamNumber == object.stream && ! object.take (objectNumber, objectSize, offset, payloadLength))
            return -1;
        at += payloadLength;
        if (at > used)
            return -1;
    }
    return at + padding == used ? sent : -1;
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

    const auto headerSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (b + 16);
    if (headerSize < headerFields || headerSize + dataFields > available || ! isObject (b + headerSize, dataObject))
        return result;
    const auto dataSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (b + headerSize + 16);

    juce::int64 packets = 0, packetSize = 0;
    for (juce::int64 at = headerFields; at + 24 <= headerSize;)
    {
        const auto size = (juce::int64) juce::ByteOrder::littleEndianInt64 (b + at + 16);
        if (size < 24 || at + size > headerSize)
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

    const auto dataStart = headerSize + dataFields;
    const auto dataEnd = dataStart + packets * packetSize;
    if (dataEnd > fileSize)
    {
        result.cutShort = true;
        return result;
    }

    // The data object holds the packets, and objects (an index) follow it
    // to the end of the file.
    result.misaligned = dataSize != dataFields + packets * packetSize;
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
        const auto sent = sendTime (packet.data(), (int) packetSize, object);
        result.misaligned = sent < lastSent;
        lastSent = sent;
    }
    result.misaligned = result.misaligned || ! object.finished();
    return result;
}
