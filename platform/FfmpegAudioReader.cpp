#include "platform/FfmpegAudioReader.h"

#include "platform/FlacFrameHeaders.h"
#include "platform/Mp4EditCheck.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// A stream that ends this much short of the announced length is damaged.
constexpr double shortfallSeconds = 0.2;

juce::String containerName (const AVFormatContext* format)
{
    return format->iformat != nullptr ? format->iformat->name : "";
}

// MPEG-4 durations come from the sample tables and edit lists and Ogg's from
// the last page's position. (FLAC comes here only without a length in its
// header, and FFmpeg's duration is then a guess from the last frame.) Elsewhere the
// container's duration may be an estimate from the bitrate or include the
// encoder's padding.
bool hasExactDuration (const AVFormatContext* format)
{
    const auto name = containerName (format);
    return name.contains ("mov") || name.contains ("mp4") || name == "ogg";
}

// FLAC frames and Ogg pages carry their own position in the stream.
bool framesCarryTheirPosition (const AVFormatContext* format)
{
    const auto name = containerName (format);
    return name == "flac" || name == "ogg";
}

// An Ogg stream ends with a complete page flagged as its last; a file cut
// short ends without one. (Ogg headers announce no length, so this is how a
// cut file shows.) Pages are at most 65,307 bytes long.
bool oggEndsWithItsLastPage (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    const auto size = in.getTotalLength();
    const auto from = std::max<juce::int64> (0, size - 2 * 65536);
    juce::MemoryBlock tail;
    if (! in.setPosition (from) || in.readIntoMemoryBlock (tail, (ssize_t) (size - from)) != (size_t) (size - from))
        return false;

    const auto* b = static_cast<const juce::uint8*> (tail.getData());
    const auto length = (juce::int64) tail.getSize();

    // "OggS" may also occur inside a page's data: every candidate is tried.
    for (juce::int64 i = length - 27; i >= 0; --i)
    {
        if (b[i] != 'O' || b[i + 1] != 'g' || b[i + 2] != 'g' || b[i + 3] != 'S')
            continue;

        const int segments = b[i + 26];
        if (i + 27 + segments > length)
            continue;

        juce::int64 body = 0;
        for (int k = 0; k < segments; ++k)
            body += b[i + 27 + k];

        if (i + 27 + segments + body == length && (b[i + 5] & 0x04) != 0)
            return true;
    }
    return false;
}

