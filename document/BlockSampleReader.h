#pragma once

#include <juce_core/juce_core.h>

/** A reader that can hand out the float samples of its first one or two
    channels in large blocks straight from its file, bit for bit what
    juce::AudioFormatReader::read gives for the same range, without the
    framework's small copies and its second pass from integers to floats.

    An import of a long uncompressed file spends most of its time in those
    copies; a reader that offers this lets the import read a whole chunk with
    one system call and convert it in one vectorised loop. */
class BlockSampleReader
{
public:
    virtual ~BlockSampleReader() = default;

    /** True when readFloatBlock can serve this file (its sample format is one
        the block path converts); the caller reads through the framework's
        reader otherwise. */
    virtual bool canReadFloatBlocks() const = 0;

    /** Reads count frames from start into dest[0] (the file's first channel)
        and, when numDest is 2, dest[1] (its second, or the first again for a
        mono file). Frames beyond the file's end read as 0. */
    virtual void readFloatBlock (float* const* dest, int numDest, juce::int64 start, int count) = 0;
};
