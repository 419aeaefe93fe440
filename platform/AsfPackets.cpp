#include "platform/AsfPackets.h"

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
} // namespace

bool AsfPackets::allPresent (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MemoryBlock head;
    if (! in.openedOk() || in.readIntoMemoryBlock (head, 1 << 20) < (size_t) headerFields)
        return true;

    const auto* b = static_cast<const juce::uint8*> (head.getData());
    const auto available = (juce::int64) head.getSize();
    if (! isObject (b, headerObject))
        return true;

    const auto headerSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (b + 16);
    if (headerSize < headerFields || headerSize + dataFields > available || ! isObject (b + headerSize, dataObject))
        return true;

    for (juce::int64 at = headerFields; at + 24 <= headerSize;)
    {
        const auto size = (juce::int64) juce::ByteOrder::littleEndianInt64 (b + at + 16);
        if (size < 24 || at + size > headerSize)
            return true;

        if (isObject (b + at, filePropertiesObject) && size >= 104)
        {
            const auto packets = (juce::int64) juce::ByteOrder::littleEndianInt64 (b + at + 56);
            const auto flags = juce::ByteOrder::littleEndianInt (b + at + 88);
            const auto smallest = juce::ByteOrder::littleEndianInt (b + at + 92);
            const auto largest = juce::ByteOrder::littleEndianInt (b + at + 96);

            // A broadcast stream's counts are not known when it is written.
            if ((flags & 1) != 0 || smallest != largest || smallest == 0 || packets <= 0 || packets > file.getSize())
                return true;

            return headerSize + dataFields + packets * (juce::int64) smallest <= file.getSize();
        }
        at += size;
    }
    return true;
}
