#include "document/FlacFileReader.h"

#include "platform/FfmpegAudioFormat.h"

#include <FLAC/stream_decoder.h>

namespace
{
FLAC__StreamDecoder* asDecoder (void* decoder) { return static_cast<FLAC__StreamDecoder*> (decoder); }

// The most samples a byte of FLAC can carry (a constant block of 65,535
// samples in about 16 bytes): a gap longer than the skipped bytes could hold
// comes from a frame header that lies, not from lost audio.
constexpr juce::int64 maxSamplesPerByte = 4096;
} // namespace

struct FlacFileReader::Callbacks
{
    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& in = *static_cast<FlacFileReader*> (client)->input;
        if (*bytes == 0)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;

        const int got = in.read (buffer, (int) std::min<size_t> (*bytes, 1 << 30));
        *bytes = (size_t) std::max (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        auto& in = *static_cast<FlacFileReader*> (client)->input;
        return in.setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = (FLAC__uint64) static_cast<FlacFileReader*> (client)->input->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* size, void* client)
    {
        *size = (FLAC__uint64) static_cast<FlacFileReader*> (client)->input->getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eof (const FLAC__StreamDecoder*, void* client)
    {
        return static_cast<FlacFileReader*> (client)->input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* client)
    {
        auto& reader = *static_cast<FlacFileReader*> (client);
        const auto& header = frame->header;
        const auto start = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                               ? (juce::int64) header.number.sample_number
                               : (juce::int64) header.number.frame_number * (juce::int64) header.blocksize;

        FLAC__uint64 position = 0;
        FLAC__stream_decoder_get_decode_position (decoder, &position);

        if (reader.firstFrameRate == 0)
            reader.firstFrameRate = header.sample_rate;

        if ((unsigned int) header.channels == reader.numChannels && header.bits_per_sample == reader.bitsPerSample)
            reader.takeFrame (start, (int) header.blocksize, (int) header.channels, buffer, position);

        reader.frameDamaged = false;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        auto& reader = *static_cast<FlacFileReader*> (client);
        const auto& info = block->data.stream_info;
        reader.sampleRate = info.sample_rate;
        reader.numChannels = info.channels;
        reader.bitsPerSample = info.bits_per_sample;
        reader.lengthInSamples = (juce::int64) info.total_samples;
        reader.metadataBad = info.channels < 1 || info.bits_per_sample < 4 || info.bits_per_sample > 32;
        reader.shift = 32 - (int) info.bits_per_sample;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        // A frame that fails its checksum or cannot be parsed still comes, as
        // silence of its length: it is a hole. Frames skipped altogether show
        // as a gap before the next one.
        juce::ignoreUnused (status);
        static_cast<FlacFileReader*> (client)->frameDamaged = true;
    }
};

//==============================================================================
std::unique_ptr<FlacFileReader> FlacFileReader::open (juce::InputStream* stream, const juce::String& formatName)
{
    if (stream == nullptr)
        return {};

    std::unique_ptr<FlacFileReader> reader (new FlacFileReader (stream, formatName));
    auto* decoder = FLAC__stream_decoder_new();
    reader->decoder = decoder;

    // The stream's MD5 signature covers its decoded audio: a frame changed
    // with a checksum that still holds, or frames swapped and renumbered,
    // show only there.
    if (decoder != nullptr)
        FLAC__stream_decoder_set_md5_checking (decoder, true);

    const bool opened = decoder != nullptr
                     && FLAC__stream_decoder_init_stream (decoder, Callbacks::read, Callbacks::seek, Callbacks::tell, Callbacks::length,
                                                          Callbacks::eof, Callbacks::write, Callbacks::metadata, Callbacks::error,
                                                          reader.get()) == FLAC__STREAM_DECODER_INIT_STATUS_OK
                     && FLAC__stream_decoder_process_until_end_of_metadata (decoder);

    if (! opened || reader->metadataBad || reader->lengthInSamples <= 0 || reader->sampleRate <= 0)
    {
        reader->input = nullptr; // the caller keeps the stream
        return {};
    }

    reader->queues.assign (reader->numChannels, {});

    // The first frame's header names its own sample rate: where that
    // contradicts the stream's header, the frames are followed and the
    // file counts as damaged.
    reader->decodeNext();
    if (reader->firstFrameRate > 0 && (double) reader->firstFrameRate != reader->sampleRate)
    {
        reader->sampleRate = reader->firstFrameRate;
        reader->rateContradicted = true;
    }
    return reader;
}

FlacFileReader::FlacFileReader (juce::InputStream* stream, const juce::String& nameOfFormat)
    : juce::AudioFormatReader (stream, nameOfFormat)
{
    usesFloatingPointData = false;
}

FlacFileReader::~FlacFileReader()
{
    if (auto* d = asDecoder (decoder))
    {
        FLAC__stream_decoder_finish (d);
        FLAC__stream_decoder_delete (d);
    }
}

bool FlacFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    auto clear = [&] (int from, int count)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::fill_n (destChannels[c] + startOffsetInDestBuffer + from, count, 0);
    };

    int done = 0;
    while (done < numSamples)
    {
        const auto position = startSampleInFile + done;

        // From the place where libFLAC gave silence for intact frames on, the
        // other decoder reads the file.
        if (fallbackFrom >= 0 && position >= fallbackFrom && position >= queuedEnd() && openFallback())
        {
            std::vector<int*> offsetDest ((size_t) numDestChannels);
            for (int c = 0; c < numDestChannels; ++c)
                offsetDest[(size_t) c] = destChannels[c] != nullptr ? destChannels[c] + startOffsetInDestBuffer + done : nullptr;
            fallback->readSamples (offsetDest.data(), numDestChannels, 0, position, numSamples - done);
            takeFallbackDamage();
            return true;
        }

        if (position < queueStart || position > queuedEnd())
            seekTo (position);

        if (position == queuedEnd())
        {
            if (ended || ! decodeNext())
            {
                if (position == queuedEnd())
                {
                    clear (done, numSamples - done);
                    break;
                }
            }
            continue;
        }

        // Drop what lies before the wanted sample, then hand out silence and samples.
        auto drop = position - queueStart;
        const auto fromSilence = std::min (drop, silence);
        silence -= fromSilence;
        queueHead += (size_t) (drop - fromSilence);
        queueStart = position;

        const int count = (int) std::min<juce::int64> (numSamples - done, queuedEnd() - position);
        const int zeros = (int) std::min<juce::int64> (count, silence);
        clear (done, zeros);

        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::copy_n (queues[(size_t) std::min (c, (int) numChannels - 1)].data() + queueHead, count - zeros,
                             destChannels[c] + startOffsetInDestBuffer + done + zeros);

        silence -= zeros;
        queueHead += (size_t) (count - zeros);
        queueStart += count;
        done += count;

        if (queueHead >= queues[0].size())
        {
            for (auto& q : queues)
                q.clear();
            queueHead = 0;
        }
    }

    return true;
}

