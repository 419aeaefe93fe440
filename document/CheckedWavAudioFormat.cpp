#include "document/CheckedWavAudioFormat.h"

#include "document/ChunkLayout.h"
#include "platform/DamageReportingReader.h"

namespace
{
constexpr juce::uint32 chunkId (const char* name)
{
    return (juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
         | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24);
}

constexpr juce::uint32 streamedSize = 0xffffffffu;

// The framework's reader copies samples through a buffer of 5,760 bytes and
// makes no progress on a frame larger than that.
constexpr int maxChannels = 256;

juce::uint32 readU32 (const void* data) { return juce::ByteOrder::littleEndianInt (data); }
juce::uint16 readU16 (const void* data) { return juce::ByteOrder::littleEndianShort (data); }
juce::uint64 readU64 (const void* data) { return juce::ByteOrder::littleEndianInt64 (data); }

// What the walk keeps of a file.
struct Layout
{
    juce::MemoryBlock format, cues;
    std::vector<juce::MemoryBlock> lists;
    juce::int64 dataStart = -1, dataBytes = 0;
    juce::int64 announcedBytes = -1; // -1: runs to the end of the file
    int bytesPerFrame = 0;
    bool misaligned = false; // a chunk after the audio has an unreadable name
};

bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int bytes)
{
    return in.setPosition (position) && in.read (dest, bytes) == bytes;
}

bool readBlock (juce::InputStream& in, juce::int64 position, juce::int64 bytes, juce::MemoryBlock& block)
{
    block.setSize ((size_t) bytes, false);
    return bytes == 0 || readAt (in, position, block.getData(), (int) bytes);
}

// Bytes per frame of a format chunk the framework's reader can read, or 0.
int checkFormat (const juce::MemoryBlock& chunk)
{
    if (chunk.getSize() < 16)
        return 0;

    const auto* bytes = static_cast<const char*> (chunk.getData());
    const int tag = readU16 (bytes);
    const int channels = readU16 (bytes + 2);
    const int bits = readU16 (bytes + 14);

    if (channels < 1 || channels > maxChannels)
        return 0;

    bool isFloat = tag == 3;
    if (tag == 0xfffe)
    {
        if (chunk.getSize() < 40)
            return 0;

        // The sub-format GUID's first field: 1 PCM, 3 float (the framework
        // also knows ambisonic PCM, whose GUID shares the PCM first field).
        const auto sub = readU32 (bytes + 24);
        if (sub != 1 && sub != 3)
            return 0;
        isFloat = sub == 3;
    }
    else if (tag != 1 && tag != 3)
    {
        return 0;
    }

    const bool supported = isFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);

    // The frame size is stated twice; when the two disagree, the channel
    // count or the sample size lies, and no reading of the data is right.
    const int blockAlign = readU16 (bytes + 12);
    return supported && blockAlign == channels * bits / 8 ? blockAlign : 0;
}

// A label's or note's text as UTF-8, which the framework takes it for: text
// that is not (an older program's Latin-1, or damage) is read as Latin-1,
// which every byte is.
juce::MemoryBlock asUtf8Text (const char* text, size_t size)
{
    if (juce::CharPointer_UTF8::isValidString (text, (int) size))
        return juce::MemoryBlock (text, size);

    juce::MemoryOutputStream out;
    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = (juce::uint8) text[i];
        if (byte < 0x80)
        {
            out.writeByte ((char) byte);
        }
        else
        {
            out.writeByte ((char) (0xc0 | (byte >> 6)));
            out.writeByte ((char) (0x80 | (byte & 0x3f)));
        }
    }
    return out.getMemoryBlock();
}