// The length of the MPEG audio layer III frame whose header starts at `h`,
// or 0 when the bytes are no such header.
int mpegFrameBytes (const uint8_t* h)
{
    static const int rates1[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int rates2[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
    static const int sampleRates[] = { 44100, 48000, 32000, 0 };

    const auto header = AV_RB32 (h);
    const int version = (int) ((header >> 19) & 3); // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    if ((header & 0xffe00000u) != 0xffe00000u || ((header >> 17) & 3) != 1 || version == 1)
        return 0;

    const int bitrate = (version == 3 ? rates1 : rates2)[(header >> 12) & 15] * 1000;
    const int rate = sampleRates[(header >> 10) & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (bitrate == 0 || rate == 0)
        return 0;

    return (version == 3 ? 144 : 72) * bitrate / rate + (int) ((header >> 9) & 1);
}

// CRC-16 with the polynomial 0x8005, bits reflected (the LAME tag's checksum).
int lameCrc (const uint8_t* data, int size)
{
    unsigned int crc = 0;
    for (int i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    return (int) crc;
}

// What the first frame of an MP3 (after any ID3v2 tag) says about the file:
// the frame count of its Xing, Info or VBRI header (-1 without one), and
// whether the encoder's tag in it fails its checksum (then the encoder's
// delay and padding are unknown, and the audio is not where it belongs).
struct MpegHeaderFrame
{
    juce::int64 frames = -1;
    bool tagDamaged = false;
};

MpegHeaderFrame readMpegHeaderFrame (const juce::File& file)
{
    MpegHeaderFrame result;
    juce::FileInputStream in (file);
    juce::MemoryBlock head;
    if (! in.openedOk() || in.readIntoMemoryBlock (head, 10) != 10)
        return result;

    const auto* b = static_cast<const uint8_t*> (head.getData());
    juce::int64 start = 0;
    if (b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        start = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));

    juce::MemoryBlock frame;
    if (! in.setPosition (start) || in.readIntoMemoryBlock (frame, 4096) < 200)
        return result;

    const auto* f = static_cast<const uint8_t*> (frame.getData());
    const auto size = (int) frame.getSize();
    int at = 0;
    while (at + 4 <= size && mpegFrameBytes (f + at) == 0)
        ++at;
    if (at + 240 > size)
        return result;

    // The header stands right after the side information, whose size the
    // version and channel mode give.
    const auto frameHeader = AV_RB32 (f + at);
    const bool mono = ((frameHeader >> 6) & 3) == 3, mpeg1 = ((frameHeader >> 19) & 3) == 3;
    const int expectedAt = at + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));

    for (int i = at + 4; i < at + 60; ++i)
    {
        const auto tag = AV_RB32 (f + i);
        if (tag != MKBETAG ('X', 'i', 'n', 'g') && tag != MKBETAG ('I', 'n', 'f', 'o'))
            continue;

        if (i != expectedAt)
        {
            result.tagDamaged = true;
            return result;
        }

        const auto flags = AV_RB32 (f + i + 4);
        if ((flags & 1) != 0)
            result.frames = AV_RB32 (f + i + 8);

        // The encoder's tag follows the fields the flags announce; its last
        // two bytes are a checksum of the frame up to them.
        int tagAt = i + 8;
        for (int bit = 0; bit < 4; ++bit)
            if ((flags & (1u << bit)) != 0)
                tagAt += bit == 2 ? 100 : 4;
        if (tagAt + 36 > size)
            return result;

        // A tag where it belongs (its name perhaps damaged) must pass its
        // checksum; an encoder's name elsewhere in the frame means the frame
        // itself lost or gained bytes.
        auto resembles = [&] (int from, const char* name)
        {
            int same = 0;
            for (int k = 0; k < 4; ++k)
                same += f[from + k] == (uint8_t) name[k] ? 1 : 0;
            return same;
        };
        if (resembles (tagAt, "LAME") >= 2 || resembles (tagAt, "Lavc") >= 3 || resembles (tagAt, "Lavf") >= 3)
        {
            result.tagDamaged = lameCrc (f + at, tagAt + 34 - at) != AV_RB16 (f + tagAt + 34);
            return result;
        }

        for (int k = i + 8; k + 4 <= std::min (size, at + 400) && ! result.tagDamaged; ++k)
            result.tagDamaged = resembles (k, "LAME") == 4 || resembles (k, "Lavc") == 4 || resembles (k, "Lavf") == 4;

        // Without an encoder's tag the rest of the header is zeros.
        for (int k = tagAt; k < tagAt + 36 && ! result.tagDamaged; ++k)
            result.tagDamaged = f[k] != 0;
        return result;
    }

    if (AV_RB32 (f + at + 36) == MKBETAG ('V', 'B', 'R', 'I'))
    {
        result.frames = AV_RB32 (f + at + 36 + 14);
        return result;
    }

    // No header, but an encoder's tag near where one would end it: the
    // header lost bytes.
    for (int k = expectedAt + 80; k < expectedAt + 160 && k + 4 <= size && ! result.tagDamaged; ++k)
        result.tagDamaged = AV_RB32 (f + k) == MKBETAG ('L', 'A', 'M', 'E') || AV_RB32 (f + k) == MKBETAG ('L', 'a', 'v', 'c');
    return result;
}

// The end of an Ogg file's first page that completes an audio packet (the
// first page after the headers, whose granule position is neither 0 nor
// -1), or -1 when none is found in its first megabyte.
juce::int64 oggFirstAudioPageEnd (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MemoryBlock head;
    if (! in.openedOk())
        return -1;
    in.readIntoMemoryBlock (head, 1 << 20);

    const auto* b = static_cast<const uint8_t*> (head.getData());
    const auto size = (juce::int64) head.getSize();
    for (juce::int64 i = 0; i + 27 <= size;)
    {
        if (AV_RB32 (b + i) != MKBETAG ('O', 'g', 'g', 'S'))
            return -1;
        const int segments = b[i + 26];
        juce::int64 length = 27 + segments;
        if (i + length > size)
            return -1;
        for (int k = 0; k < segments; ++k)
            length += b[i + 27 + k];

        const auto granule = (juce::int64) AV_RL64 (b + i + 6);
        if (granule != 0 && granule != -1)
            return i + length;
        i += length;
    }
    return -1;
}

// Opens a file with FFmpeg, allowing no protocol but local files and no
// container but those the program reads through FFmpeg.
int openInput (AVFormatContext** format, const juce::File& source)
{
    AVDictionary* options = nullptr;
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    av_dict_set (&options, "format_whitelist", FfmpegAudioReader::allowedContainers, 0);
    const int result = avformat_open_input (format, source.getFullPathName().toRawUTF8(), nullptr, &options);
    av_dict_free (&options);
    return result;
}
} // namespace

