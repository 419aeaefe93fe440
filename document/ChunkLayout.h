#pragma once

#include <juce_core/juce_core.h>

/** Checks shared by the chunk walks of the WAV and AIFF readers: whether what
    follows the audio chunk lines up as chunks. Bytes lost from or added to
    the audio, or an audio size that lies, leave the walk in the middle of
    other data, where no chunk name starts. */
namespace ChunkLayout
{
/** Chunk names are four printable characters. */
inline bool isChunkName (const char* id)
{
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7e)
            return false;
    return true;
}

/** True when every byte from `from` to the end of the stream is 0: padding
    some writers leave after the last chunk. */
inline bool restIsZero (juce::InputStream& in, juce::int64 from)
{
    const auto size = in.getTotalLength();
    if (! in.setPosition (from))
        return false;

    char block[4096];
    for (auto pos = from; pos < size;)
    {
        const int got = in.read (block, (int) std::min<juce::int64> ((juce::int64) sizeof (block), size - pos));
        if (got <= 0)
            return false;
        for (int i = 0; i < got; ++i)
            if (block[i] != 0)
                return false;
        pos += got;
    }
    return true;
}

/** After the audio chunk, the walk stands at `pos`, with the header bytes
    found there: false when what is there is neither a chunk header, nor the
    end of the file, nor zeros past the end the RIFF or FORM header gives
    (zeros inside it are a chunk's contents, met out of line). */
inline bool linesUp (juce::InputStream& in, juce::int64 pos, const char* header, juce::int64 containerEnd)
{
    const auto size = in.getTotalLength();
    if (pos >= size)
        return true;
    if (pos + 8 <= size && isChunkName (header))
        return true;
    return pos >= containerEnd && restIsZero (in, pos);
}

/** What a format's createReaderFor does with a stream it refuses: deletes it
    when asked to, or else puts it back where it was for the next format. */
inline void refuseStream (juce::InputStream* stream, juce::int64 start, bool deleteStream)
{
    if (deleteStream)
        delete stream;
    else
        stream->setPosition (start);
}
} // namespace ChunkLayout
