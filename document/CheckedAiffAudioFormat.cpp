/*
 * Opens AIFF and AIFF-C streams in two stages. walk() steps through the chunks, checks sizes
 * against the real file length and fills a Layout with the sample format and the place of the
 * sound data; parseFormat() decides whether the samples can be decoded. createReaderFor() then
 * either refuses the stream or gives it, with a copy of the Layout, to a CheckedAiffReader. From
 * there on the reader needs no header: it seeks by frame size from dataStart and converts frames
 * to the 32-bit values the framework expects.
 */
#include "document/CheckedAiffAudioFormat.h"

#include "document/ChunkLayout.h"
#include "platform/DamageReportingReader.h"

#include <cmath>
#include <cstring>

namespace
{
bool isChunk (const char* bytes, const char* name) { return std::memcmp (bytes, name, 4) == 0; }

juce::uint32 readU32 (const void* data) { return juce::ByteOrder::bigEndianInt (data); }
juce::uint16 readU16 (const void* data) { return juce::ByteOrder::bigEndianShort (data); }

enum class SampleKind { integer, float32, float64 };

// What the walk found in a file.
struct Layout
{
    // Set by the first COMM chunk met, even one whose format is then rejected.
    bool hasFormat = false;
    int channels = 0, bits = 0, bytesPerSample = 0;
    juce::int64 claimedFrames = 0;
    double rate = 0.0;
    bool littleEndian = false;
    SampleKind kind = SampleKind::integer;
    // A dataStart of -1 means no sound data chunk has been found yet; the walk tests for that.
    juce::int64 dataStart = -1, dataBytes = 0;
    bool misaligned = false; // a chunk after the audio has an unreadable name

    // At least 1 once parseFormat has succeeded, so the reader can divide by it.
    int bytesPerFrame() const noexcept { return channels * bytesPerSample; }
};

// A short read counts as a failure, so callers never look at half-filled fields.
bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int bytes)
{
    return in.setPosition (position) && in.read (dest, bytes) == bytes;
}

// An 80-bit IEEE extended number (the rate field of COMM), or 0 for a
// negative, infinite or unreadable one.
double extendedToDouble (const juce::uint8* bytes)
{
    const int exponent = ((bytes[0] & 0x7f) << 8) | bytes[1];
    const auto mantissa = juce::ByteOrder::bigEndianInt64 (bytes + 2);
    if ((bytes[0] & 0x80) != 0 || exponent == 0x7fff || mantissa == 0)
        return 0.0;

    // The mantissa is a 64-bit integer with its binary point after the top bit, hence the 63. For
    // 44100 the exponent is 16398 and the mantissa 44100 * 2^48; 16398 - 16383 - 63 = -48 brings
    // back 44100.
    const auto value = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    // An exponent too large for a double gives infinity, which becomes 0 and is then refused as a
    // rate.
    return std::isfinite (value) ? value : 0.0;
}

// Reads the fields of a COMM chunk; false when the samples are of a kind
// this reader does not decode.
bool parseFormat (const juce::uint8* bytes, juce::int64 size, bool compressedForm, Layout& layout)
{
    // Channels (2 bytes), frames (4), bits (2) and rate (10) make 18.
    if (size < 18)
        return false;

    layout.channels = readU16 (bytes);
    layout.claimedFrames = (juce::int64) readU32 (bytes + 2);
    // Read as signed, so a value such as 0xffff becomes -1 and fails the range check for integers.
    layout.bits = (juce::int16) readU16 (bytes + 6);
    layout.rate = extendedToDouble (bytes + 8);

    if (layout.channels < 1 || layout.channels > CheckedAiffAudioFormat::maxChannels || ! (layout.rate > 0.0 && layout.rate < 1.0e9))
        return false;

    // Plain AIFF, and AIFF-C without a compression type, hold big-endian integers.
    char compression[4] = { 'N', 'O', 'N', 'E' };
    if (compressedForm && size >= 22)
        std::memcpy (compression, bytes + 18, 4);

    if (isChunk (compression, "NONE") || isChunk (compression, "twos") || isChunk (compression, "sowt"))
    {
        if (layout.bits < 1 || layout.bits > 32)
            return false;
        layout.kind = SampleKind::integer;
        layout.littleEndian = isChunk (compression, "sowt");
        // Rounded up to whole bytes: 12 bits take 2 bytes, 20 bits take 3.
        layout.bytesPerSample = (layout.bits + 7) / 8;
        return true;
    }

    if (isChunk (compression, "fl32") || isChunk (compression, "FL32"))
    {
        // The compression type alone sets the width of floats; the bits field is not consulted.
        layout.kind = SampleKind::float32;
        layout.bytesPerSample = 4;
        return true;
    }

    if (isChunk (compression, "fl64") || isChunk (compression, "FL64"))
    {
        layout.kind = SampleKind::float64;
        layout.bytesPerSample = 8;
        return true;
    }

    return false;
}