//==============================================================================
struct FfmpegAudioReader::Decoder
{
    ~Decoder()
    {
        swr_free (&resampler);
        av_frame_free (&frame);
        av_packet_free (&packet);
        avcodec_free_context (&codec);
        avformat_close_input (&format);
    }

    bool open (const juce::File& source)
    {
        if (openInput (&format, source) < 0)
            return false;

        if (avformat_find_stream_info (format, nullptr) < 0)
            return false;

        streamIndex = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (streamIndex < 0)
            return false;

        stream = format->streams[streamIndex];
        for (unsigned int i = 0; i < format->nb_streams; ++i)
            if ((int) i != streamIndex)
                format->streams[i]->discard = AVDISCARD_ALL;

        const AVCodec* codecType = avcodec_find_decoder (stream->codecpar->codec_id);
        if (codecType == nullptr)
            return false;

        codec = avcodec_alloc_context3 (codecType);
        if (codec == nullptr || avcodec_parameters_to_context (codec, stream->codecpar) < 0)
            return false;

        codec->pkt_timebase = stream->time_base;

        // A FLAC frame whose checksum fails is damaged, not audio.
        if (codecType->id == AV_CODEC_ID_FLAC)
            codec->err_recognition |= AV_EF_CRCCHECK | AV_EF_EXPLODE;
        if (avcodec_open2 (codec, codecType, nullptr) < 0)
            return false;

        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet != nullptr && frame != nullptr;
    }

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resampler = nullptr;
    int resamplerFormat = -1;
    int resamplerChannels = -1;
    int resamplerRate = -1;
    int streamIndex = -1;
    bool drained = false;
};

//==============================================================================
void FfmpegAudioReader::quietenLibraryLog()
{
    static const bool done = []
    {
        av_log_set_level (AV_LOG_QUIET);
        return true;
    }();
    juce::ignoreUnused (done);
}

std::unique_ptr<FfmpegAudioReader> FfmpegAudioReader::open (juce::FileInputStream* stream, const juce::String& formatName)
{
    quietenLibraryLog();

    if (stream == nullptr)
        return {};

    const auto source = stream->getFile();
    auto decoder = std::make_unique<Decoder>();
    if (! decoder->open (source))
        return {};

    std::unique_ptr<FfmpegAudioReader> reader (new FfmpegAudioReader (stream, formatName, std::move (decoder), source));

    // Lossless streams know their real sample size; lossy ones report 16 bits.
    const auto* codecpar = reader->decoder->stream->codecpar;
    if (const auto* descriptor = avcodec_descriptor_get (codecpar->codec_id);
        descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_LOSSLESS) != 0 && codecpar->bits_per_raw_sample > 0)
    {
        // ... and integer ones hand out integer samples, as a file of theirs holds.
        reader->bitsPerSample = (unsigned int) codecpar->bits_per_raw_sample;
        const auto sampleFormat = av_get_packed_sample_fmt ((AVSampleFormat) codecpar->format);
        reader->usesFloatingPointData = sampleFormat == AV_SAMPLE_FMT_FLT || sampleFormat == AV_SAMPLE_FMT_DBL;
    }

    reader->placeByTimestamp = framesCarryTheirPosition (reader->decoder->format);

    if (! reader->decodeFirstFrame())
    {
        reader->input = nullptr; // the caller keeps the stream on failure
        return {};
    }

    reader->computeLength();
    if (containerName (reader->decoder->format) == "ogg")
        reader->endsEarly = ! oggEndsWithItsLastPage (source);
    if (reader->lengthInSamples <= 0)
    {
        reader->input = nullptr;
        return {};
    }

    return reader;
}