bool FlacFileReader::decodeNext()
{
    // The stream ends at its end, at any error state of the decoder, and when
    // the decoder neither reads on nor gives samples (which it should not do).
    auto* d = asDecoder (decoder);
    const auto before = std::make_pair (input->getPosition(), queuedEnd());
    const bool ok = FLAC__stream_decoder_process_single (d);
    const bool running = FLAC__stream_decoder_get_state (d) < FLAC__STREAM_DECODER_END_OF_STREAM;

    idleDecodes = std::make_pair (input->getPosition(), queuedEnd()) == before ? idleDecodes + 1 : 0;
    if (! ok || ! running || idleDecodes > 1000)
    {
        endStream();
        return false;
    }
    return true;
}

void FlacFileReader::seekTo (juce::int64 position)
{
    for (auto& q : queues)
        q.clear();
    queueHead = 0;
    silence = 0;
    queueStart = position;

    if (position >= lengthInSamples)
    {
        ended = true;
        return;
    }

    auto* d = asDecoder (decoder);
    ended = false;
    if (! FLAC__stream_decoder_seek_absolute (d, (FLAC__uint64) position))
    {
        FLAC__stream_decoder_flush (d);
        ended = true;
        for (auto& q : queues)
            q.clear();
        queueHead = 0;
        queueStart = position;
    }
}

bool FlacFileReader::openFallback()
{
    if (fallback != nullptr)
        return true;

    auto* file = dynamic_cast<juce::FileInputStream*> (input);
    if (file == nullptr)
        return false;

    FfmpegAudioFormat ffmpeg (getFormatName(), ".flac");
    fallback.reset (dynamic_cast<FfmpegAudioReader*> (ffmpeg.createReaderFor (new juce::FileInputStream (file->getFile()), true)));
    return fallback != nullptr;
}

void FlacFileReader::takeFallbackDamage()
{
    for (const auto& hole : fallback->getHoles())
        if (hole.start >= fallbackFrom && (holes.empty() || hole.start > holes.back().start))
            addHole (hole.start, hole.length);
    if (const auto stopped = fallback->getStoppedPosition(); stopped >= 0 && (stoppedAt < 0 || stopped < stoppedAt))
        stoppedAt = stopped;
}