// The next place at or after `from` where a chunk of that name starts, or the
// end of the file.
juce::int64 findChunk (juce::InputStream& in, juce::int64 from, juce::int64 fileSize, const char* name)
{
    // Windows advance by 4096 but hold 3 bytes more, so a name that straddles two steps is still
    // seen whole: one starting at offset 4095 ends at 4098.
    char window[4096 + 3];
    for (juce::int64 pos = from; pos + 8 <= fileSize; pos += 4096)
    {
        const auto count = (int) std::min<juce::int64> ((juce::int64) sizeof (window), fileSize - pos);
        if (! readAt (in, pos, window, count))
            break;
        for (int i = 0; i + 4 <= count; ++i)
            if (isChunk (window + i, name))
                return pos + i;
    }
    // Also the answer after a failed read. It ends the caller's loop, since no chunk header fits
    // there.
    return fileSize;
}

// Walks the chunks of a FORM/AIFF or FORM/AIFC file, checking each against the
// file's real size. False when the file is no AIFF this reader can read.
bool walk (juce::InputStream& in, Layout& layout)
{
    const auto fileSize = in.getTotalLength();
    char header[12];
    if (fileSize < 12 || ! readAt (in, 0, header, 12) || ! isChunk (header, "FORM"))
        return false;

    const bool compressedForm = isChunk (header + 8, "AIFC");
    if (! compressedForm && ! isChunk (header + 8, "AIFF"))
        return false;

    bool formatOk = false;
    juce::int64 pos = 12;
    // The FORM size leaves out its own 8-byte header: a size of 1000 puts the end at 1008.
    const auto containerEnd = 8 + (juce::int64) readU32 (header + 4);
    for (int chunks = 0; pos + 8 <= fileSize && chunks < CheckedAiffAudioFormat::maxChunks; ++chunks)
    {
        char chunkHeader[8];
        if (! readAt (in, pos, chunkHeader, 8))
            break;

        // Held in 64 bits, so adding a size near 4 GB to a position cannot wrap.
        const auto size = (juce::int64) readU32 (chunkHeader + 4);
        const auto payload = pos + 8;
        // The part of the chunk that is really in the file; never negative, because the loop
        // condition left room for the header.
        const auto available = std::min (size, fileSize - payload);

        if (layout.dataStart >= 0 && ! ChunkLayout::linesUp (in, pos, chunkHeader, containerEnd))
        {
            layout.misaligned = true;
            if (layout.hasFormat)
                break;

            // The format may still follow: look for it by name.
            pos = findChunk (in, pos + 1, fileSize, "COMM");
            continue;
        }

        if (isChunk (chunkHeader, "COMM") && ! layout.hasFormat)
        {
            // 18 bytes of fixed fields plus the 4 of the compression type.
            juce::uint8 fields[22] = {};
            const auto wanted = (int) std::min<juce::int64> (available, (juce::int64) sizeof (fields));
            if (wanted > 0 && ! readAt (in, payload, fields, wanted))
                break;

            // Set before parsing, so a later COMM chunk cannot replace an unusable first one.
            layout.hasFormat = true;
            formatOk = parseFormat (fields, available, compressedForm, layout);
        }
        else if (isChunk (chunkHeader, "SSND") && layout.dataStart < 0 && available >= 8)
        {
            // Sound data opens with two 4-byte fields, offset and block size; the frames come
            // after them.
            juce::uint8 fields[8];
            if (! readAt (in, payload, fields, 8))
                break;

            // The offset skips block-alignment bytes before the first frame.
            layout.dataStart = payload + 8 + (juce::int64) readU32 (fields);
            // A complete chunk of 1008 bytes with offset 0 leaves 1000 bytes of audio; an offset
            // past the chunk's end leaves 0.
            layout.dataBytes = std::max<juce::int64> (0, payload + available - layout.dataStart);
        }

        // Chunks start at even distances: a size of 5 is followed by a pad byte. A size past the
        // end of the file moves pos beyond it and so ends the walk.
        pos = payload + size + (size & 1);
    }

    // A few bytes after the last chunk that are no padding: the chunks ran
    // out of line.
    if (layout.dataStart >= 0 && pos < fileSize && pos + 8 > fileSize && ! ChunkLayout::linesUp (in, pos, "\0\0\0\0", containerEnd))
        layout.misaligned = true;

    if (! formatOk)
        return false;

    // A file with a format but no sound data opens as an empty one.
    if (layout.dataStart < 0)
        layout.dataStart = fileSize;
    return true;
}