FfmpegAudioReader::FfmpegAudioReader (juce::FileInputStream* stream, const juce::String& nameOfFormat,
                                      std::unique_ptr<Decoder> decoderToUse, const juce::File& source)
    : juce::AudioFormatReader (stream, nameOfFormat),
      decoder (std::move (decoderToUse)),
      file (source)
{
    bitsPerSample = 16;
    usesFloatingPointData = true;
}

FfmpegAudioReader::~FfmpegAudioReader() = default;

bool FfmpegAudioReader::decodeFirstFrame()
{
    // The decoder's output, not the container, decides the rate and channels
    // (a stream with spectral band replication decodes at twice the rate its
    // header gives): the first frame sets them (see takeFrame) and stays
    // queued as the start of the audio.
    return decodeNextFrame() && ! queues.empty() && queued() > 0;
}

void FfmpegAudioReader::computeLength()
{
    // Where the container's duration cannot be trusted or is missing, the
    // packets are counted (without decoding), less the padding they carry.
    const auto* timed = decoder->stream;
    const bool exact = hasExactDuration (decoder->format) && timed->duration != AV_NOPTS_VALUE && timed->duration > 0;
    Scan scan;
    juce::int64 length = exact ? -1 : scanLength (scan);
    exactLength = exact;

    if (length <= 0)
    {
        const auto* stream = decoder->stream;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            length = av_rescale_rnd (stream->duration, (juce::int64) sampleRate * stream->time_base.num,
                                     stream->time_base.den, AV_ROUND_UP);
        else if (decoder->format->duration != AV_NOPTS_VALUE && decoder->format->duration > 0)
            length = av_rescale_rnd (decoder->format->duration, (juce::int64) sampleRate, AV_TIME_BASE, AV_ROUND_UP);
    }

    lengthInSamples = std::max<juce::int64> (0, length);
    if (exact && lengthInSamples > 0)
        lengthInSamples += lostAtStart;
    announcedLength = lengthInSamples;

    // An MP3's Xing or VBRI header counts its frames: a file cut short
    // announces more than it holds.
    const auto* format = decoder->format;
    const auto* stream = decoder->stream;
    if (containerName (format) == "mp3" && format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM
        && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    {
        announcedLength = std::max<juce::int64> (announcedLength, av_rescale_rnd (stream->duration, (juce::int64) sampleRate * stream->time_base.num,
                                                                     stream->time_base.den, AV_ROUND_DOWN));

    }

    // An MP3's Xing, Info or VBRI header against the frames that are there: a
    // frame lost or repeated anywhere shows as a count that differs.
    if (containerName (format) == "mp3" && length > 0)
        if (const auto header = readMpegHeaderFrame (file); (header.frames >= 0 && header.frames != scan.packets) || header.tagDamaged)
            endsEarly = true;

    // An MPEG frame cut by the end of the file.
    if (scan.lastFrameCut)
        endsEarly = true;

    // FLAC frames the parser would not take (a frame number that goes back)
    // leave bytes after the last packet; a tag at the end may take 128.
    if (containerName (format) == "flac" && scan.lastByte > 0 && file.getSize() - scan.lastByte > 128)
        endsEarly = true;
    framesLeftOut = scan.framesLeftOut;

    // An MPEG-4 edit list the demuxer could not use leaves the encoder's
    // priming in front of the audio.
    if (exact && hasExactDuration (format) && containerName (format) != "ogg"
        && Mp4EditCheck::editsDisagree (file, stream->id, (double) stream->duration * av_q2d (stream->time_base), sampleRate))
        editsDisagree = true;
}

juce::int64 FfmpegAudioReader::scanLength (Scan& found) const
{
    Decoder scan;
    if (openInput (&scan.format, file) < 0
        || avformat_find_stream_info (scan.format, nullptr) < 0
        || decoder->streamIndex >= (int) scan.format->nb_streams)
        return -1;

    scan.packet = av_packet_alloc();
    if (scan.packet == nullptr)
        return -1;

    for (unsigned int i = 0; i < scan.format->nb_streams; ++i)
        if ((int) i != decoder->streamIndex)
            scan.format->streams[i]->discard = AVDISCARD_ALL;

    const AVRational timeBase = scan.format->streams[decoder->streamIndex]->time_base;
    const AVRational sampleBase { 1, (int) sampleRate };
    juce::int64 totalTicks = 0, trimmed = 0;
    juce::int64 firstPts = std::numeric_limits<juce::int64>::max(), lastEnd = std::numeric_limits<juce::int64>::min();
    int emptyReads = 0;
    const bool flac = containerName (scan.format) == "flac";

    for (;;)
    {
        const int read = av_read_frame (scan.format, scan.packet);
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return -1;

        if (scan.packet->stream_index == decoder->streamIndex)
        {
            emptyReads = 0;
            if (scan.packet->duration <= 0)
            {
                av_packet_unref (scan.packet);
                return -1;
            }

            totalTicks += scan.packet->duration;
            if (scan.packet->pts != AV_NOPTS_VALUE)
            {
                firstPts = std::min<juce::int64> (firstPts, scan.packet->pts);
                lastEnd = std::max<juce::int64> (lastEnd, scan.packet->pts + scan.packet->duration);
            }
            ++found.packets;
            if (scan.packet->pos >= 0)
                found.lastByte = std::max<juce::int64> (found.lastByte, scan.packet->pos + scan.packet->size);
            found.lastFrameCut = scan.packet->size >= 4 && mpegFrameBytes (scan.packet->data) > scan.packet->size;

            // A FLAC frame glued to the one before is not decoded: its audio
            // belonged where that packet's ends.
            if (flac && scan.packet->pts != AV_NOPTS_VALUE && FlacFrameHeaders::holdsTwoFrames (scan.packet->data, scan.packet->size))
                found.framesLeftOut.push_back (av_rescale_q (scan.packet->pts + scan.packet->duration - firstPts, timeBase, sampleBase));

            size_t size = 0;
            if (const auto* skipData = av_packet_get_side_data (scan.packet, AV_PKT_DATA_SKIP_SAMPLES, &size); skipData != nullptr && size >= 8)
                trimmed += (juce::int64) AV_RL32 (skipData) + (juce::int64) AV_RL32 (skipData + 4);
        }
        else if (++emptyReads > maxEmptyReads)
        {
            av_packet_unref (scan.packet);
            return -1;
        }

        av_packet_unref (scan.packet);
    }

    // Where frames carry their position, frames lost to damage leave their
    // place empty: the audio ends where the last frame does (unless that
    // lies beyond twice what the frames hold).
    if (framesCarryTheirPosition (scan.format) && lastEnd > firstPts && lastEnd - firstPts > totalTicks
        && lastEnd - firstPts <= 2 * totalTicks)
        totalTicks = lastEnd - firstPts;

    return av_rescale_q_rnd (totalTicks, timeBase, sampleBase, AV_ROUND_NEAR_INF) - trimmed;
}

//==============================================================================
bool FfmpegAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                     juce::int64 startSampleInFile, int numSamples)
{
    if (numSamples <= 0)
        return true;

    if (startSampleInFile != queueStart)
        seekTo (startSampleInFile);

    decodeUntil (startSampleInFile + numSamples);

    const auto remaining = std::max<juce::int64> (0, lengthInSamples - startSampleInFile);
    const int available = (int) std::min<juce::int64> ({ (juce::int64) queued(), (juce::int64) numSamples, remaining });

    for (int i = 0; i < numDestChannels; ++i)
    {
        if (destChannels[i] == nullptr)
            continue;

        auto* dest = reinterpret_cast<float*> (destChannels[i]) + startOffsetInDestBuffer;
        const auto& queue = queues[(size_t) std::min (i, (int) numChannels - 1)];
        std::copy_n (queue.data() + queueHead, available, dest);
        std::fill (dest + available, dest + numSamples, 0.0f);

        // Integer samples (16 or 24 bits) scaled to floats scale back exactly.
        if (! usesFloatingPointData)
        {
            auto* ints = destChannels[i] + startOffsetInDestBuffer;
            for (int s = 0; s < numSamples; ++s)
                ints[s] = (int) juce::jlimit (-2147483648.0f, 2147483520.0f, dest[s] * 2147483648.0f);
        }
    }

    popFront (std::min (queued(), numSamples));
    queueStart = startSampleInFile + numSamples;
    return true;
}