// A list chunk's complete entries; an entry whose size cannot hold the
// fields the framework's parser reads ends it, too. Label, note and region
// texts come out as UTF-8.
juce::MemoryBlock completeListEntries (const juce::MemoryBlock& list)
{
    const auto* bytes = static_cast<const char*> (list.getData());
    const auto size = (juce::int64) list.getSize();
    if (size < 4)
        return {};

    const auto type = readU32 (bytes);
    const bool labels = type == chunkId ("adtl");
    if (! labels && type != chunkId ("INFO") && type != chunkId ("info"))
        return {};

    juce::MemoryOutputStream out;
    out.write (bytes, 4);
    int entries = 0;
    for (juce::int64 pos = 4; pos + 8 <= size && entries < CheckedWavAudioFormat::maxCuePoints; ++entries)
    {
        const auto id = readU32 (bytes + pos);
        const auto length = (juce::int64) readU32 (bytes + pos + 4);
        if (pos + 8 + length > size)
            break;

        if (labels && (((id == chunkId ("labl") || id == chunkId ("note")) && length < 4) || (id == chunkId ("ltxt") && length < 20)))
            break;
        if (! labels && length == 0)
            break;

        const auto next = pos + 8 + length + (length & 1);
        const int textAt = ! labels ? -1 : id == chunkId ("labl") || id == chunkId ("note") ? 4 : id == chunkId ("ltxt") ? 20 : -1;
        if (textAt >= 0)
        {
            const auto text = asUtf8Text (bytes + pos + 8 + textAt, (size_t) (length - textAt));
            const auto newLength = (juce::int64) textAt + (juce::int64) text.getSize();
            out.writeInt ((int) id);
            out.writeInt ((int) newLength);
            out.write (bytes + pos + 8, (size_t) textAt);
            out << text;
            if ((newLength & 1) != 0)
                out.writeByte (0);
        }
        else
        {
            out.write (bytes + pos, (size_t) (std::min (next, size) - pos));
        }
        pos = next;
    }

    return out.getMemoryBlock();
}

// Walks the chunks of a RIFF/WAVE (or RF64) file, checking each against the
// file's real size. False when the file is no WAV the framework can read.
bool walk (juce::InputStream& in, Layout& layout)
{
    const auto fileSize = in.getTotalLength();
    char header[12];
    if (fileSize < 12 || ! readAt (in, 0, header, 12))
        return false;

    const auto riff = readU32 (header);
    const bool rf64 = riff == chunkId ("RF64");
    if ((riff != chunkId ("RIFF") && ! rf64) || readU32 (header + 8) != chunkId ("WAVE"))
        return false;

    juce::int64 rf64DataSize = -1;
    juce::int64 pos = 12;
    const auto containerEnd = 8 + (juce::int64) readU32 (header + 4);

    for (int chunks = 0; pos + 8 <= fileSize && chunks < CheckedWavAudioFormat::maxChunks; ++chunks)
    {
        char chunkHeader[8];
        if (! readAt (in, pos, chunkHeader, 8))
            break;

        const auto id = readU32 (chunkHeader);
        const auto size = readU32 (chunkHeader + 4);
        const auto payload = pos + 8;
        const auto available = std::min<juce::int64> (size, fileSize - payload);

        if (layout.dataStart >= 0 && ! ChunkLayout::linesUp (in, pos, chunkHeader, containerEnd))
        {
            layout.misaligned = true;
            break;
        }

        if (id == chunkId ("data"))
        {
            if (layout.dataStart >= 0)
                break;

            layout.dataStart = payload;
            if (rf64 && size == streamedSize && rf64DataSize >= 0)
                layout.announcedBytes = rf64DataSize;
            else if (size != streamedSize)
                layout.announcedBytes = size;

            layout.dataBytes = layout.announcedBytes >= 0 ? std::min (layout.announcedBytes, fileSize - payload)
                                                          : fileSize - payload;

            if (layout.announcedBytes < 0)
                break; // streamed: the audio runs to the end of the file

            pos = payload + layout.announcedBytes + (layout.announcedBytes & 1);
            continue;
        }

        const bool wanted = id == chunkId ("fmt ") || id == chunkId ("cue ") || id == chunkId ("LIST") || (rf64 && id == chunkId ("ds64"));
        if (wanted && available <= CheckedWavAudioFormat::maxMetadataChunkSize)
        {
            juce::MemoryBlock block;
            if (! readBlock (in, payload, available, block))
                break;

            if (id == chunkId ("fmt ") && layout.format.isEmpty())
            {
                // Moved, not copied: the framework's copy of an empty block
                // hands memcpy a null pointer.
                layout.format = std::move (block);
            }
            else if (id == chunkId ("ds64") && block.getSize() >= 16)
            {
                rf64DataSize = (juce::int64) std::min<juce::uint64> (readU64 (static_cast<const char*> (block.getData()) + 8),
                                                                   (juce::uint64) std::numeric_limits<juce::int64>::max() / 2);
            }
            else if (id == chunkId ("cue ") && layout.cues.isEmpty() && block.getSize() >= 4)
            {
                // Only the complete entries: a count larger than the chunk keeps those.
                const auto claimed = (juce::int64) readU32 (block.getData());
                const auto complete = std::min<juce::int64> ({ claimed, ((juce::int64) block.getSize() - 4) / 24,
                                                               (juce::int64) CheckedWavAudioFormat::maxCuePoints });
                block.setSize ((size_t) (4 + 24 * complete));
                const auto count = juce::ByteOrder::swapIfBigEndian ((juce::uint32) complete);
                block.copyFrom (&count, 0, 4);
                layout.cues = block;
            }
            else if (id == chunkId ("LIST"))
            {
                auto entries = completeListEntries (block);
                if (! entries.isEmpty())
                    layout.lists.push_back (std::move (entries));
            }
        }

        pos = payload + (juce::int64) size + (size & 1);
    }

    // A few bytes after the last chunk that are no padding: the chunks ran
    // out of line.
    if (layout.dataStart >= 0 && pos < fileSize && pos + 8 > fileSize && ! ChunkLayout::linesUp (in, pos, "\0\0\0\0", containerEnd))
        layout.misaligned = true;

    layout.bytesPerFrame = checkFormat (layout.format);
    if (layout.bytesPerFrame <= 0)
        return false;

    if (layout.dataStart < 0)
        layout.dataStart = fileSize;

    layout.dataBytes -= layout.dataBytes % layout.bytesPerFrame;
    return true;
}

void appendChunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& payload)
{
    out.writeInt ((int) chunkId (id));
    out.writeInt ((int) payload.getSize());
    out << payload;
    if ((payload.getSize() & 1) != 0)
        out.writeByte (0);
}

// The header of the view: a well-formed RIFF (RF64 above 4 GB) holding only
// the kept chunks, followed by the data chunk's header.
juce::MemoryBlock makeHeader (const Layout& layout)
{
    juce::MemoryOutputStream body;
    body.writeInt ((int) chunkId ("WAVE"));

    const bool large = layout.dataBytes > (juce::int64) 0xfffffff0;
    if (large)
    {
        body.writeInt ((int) chunkId ("ds64"));
        body.writeInt (28);
        body.writeInt64 (0); // RIFF size, patched below
        body.writeInt64 (layout.dataBytes);
        body.writeInt64 (0);
        body.writeInt (0);
    }

    auto format = layout.format;
    format.setSize (std::min<size_t> (format.getSize(), 40));
    appendChunk (body, "fmt ", format);
    if (! layout.cues.isEmpty())
        appendChunk (body, "cue ", layout.cues);
    for (const auto& list : layout.lists)
        appendChunk (body, "LIST", list);

    body.writeInt ((int) chunkId ("data"));
    body.writeInt (large ? (int) streamedSize : (int) layout.dataBytes);

    juce::MemoryOutputStream out;
    out.writeInt ((int) chunkId (large ? "RF64" : "RIFF"));
    const auto riffSize = (juce::int64) body.getDataSize() + layout.dataBytes;
    out.writeInt (large ? -1 : (int) riffSize);
    out.write (body.getData(), body.getDataSize());

    auto block = out.getMemoryBlock();
    if (large)
    {
        // The ds64 chunk's RIFF size: after "RF64", -1, "WAVE", "ds64" and its size.
        const auto size = juce::ByteOrder::swapIfBigEndian ((juce::uint64) riffSize);
        block.copyFrom (&size, 20, 8);
    }
    return block;
}