// Reads the frames the sound data holds, with what the walk found wrong.
class CheckedAiffReader : public juce::AudioFormatReader,
                          public DamageReportingReader
{
public:
    CheckedAiffReader (juce::InputStream* in, const juce::String& name, const Layout& found)
        : juce::AudioFormatReader (in, name), layout (found)
    {
        sampleRate = layout.rate;
        numChannels = (unsigned int) layout.channels;
        // 64-bit floats are narrowed in convert(), so both float kinds are announced as 32 bits.
        bitsPerSample = layout.kind == SampleKind::integer ? (unsigned int) layout.bits : 32;
        usesFloatingPointData = layout.kind != SampleKind::integer;

        // The division drops an incomplete last frame. With 16-bit stereo, 1000 bytes hold 250
        // frames: a claim of 300 gives length and stop position 250, a claim of 200 gives 200 for
        // both.
        const auto present = layout.dataBytes / layout.bytesPerFrame();
        lengthInSamples = std::min (layout.claimedFrames, present);

        // The header and the sound data disagree: what is there is read, and
        // the audio after the point where they part is lost.
        if (present != layout.claimedFrames)
            stoppedAt = lengthInSamples;

        // At most 64 channels * 8 bytes * 1024 frames, 512 KB, however large the file is.
        buffer.allocate ((size_t) (layout.bytesPerFrame() * framesPerRead), false);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Zeroes what lies past the end and lowers numSamples to the frames that exist, so the
        // loop below stays inside the sound data.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);

        const int frameBytes = layout.bytesPerFrame();
        if (numSamples <= 0 || ! input->setPosition (layout.dataStart + startSampleInFile * frameBytes))
            return true;

        while (numSamples > 0)
        {
            const int frames = std::min (numSamples, framesPerRead);
            const int wanted = frames * frameBytes;
            // A failed read counts as 0 bytes; zeroing the remainder keeps the previous pass's
            // audio out of the result.
            const int got = std::max (0, input->read (buffer.get(), wanted));
            if (got < wanted)
                std::memset (buffer.get() + got, 0, (size_t) (wanted - got));

            for (int c = 0; c < numDestChannels; ++c)
            {
                // The framework passes null for channels the caller does not want.
                if (destChannels[c] == nullptr)
                    continue;

                auto* dest = destChannels[c] + startOffsetInDestBuffer;
                if (c >= layout.channels)
                    std::fill_n (dest, frames, 0);
                else
                    convert (buffer.get() + c * layout.bytesPerSample, frameBytes, frames, dest);
            }

            startOffsetInDestBuffer += frames;
            numSamples -= frames;
        }

        return true;
    }

    juce::int64 getStoppedPosition() const override { return stoppedAt; }
    // Stays empty: this reader reports damage only as a stop position or misaligned chunks.
    const std::vector<Hole>& getHoles() const override { return holes; }
    bool hasMisalignedChunks() const override { return layout.misaligned; }

private:
    // Integers are left-justified in 32 bits; floats keep their bits.
    void convert (const char* source, int stride, int frames, int* dest) const
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (source);
        const int width = layout.bytesPerSample;

        for (int i = 0; i < frames; ++i, bytes += stride)
        {
            if (layout.kind == SampleKind::float64)
            {
                const auto bits = juce::ByteOrder::bigEndianInt64 (bytes);
                double value;
                std::memcpy (&value, &bits, sizeof (value));
                const auto narrow = (float) value;
                // The float's bits go into the int buffer unchanged; usesFloatingPointData tells
                // the caller to read them as floats.
                std::memcpy (dest + i, &narrow, sizeof (narrow));
                continue;
            }

            // 32-bit floats take this path too: four bytes need no shift, so their bits arrive
            // intact.
            juce::uint32 value = 0;
            if (layout.littleEndian)
                for (int k = width; --k >= 0;)
                    value = (value << 8) | bytes[k];
            else
                for (int k = 0; k < width; ++k)
                    value = (value << 8) | bytes[k];

            // The 16-bit sample 0x1234 becomes 0x12340000, full scale at any width.
            if (width < 4)
                value <<= 8 * (4 - width);
            dest[i] = (int) value;
        }
    }

    static constexpr int framesPerRead = 1024;

    Layout layout;
    juce::HeapBlock<char> buffer;
    juce::int64 stoppedAt = -1;
    std::vector<Hole> holes;
};
} // namespace

CheckedAiffAudioFormat::CheckedAiffAudioFormat()
    : juce::AudioFormat (juce::AiffAudioFormat().getFormatName(), ".aiff .aif .aifc")
{
}

juce::AudioFormatReader* CheckedAiffAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    Layout layout;
    // Remembered before the walk moves the stream, so a refusal can pass it on.
    const auto start = sourceStream->getPosition();
    if (! walk (*sourceStream, layout))
    {
        ChunkLayout::refuseStream (sourceStream, start, deleteStreamIfOpeningFails);
        return nullptr;
    }

    // The reader owns the stream from here and deletes it with itself.
    return new CheckedAiffReader (sourceStream, getFormatName(), layout);
}