void FfmpegAudioReader::seekTo (juce::int64 position)
{
    // Decoders carry state from frame to frame (overlapping transforms, the
    // bit reservoir, the noise generator of AAC's noise substitution), so
    // only a decode from the start gives the very samples of a sequential
    // read. Forward, the decode goes on from where it stands and drops what
    // lies before the wanted sample; backward, it starts again.
    if (position >= queueStart)
    {
        const auto inQueue = std::min<juce::int64> (position - queueStart, queued());
        popFront ((int) inQueue);
        skip += position - queueStart - inQueue;
        queueStart = position;
        return;
    }

    ++repositionCount;
    if (restartFromBeginning())
    {
        skip = position;
        queueStart = position;
    }
}

bool FfmpegAudioReader::restartFromBeginning()
{
    clearQueues();
    skip = 0;
    queueStart = 0;

    auto fresh = std::make_unique<Decoder>();
    if (! fresh->open (file))
    {
        endOfStream = true;
        return false;
    }

    decoder = std::move (fresh);
    endOfStream = false;
    lostPackets = false;
    holes.clear();
    placedSamples = placedBytes = 0;
    return true;
}

void FfmpegAudioReader::decodeUntil (juce::int64 target)
{
    while (! endOfStream && queueStart + queued() < target)
    {
        if (! decodeNextFrame())
            break;
    }
}

