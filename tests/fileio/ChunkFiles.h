#pragma once

// Builders of RIFF and IFF files (WAV, AIFF) chunk by chunk, with size fields
// that may lie, for the tests of damaged and hostile files.
#include <juce_core/juce_core.h>

#include <vector>

namespace wavelot::test
{
constexpr juce::int64 ownSize = -1; // a size field that tells the truth

struct Chunk
{
    const char* id;
    juce::MemoryBlock payload;
    juce::int64 sizeField = ownSize;
};

// A container of chunks: the container's id and size, its form type, then
// each chunk's id, size and payload, padded to an even length. RIFF writes
// its sizes little-endian, IFF big-endian.
inline juce::MemoryBlock chunkFile (const char* containerId, const char* formType, const std::vector<Chunk>& chunks,
                                    bool bigEndian, juce::int64 containerSizeField = ownSize)
{
    auto writeSize = [bigEndian] (juce::MemoryOutputStream& out, juce::int64 size)
    {
        const auto value = (juce::uint32) size;
        for (int k = 0; k < 4; ++k)
            out.writeByte ((char) (value >> (8 * (bigEndian ? 3 - k : k))));
    };

    juce::MemoryOutputStream body;
    body.write (formType, 4);
    for (const auto& c : chunks)
    {
        body.write (c.id, 4);
        writeSize (body, c.sizeField == ownSize ? (juce::int64) c.payload.getSize() : c.sizeField);
        body << c.payload;
        if ((c.payload.getSize() & 1) != 0)
            body.writeByte (0);
    }

    juce::MemoryOutputStream file;
    file.write (containerId, 4);
    writeSize (file, containerSizeField == ownSize ? (juce::int64) body.getDataSize() : containerSizeField);
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}
} // namespace wavelot::test
