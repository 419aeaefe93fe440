#include "platform/FlacFrameHeaders.h"

#include <array>

namespace
{
// FLAC's header checksum: CRC-8, polynomial 0x07, not reflected.
uint8_t crc8 (const uint8_t* data, int size)
{
    unsigned int crc = 0;
    for (int i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80) != 0 ? ((crc << 1) ^ 0x07) & 0xff : (crc << 1) & 0xff;
    }
    return (uint8_t) crc;
}

// FLAC's frame checksum: CRC-16, polynomial 0x8005, not reflected, one step
// a byte from a table. Over a whole frame, its stored checksum included, it
// comes to 0.
const std::array<uint16_t, 256>& crc16Table()
{
    static const auto table = []
    {
        std::array<uint16_t, 256> t {};
        for (unsigned int i = 0; i < 256; ++i)
        {
            unsigned int crc = i << 8;
            for (int k = 0; k < 8; ++k)
                crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1;
            t[i] = (uint16_t) crc;
        }
        return t;
    }();
    return table;
}

// The length of the frame header at `data` up to its checksum byte, or 0
// when the bytes cannot be a frame header (the checksum not looked at).
int uncheckedHeaderLength (const uint8_t* data, int size)
{
    if (size < 6 || data[0] != 0xff || (data[1] & 0xfe) != 0xf8)
        return 0;

    const int blockSizeCode = data[2] >> 4, rateCode = data[2] & 15;
    const int channelCode = data[3] >> 4, bitsCode = (data[3] >> 1) & 7;
    if (blockSizeCode == 0 || rateCode == 15 || channelCode > 10 || bitsCode == 3 || (data[3] & 1) != 0)
        return 0;

    // The frame or sample number, coded as UTF-8 of up to 7 bytes.
    int numberBytes = 1;
    if ((data[4] & 0x80) != 0)
    {
        if ((data[4] & 0xc0) == 0x80 || data[4] == 0xff)
            return 0;
        while (numberBytes < 7 && (data[4] & (0x80 >> numberBytes)) != 0)
            ++numberBytes;
    }

    int length = 4 + numberBytes;
    if (length > size)
        return 0;
    for (int i = 5; i < length; ++i)
        if ((data[i] & 0xc0) != 0x80)
            return 0;

    length += blockSizeCode == 6 ? 1 : blockSizeCode == 7 ? 2 : 0;
    length += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    return length < size ? length : 0;
}
} // namespace

int FlacFrameHeaders::headerLength (const uint8_t* data, int size)
{
    const int length = uncheckedHeaderLength (data, size);
    return length > 0 && crc8 (data, length) == data[length] ? length + 1 : 0;
}

bool FlacFrameHeaders::holdsTwoFrames (const uint8_t* packet, int size)
{
    // The running CRC-16 is 0 exactly where a complete frame could end. What
    // follows one there is another frame when its header passes its checksum,
    // or (its header damaged) when it is well-formed and names the same
    // channels and sample size as the packet's own.
    auto anotherFrameAt = [&] (int at)
    {
        return headerLength (packet + at, size - at) > 0
            || (uncheckedHeaderLength (packet + at, size - at) > 0 && packet[at + 1] == packet[1] && packet[at + 3] == packet[3]);
    };

    const auto& table = crc16Table();
    unsigned int crc = 0;
    for (int end = 0; end < size; ++end)
    {
        if (end >= 8 && crc == 0 && packet[end] == 0xff && anotherFrameAt (end))
            return true;
        crc = ((crc << 8) ^ table[((crc >> 8) ^ packet[end]) & 0xff]) & 0xffff;
    }
    return false;
}