bool FfmpegAudioReader::decodeNextFrame()
{
    auto& d = *decoder;
    int emptyReads = 0;

    for (;;)
    {
        const int result = avcodec_receive_frame (d.codec, d.frame);

        if (result == 0)
        {
            const bool hasAudio = d.frame->nb_samples > 0;
            if (hasAudio)
                takeFrame();
            av_frame_unref (d.frame);
            if (hasAudio)
                return true;
        }
        else if (result == AVERROR_EOF)
        {
            endStream (false);
            return false;
        }
        else if (result != AVERROR (EAGAIN) || d.drained)
        {
            if (! placeByTimestamp || d.drained)
            {
                endStream (true);
                return false;
            }
            lostPackets = true;
        }
        else
        {
            const int read = av_read_frame (d.format, d.packet);

            if (read == AVERROR_EOF)
            {
                avcodec_send_packet (d.codec, nullptr);
                d.drained = true;
            }
            else if (read < 0 && ! placeByTimestamp)
            {
                endStream (true);
                return false;
            }
            else if (read < 0)
            {
                lostPackets = true;
            }
            else if (d.packet->stream_index == d.streamIndex)
            {
                const bool corrupt = (d.packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
                const int sent = corrupt ? -1 : avcodec_send_packet (d.codec, d.packet);
                av_packet_unref (d.packet);

                if (sent < 0 && ! placeByTimestamp)
                {
                    endStream (true);
                    return false;
                }
                if (sent < 0)
                    lostPackets = true;
            }
            else
            {
                av_packet_unref (d.packet);
            }
        }

        if (++emptyReads > maxEmptyReads)
        {
            endStream (true);
            return false;
        }
    }
}

void FfmpegAudioReader::endStream (bool damaged)
{
    endOfStream = true;

    const juce::int64 end = decodePosition();
    // Ogg's length is its last page's position, which a clean stream meets
    // to the sample; other containers' durations may be estimates.
    const bool ogg = containerName (decoder->format) == "ogg";
    const auto tolerance = ogg ? (juce::int64) 2 : (juce::int64) (shortfallSeconds * sampleRate);
    const bool endedShort = end < announcedLength - tolerance;

    if ((damaged || endedShort || endsEarly) && (damagedAt < 0 || end < damagedAt))
        damagedAt = end;

    // Frames the demuxer glued to others and the decoder left out, where no
    // hole shows them already.
    for (const auto position : framesLeftOut)
    {
        auto after = std::find_if (holes.begin(), holes.end(), [&] (const Hole& h) { return h.start + h.length >= position; });
        if (after == holes.end() || after->start > position)
            holes.insert (after, { position, 0 });
    }

    // More audio than the exact length announced: the header lies, and what
    // follows the announced end is not read.
    if (exactLength && end > lengthInSamples + tolerance && (damagedAt < 0 || lengthInSamples < damagedAt))
        damagedAt = lengthInSamples;
}

void FfmpegAudioReader::takeFrame()
{
    auto& d = *decoder;
    auto* frame = d.frame;
    const int frames = frame->nb_samples;
    const int frameChannels = frame->ch_layout.nb_channels;

    if (frames <= 0 || frameChannels <= 0)
        return;

    if (queues.empty())
    {
        sampleRate = frame->sample_rate > 0 ? frame->sample_rate : d.stream->codecpar->sample_rate;
        numChannels = (unsigned int) frameChannels;
        queues.assign (numChannels, {});
    }

    const auto format = (AVSampleFormat) frame->format;

    // Where the frame belongs: frames a damaged stretch overlaps lose their
    // first samples, and the gap before a frame after a lost one reads as silence.
    const int from = placeByTimestamp ? placeFrame (frame->best_effort_timestamp, frames, frame->pkt_size, frame->pkt_pos) : 0;
    if (from >= frames)
        return;

    if (format == AV_SAMPLE_FMT_FLTP && from == 0)
    {
        appendPlanar (reinterpret_cast<const float* const*> (frame->extended_data), frames, frameChannels);
        return;
    }

    convertBuffers.resize ((size_t) frameChannels);
    for (auto& b : convertBuffers)
        b.resize ((size_t) frames);

    std::vector<float*> planes;
    for (auto& b : convertBuffers)
        planes.push_back (b.data());

    int available = frames;

    if (format == AV_SAMPLE_FMT_FLTP)
    {
        for (int c = 0; c < frameChannels; ++c)
            std::copy_n (reinterpret_cast<const float*> (frame->extended_data[c]), frames, planes[(size_t) c]);
    }
    else if (format == AV_SAMPLE_FMT_FLT)
    {
        const auto* interleaved = reinterpret_cast<const float*> (frame->extended_data[0]);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < frameChannels; ++c)
                planes[(size_t) c][i] = interleaved[i * frameChannels + c];
    }
    else
    {
        // A stream may change its layout part-way; a converter set up for
        // more channels than this frame has would read and write past its planes.
        if (d.resampler == nullptr || d.resamplerFormat != frame->format || d.resamplerChannels != frameChannels
            || d.resamplerRate != frame->sample_rate)
        {
            swr_free (&d.resampler);
            if (swr_alloc_set_opts2 (&d.resampler, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate,
                                     &frame->ch_layout, format, frame->sample_rate, 0, nullptr) < 0
                || swr_init (d.resampler) < 0)
            {
                swr_free (&d.resampler);
                return;
            }
            d.resamplerFormat = frame->format;
            d.resamplerChannels = frameChannels;
            d.resamplerRate = frame->sample_rate;
        }

        const int converted = swr_convert (d.resampler, reinterpret_cast<uint8_t**> (planes.data()), frames,
                                           const_cast<const uint8_t**> (frame->extended_data), frames);
        if (converted <= 0)
            return;

        // Only what the converter gave back is audio; the rest of the
        // buffers holds an earlier frame.
        available = converted;
    }

    if (from > 0)
        for (auto*& plane : planes)
            plane += std::min (from, available);

    appendPlanar (planes.data(), std::max (0, available - from), frameChannels);
}