void FlacFileReader::finishReading()
{
    if (fallback != nullptr)
    {
        fallback->finishReading();
        takeFallbackDamage();
        return;
    }

    while (! ended)
    {
        queueStart = queuedEnd();
        silence = 0;
        for (auto& q : queues)
            q.clear();
        queueHead = 0;
        if (! decodeNext())
            break;
    }

    // Finishing compares the MD5 signature with the audio decoded from the
    // start (libFLAC stops checking after a seek, and skips a zero signature).
    if (auto* d = asDecoder (decoder); d != nullptr && FLAC__stream_decoder_get_state (d) != FLAC__STREAM_DECODER_UNINITIALIZED)
        checksumFailed = ! FLAC__stream_decoder_finish (d);
}

void FlacFileReader::endStream()
{
    ended = true;
    const auto end = queuedEnd();
    if (end < lengthInSamples && (stoppedAt < 0 || end < stoppedAt))
        stoppedAt = end;
}

void FlacFileReader::markLongerThanAnnounced()
{
    // Audio goes on past the length the header announced: what follows is
    // not read, and the file counts as damaged at its announced end.
    if (stoppedAt < 0 || lengthInSamples < stoppedAt)
        stoppedAt = lengthInSamples;
}

void FlacFileReader::addHole (juce::int64 start, juce::int64 length)
{
    if (! holes.empty() && holes.back().start + holes.back().length == start)
        holes.back().length += length;
    else
        holes.push_back ({ start, length });
}

void FlacFileReader::takeFrame (juce::int64 frameStart, int blockSize, int frameChannels, const int* const* samples, juce::uint64 bytePosition)
{
    const auto expected = queuedEnd();
    const auto bytesSinceLastFrame = (juce::int64) (bytePosition - std::min (bytePosition, lastFrameEndByte));
    int from = 0;

    if (frameStart > expected)
    {
        // Frames were lost before this one: their place reads as silence.
        // Only samples already handed out may precede a gap. A number beyond
        // what the skipped bytes could hold, or past the announced length,
        // is a lie: the frame is damage, and left out.
        const auto gap = frameStart - expected;
        const bool plausible = frameStart < lengthInSamples && gap <= (bytesSinceLastFrame + 16) * maxSamplesPerByte
                            && queueHead >= (queues.empty() ? 0 : queues[0].size());
        if (! plausible)
        {
            // A frame that follows on from the announced end: the header's
            // length is short of the audio.
            if (frameStart >= lengthInSamples && expected >= lengthInSamples)
                markLongerThanAnnounced();
            else
                addHole (expected, 0);
            return;
        }

        addHole (expected, gap);
        silence += gap;
    }
    else if (frameStart < expected)
    {
        // A frame repeated or out of order: only its new part counts, and
        // the file is damaged there.
        addHole (expected, 0);
        if (expected - frameStart >= blockSize)
            return;
        from = (int) (expected - frameStart);
    }

    // libFLAC gives a frame of silence for a frame missing before it, and
    // silences the intact frame after the gap as well (the second comes
    // without reading a byte): the decode goes on through FFmpeg from the
    // second on, and the first is a hole.
    bool silentFrame = true;
    for (int c = 0; c < frameChannels && silentFrame; ++c)
        for (int i = 0; i < blockSize && silentFrame; ++i)
            silentFrame = samples[c][i] == 0;

    // (Only after a frame that went missing: after a frame that failed its
    // checksum the error callback has reported it, and the silence is a hole.)
    const bool filled = silentFrame && bytePosition == lastFrameEndByte && previousFrameSilent && frameStart > 0;
    previousFrameSilent = silentFrame && ! frameDamaged;
    if (filled && fallbackFrom < 0)
    {
        addHole (previousFrameStart, frameStart - previousFrameStart);
        fallbackFrom = frameStart;
        ended = true;
        return;
    }
    previousFrameStart = frameStart;

    lastFrameEndByte = bytePosition;
    if (frameStart + blockSize > lengthInSamples)
        markLongerThanAnnounced();

    const int count = (int) std::min<juce::int64> (blockSize - from, std::max<juce::int64> (0, lengthInSamples - (frameStart + from)));
    if (count <= 0)
        return;

    // After an error, a frame of silence stands in for the damaged one.
    if (frameDamaged)
    {
        bool silent = true;
        for (int c = 0; c < frameChannels && silent; ++c)
            for (int i = from; i < from + count && silent; ++i)
                silent = samples[c][i] == 0;
        if (silent)
            addHole (frameStart + from, count);
    }

    for (int c = 0; c < (int) numChannels; ++c)
    {
        auto& q = queues[(size_t) c];
        const auto* src = samples[std::min (c, frameChannels - 1)] + from;
        const auto old = q.size();
        q.resize (old + (size_t) count);
        auto* dst = q.data() + old;
        for (int i = 0; i < count; ++i)
            dst[i] = (int) ((juce::uint32) src[i] << shift);
    }
}