// The file as the framework's reader sees it: the made header, then the
// audio bytes straight from the file.
class ViewStream : public juce::InputStream
{
public:
    ViewStream (juce::MemoryBlock headerBytes, juce::InputStream& sourceStream, juce::int64 dataStartInSource, juce::int64 dataLength)
        : header (std::move (headerBytes)), source (&sourceStream), dataStart (dataStartInSource), dataBytes (dataLength)
    {
    }

    /** The view deletes the source from now on. */
    void takeOwnershipOfSource() { owned.reset (source); }

    juce::int64 getTotalLength() override { return (juce::int64) header.getSize() + dataBytes; }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* dest, int bytes) override
    {
        auto* out = static_cast<char*> (dest);
        int done = 0;
        const auto headerSize = (juce::int64) header.getSize();

        if (bytes > 0 && position < headerSize)
        {
            const auto n = (int) std::min<juce::int64> (bytes, headerSize - position);
            std::memcpy (out, static_cast<const char*> (header.getData()) + position, (size_t) n);
            position += n;
            done += n;
        }

        const auto wanted = (int) std::min<juce::int64> (bytes - done, getTotalLength() - position);
        if (wanted > 0)
        {
            const auto sourcePosition = dataStart + position - headerSize;
            if (source->getPosition() != sourcePosition)
                source->setPosition (sourcePosition);

            const int got = source->read (out + done, wanted);
            if (got > 0)
            {
                position += got;
                done += got;
            }
        }

        return done;
    }

private:
    juce::MemoryBlock header;
    juce::InputStream* source;
    std::unique_ptr<juce::InputStream> owned;
    juce::int64 dataStart, dataBytes, position = 0;
};

// The framework's reader on the view, with what the walk found missing.
class CheckedWavReader : public juce::AudioFormatReader,
                         public DamageReportingReader
{
public:
    CheckedWavReader (std::unique_ptr<juce::AudioFormatReader> readerToUse, juce::int64 stopped, bool chunksMisaligned)
        : juce::AudioFormatReader (nullptr, readerToUse->getFormatName()),
          inner (std::move (readerToUse)),
          stoppedAt (stopped),
          misaligned (chunksMisaligned)
    {
        sampleRate = inner->sampleRate;
        bitsPerSample = inner->bitsPerSample;
        lengthInSamples = inner->lengthInSamples;
        numChannels = inner->numChannels;
        usesFloatingPointData = inner->usesFloatingPointData;
        metadataValues = inner->metadataValues;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        return inner->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    }

    juce::AudioChannelSet getChannelLayout() override { return inner->getChannelLayout(); }

    juce::int64 getStoppedPosition() const override { return stoppedAt; }
    const std::vector<Hole>& getHoles() const override { return holes; }
    bool hasMisalignedChunks() const override { return misaligned; }

private:
    std::unique_ptr<juce::AudioFormatReader> inner;
    juce::int64 stoppedAt;
    bool misaligned;
    std::vector<Hole> holes;
};
} // namespace

juce::AudioFormatReader* CheckedWavAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    Layout layout;
    const auto start = sourceStream->getPosition();
    if (! walk (*sourceStream, layout))
    {
        ChunkLayout::refuseStream (sourceStream, start, deleteStreamIfOpeningFails);
        return nullptr;
    }

    const auto announcedFrames = layout.announcedBytes >= 0 ? layout.announcedBytes / layout.bytesPerFrame : -1;
    const auto presentFrames = layout.dataBytes / layout.bytesPerFrame;
    auto* view = new ViewStream (makeHeader (layout), *sourceStream, layout.dataStart, layout.dataBytes);

    std::unique_ptr<juce::AudioFormatReader> inner (juce::WavAudioFormat::createReaderFor (view, true));
    if (inner == nullptr)
    {
        if (deleteStreamIfOpeningFails)
            delete sourceStream;
        else
            sourceStream->setPosition (start);
        return nullptr;
    }

    // The reader owns the view, and the view the file's stream.
    view->takeOwnershipOfSource();

    return new CheckedWavReader (std::move (inner), presentFrames < announcedFrames ? presentFrames : -1, layout.misaligned);
}