int FfmpegAudioReader::placeFrame (juce::int64 timestamp, int frames, int packetBytes, juce::int64 packetPosition)
{
    if (timestamp == AV_NOPTS_VALUE)
        return 0;

    if (! hasFirstTimestamp && holes.empty() && decodePosition() == 0)
    {
        // The stream's own start, when the container knows it: a first page
        // or frame lost to damage must not move the audio after it.
        const auto start = decoder->stream->start_time;
        firstTimestamp = start != AV_NOPTS_VALUE && start <= timestamp ? start : timestamp;
        hasFirstTimestamp = true;

        // An Ogg stream whose first audio page was lost: its audio starts at
        // position 0, not at the first page that decoded.
        if (containerName (decoder->format) == "ogg" && firstTimestamp > 0 && packetPosition >= 0)
            if (const auto firstPageEnd = oggFirstAudioPageEnd (file); firstPageEnd < 0 || packetPosition >= firstPageEnd)
            {
                // The container measures its length from the later start.
                lostAtStart = av_rescale_q (firstTimestamp, decoder->stream->time_base, AVRational { 1, (int) sampleRate });
                firstTimestamp = 0;
            }
    }
    if (! hasFirstTimestamp)
        return 0;

    const auto* stream = decoder->stream;
    const auto position = av_rescale_q (timestamp - firstTimestamp, stream->time_base, AVRational { 1, (int) sampleRate });
    const auto expected = decodePosition();
    const bool lost = std::exchange (lostPackets, false);

    placedSamples += frames;
    placedBytes += std::max (0, packetBytes);

    // Only a gap of more than a couple of samples is damage; rounding of the
    // time stamps is not.
    if (position > expected + 2)
    {
        // A position beyond all the file could hold (at twice the densest
        // rate seen so far) is a lie: the frame follows on where it is.
        const auto perByte = std::max (1.0, (double) placedSamples / (double) std::max<juce::int64> (1, placedBytes));
        const auto possible = (juce::int64) ((double) file.getSize() * perByte * 2.0) + 2 * (juce::int64) frames;
        if (position > possible || (exactLength && position >= lengthInSamples + frames))
        {
            addHole (expected, 0);
            return 0;
        }

        auto gap = position - expected;
        addHole (expected, gap);
        while (gap > 0)
        {
            const int n = (int) std::min<juce::int64> (gap, 65536);
            silence.assign ((size_t) n, 0.0f);
            std::vector<const float*> planes (queues.size(), silence.data());
            appendPlanar (planes.data(), n, (int) queues.size());
            gap -= n;
        }
        return 0;
    }

    // A frame that starts before the audio already kept (repeated, out of
    // order, or overlapping after a loss) gives only its new part, so that
    // nothing moves; outside a loss that is damage of its own.
    if (position < expected - 2 || (lost && position < expected))
    {
        if (! lost)
            addHole (expected, 0);
        return (int) std::min<juce::int64> (frames, expected - position);
    }

    return 0;
}

