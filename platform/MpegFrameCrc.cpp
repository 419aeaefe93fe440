#include "platform/MpegFrameCrc.h"

#include <algorithm>

namespace
{
// The frame's bits, from the first, one at a time.
class BitReader
{
public:
    BitReader (const uint8_t* bytesToRead, int sizeInBytes) : bytes (bytesToRead), size (sizeInBytes) {}

    bool canRead (int bits) const noexcept { return position + bits <= size * 8; }
    int getPosition() const noexcept { return position; }

    unsigned int read (int bits)
    {
        unsigned int value = 0;
        for (int i = 0; i < bits; ++i, ++position)
            value = value << 1 | (unsigned int) ((bytes[position >> 3] >> (7 - (position & 7))) & 1);
        return value;
    }

private:
    const uint8_t* bytes;
    int size;
    int position = 0;
};

// CRC-16 with the polynomial 0x8005, starting from all ones, over `bits`
// bits from bit `from` of the frame.
unsigned int crcOver (const uint8_t* frame, int from, int bits, unsigned int crc)
{
    for (int position = from; position < from + bits; ++position)
    {
        const auto bit = (unsigned int) ((frame[position >> 3] >> (7 - (position & 7))) & 1);
        const bool top = (((crc >> 15) & 1) ^ bit) != 0;
        crc = (crc << 1) & 0xffff;
        if (top)
            crc ^= 0x8005;
    }
    return crc;
}

// The bits a layer II frame's CRC covers after the CRC itself: the bit
// allocation of every subband the frame codes and, for each allocated
// one, its scale factor selection. How many subbands there are and how
// many bits each allocation takes depend on the rate per channel and the
// sample rate (ISO 11172-3's tables B.2a-d, 13818-3's for the half rates);
// -1 when the frame is too short to hold them.
int layerIIProtectedBits (const uint8_t* frame, int size, unsigned int header)
{
    static const int bitrates[] = { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 };
    static const int halfRateBitrates[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
    static const int sampleRates[] = { 44100, 48000, 32000, 0 };

    const bool mpeg1 = ((header >> 19) & 3) == 3;
    const int mode = (int) ((header >> 6) & 3);
    const int channels = mode == 3 ? 1 : 2;
    const int bitrate = (mpeg1 ? bitrates : halfRateBitrates)[(header >> 12) & 15];
    const int sampleRate = sampleRates[(header >> 10) & 3];

    // Each table as the allocation bits of its subbands, run by run.
    struct Run { int subbands, bits; };
    static const Run tableA[] = { { 11, 4 }, { 12, 3 }, { 4, 2 } };          // 27 subbands
    static const Run tableB[] = { { 11, 4 }, { 12, 3 }, { 7, 2 } };          // 30
    static const Run tableC[] = { { 2, 4 }, { 6, 3 } };                      // 8
    static const Run tableD[] = { { 2, 4 }, { 10, 3 } };                     // 12
    static const Run halfRates[] = { { 4, 4 }, { 7, 3 }, { 19, 2 } };        // 30

    const Run* runs = halfRates;
    int runCount = 3;
    if (mpeg1)
    {
        const int perChannel = bitrate / channels;
        if ((sampleRate == 48000 && perChannel >= 56) || (perChannel >= 56 && perChannel <= 80))
            runs = tableA;
        else if (sampleRate != 48000 && perChannel >= 96)
            runs = tableB;
        else if (sampleRate != 32000 && perChannel <= 48)
            runs = tableC, runCount = 2;
        else
            runs = tableD, runCount = 2;
    }

    int allocationBits[32] = {};
    int subbands = 0;
    for (int r = 0; r < runCount; ++r)
        for (int k = 0; k < runs[r].subbands; ++k)
            allocationBits[subbands++] = runs[r].bits;

    // Joint stereo codes the subbands from the bound up once for both channels.
    const int bound = mode == 1 ? std::min (subbands, 4 * ((int) ((header >> 4) & 3) + 1)) : subbands;

    BitReader bits (frame, size);
    if (! bits.canRead (6 * 8))
        return -1;
    bits.read (6 * 8);

    bool allocated[2][32] = {};
    for (int subband = 0; subband < subbands; ++subband)
    {
        const int shared = subband < bound ? channels : 1;
        for (int channel = 0; channel < shared; ++channel)
        {
            if (! bits.canRead (allocationBits[subband]))
                return -1;
            const bool any = bits.read (allocationBits[subband]) != 0;
            allocated[channel][subband] = any;
            if (shared == 1)
                allocated[1][subband] = any;
        }
    }

    int selections = 0;
    for (int subband = 0; subband < subbands; ++subband)
        for (int channel = 0; channel < channels; ++channel)
            selections += allocated[channel][subband] ? 2 : 0;

    return bits.getPosition() - 6 * 8 + selections;
}
} // namespace

bool MpegFrameCrc::fails (const uint8_t* frame, int size)
{
    if (size < 6)
        return false;

    const auto header = (unsigned int) frame[0] << 24 | (unsigned int) frame[1] << 16 | (unsigned int) frame[2] << 8 | frame[3];
    const int layer = 4 - (int) ((header >> 17) & 3);
    const bool carriesCrc = ((header >> 16) & 1) == 0;
    if ((header & 0xffe00000u) != 0xffe00000u || ! carriesCrc || (layer != 2 && layer != 3))
        return false;

    int protectedBits = 0;
    if (layer == 3)
    {
        // The side information: its size follows from the version and the channels.
        const bool mpeg1 = ((header >> 19) & 3) == 3, mono = ((header >> 6) & 3) == 3;
        protectedBits = 8 * (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    }
    else
    {
        protectedBits = layerIIProtectedBits (frame, size, header);
    }

    if (protectedBits < 0 || 6 * 8 + protectedBits > size * 8)
        return false;

    const auto crc = crcOver (frame, 6 * 8, protectedBits, crcOver (frame, 2 * 8, 16, 0xffff));
    return crc != ((unsigned int) frame[4] << 8 | frame[5]);
}
