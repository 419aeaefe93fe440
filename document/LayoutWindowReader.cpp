/*
 * Serves short windows from one block in memory that holds the same span of every channel, so
 * reading a window for a second channel needs no further file access.
 */
#include "document/LayoutWindowReader.h"

#include <algorithm>
#include <cstring>

LayoutWindowReader::LayoutWindowReader (LayoutPtr layout, int blockSize)
    : reader (std::move (layout)),
      block (std::max (1, reader.layout != nullptr ? reader.layout->numChannels : 1), std::max (1, blockSize))
{
}

void LayoutWindowReader::read (int channel, juce::int64 start, int count, float* dest)
{
    if (count <= 0)
        return;

    if (count > block.getNumSamples() || channel < 0 || channel >= block.getNumChannels())
    {
        reader.read (channel, start, count, dest);
        return;
    }

    // blockLength begins at 0, so the first read fills the block. Example: a block of 65536 filled
    // at 0 cannot serve 1024 samples from 65000, which end at 66024, so it is refilled from 65000.
    if (start < blockStart || start + count > blockStart + blockLength)
    {
        blockStart = start;
        blockLength = block.getNumSamples();
        for (int c = 0; c < block.getNumChannels(); ++c)
            reader.read (c, blockStart, blockLength, block.getWritePointer (c));
    }

    std::memcpy (dest, block.getReadPointer (channel, (int) (start - blockStart)), sizeof (float) * (size_t) count);
}