void FfmpegAudioReader::addHole (juce::int64 start, juce::int64 length)
{
    if (! holes.empty() && holes.back().start + holes.back().length == start)
        holes.back().length += length;
    else
        holes.push_back ({ start, length });
}

void FfmpegAudioReader::finishReading()
{
    while (! endOfStream)
    {
        queueStart += queued();
        clearQueues();
        if (! decodeNextFrame())
            break;
    }
}

void FfmpegAudioReader::appendPlanar (const float* const* data, int frames, int frameChannels)
{
    // Frames still to be skipped on the way to a wanted position are dropped here.
    int from = 0;
    if (skip > 0)
    {
        const auto dropped = (int) std::min<juce::int64> (skip, frames - from);
        from += dropped;
        skip -= dropped;
    }

    if (from >= frames)
        return;

    // Compact the queues once most of their storage has been handed out.
    if (queueHead > 0 && queueHead * 2 >= queues[0].size())
    {
        for (auto& q : queues)
            q.erase (q.begin(), q.begin() + (std::ptrdiff_t) queueHead);
        queueHead = 0;
    }

    for (size_t c = 0; c < queues.size(); ++c)
    {
        // A frame with fewer channels than the stream began with repeats its last one.
        const auto* src = data[std::min ((int) c, frameChannels - 1)];
        queues[c].insert (queues[c].end(), src + from, src + frames);
    }
}

void FfmpegAudioReader::popFront (int count)
{
    if (count <= 0 || queues.empty())
        return;

    queueHead += (size_t) count;
    if (queueHead >= queues[0].size())
        clearQueues();
}

void FfmpegAudioReader::clearQueues()
{
    for (auto& q : queues)
        q.clear();
    queueHead = 0;
}
