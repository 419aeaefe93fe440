#include "platform/FfmpegDecoder.h"

#include "platform/MpegHeaderFrame.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

FfmpegDecoder::~FfmpegDecoder()
{
    swr_free (&resampler);
    av_frame_free (&frame);
    av_packet_free (&packet);
    avcodec_free_context (&codec);
    avformat_close_input (&format);
}

namespace
{
// FFmpeg's probe looks past an ID3v2 tag at the start only when the tag
// ends within its first megabyte (less a few bytes it wants to see after
// it); past a longer one (cover art) it lets the name's ending decide, and
// a misleading ending (an MP3 named ".m4a" or ".aac") chooses a demuxer
// that refuses the file or finds no audio in it. There the content alone
// chooses: the bytes after the tags, as the demuxers read them, probed
// without the name. nullptr elsewhere, and when the probe finds nothing.
const AVInputFormat* demuxerPastLongTag (const juce::File& source)
{
    constexpr int probeLimit = 1 << 20, wantedAfterTag = 16;
    const auto audioStart = MpegHeaderFrame::audioStart (source);
    juce::FileInputStream in (source);
    if (audioStart + wantedAfterTag < probeLimit || ! in.openedOk() || ! in.setPosition (audioStart))
        return nullptr;

    std::vector<uint8_t> buffer ((size_t) probeLimit + AVPROBE_PADDING_SIZE, 0);
    const int got = in.read (buffer.data(), probeLimit);
    if (got <= 0)
        return nullptr;

    AVProbeData probe {};
    probe.filename = "";
    probe.buf = buffer.data();
    probe.buf_size = got;
    int score = AVPROBE_SCORE_RETRY;
    return av_probe_input_format2 (&probe, 1, &score);
}

// Makes an MPEG audio frame decode to silence. Layer III: each granule's
// count of coded bits and of big values go to zero, so no spectrum is
// read; where the main data begins stays, so the bit reservoir the next
// frames reach back into is kept as it is. Layer II: the bit allocation
// and everything after it go to zero.
void silenceMpegFrame (uint8_t* frame, int size)
{
    if (size < 4 || frame[0] != 0xff || (frame[1] & 0xe0) != 0xe0)
        return;

    const int layer = 4 - ((frame[1] >> 1) & 3);
    const bool mpeg1 = ((frame[1] >> 3) & 3) == 3;
    const int channels = ((frame[3] >> 6) & 3) == 3 ? 1 : 2;
    const int from = (frame[1] & 1) == 0 ? 6 : 4; // after the CRC, when the frame carries one

    if (layer == 2)
    {
        if (from < size)
            std::fill (frame + from, frame + size, (uint8_t) 0);
        return;
    }
    if (layer != 3)
        return;

    // The side information: where the main data begins, the private bits
    // and (MPEG-1) the scale factor selection, then each granule's fields
    // per channel, the coded bit count (12 bits) and big values (9) first.
    const int granules = mpeg1 ? 2 : 1, fieldsBits = mpeg1 ? 59 : 63;
    int bit = from * 8 + (mpeg1 ? 9 + (channels == 1 ? 5 : 3) + 4 * channels : 8 + channels);
    for (int g = 0; g < granules * channels; ++g, bit += fieldsBits)
        for (int k = bit; k < bit + 21 && k / 8 < size; ++k)
            frame[k / 8] &= (uint8_t) ~(0x80 >> (k % 8));
}
} // namespace

int FfmpegDecoder::openInput (AVFormatContext** formatToOpen, const juce::File& source, bool ignoreEditLists)
{
    AVDictionary* options = nullptr;
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    av_dict_set (&options, "format_whitelist", allowedContainers, 0);
    if (ignoreEditLists)
        av_dict_set (&options, "ignore_editlist", "1", 0);
    const int result = avformat_open_input (formatToOpen, source.getFullPathName().toRawUTF8(), demuxerPastLongTag (source), &options);
    av_dict_free (&options);
    return result;
}

juce::String FfmpegDecoder::containerName (const AVFormatContext* context)
{
    return context != nullptr && context->iformat != nullptr ? context->iformat->name : "";
}

bool FfmpegDecoder::hasExactDuration (const AVFormatContext* context)
{
    const auto name = containerName (context);
    return name.contains ("mov") || name.contains ("mp4") || name == "ogg";
}

bool FfmpegDecoder::framesCarryTheirPosition (const AVFormatContext* context)
{
    const auto name = containerName (context);
    return name == "flac" || name == "ogg";
}

bool FfmpegDecoder::openInputAndStreams (const juce::File& source)
{
    if (openInput (&format, source, editListsIgnored) < 0 || avformat_find_stream_info (format, nullptr) < 0)
        return false;

    if (streamIndex < 0)
        streamIndex = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0 || streamIndex >= (int) format->nb_streams)
        return false;

    stream = format->streams[streamIndex];
    for (unsigned int i = 0; i < format->nb_streams; ++i)
        if ((int) i != streamIndex)
            format->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

bool FfmpegDecoder::openPackets (const juce::File& source, int indexOfStream)
{
    streamIndex = indexOfStream;
    if (! openInputAndStreams (source))
        return false;

    packet = av_packet_alloc();
    return packet != nullptr;
}

bool FfmpegDecoder::open (const juce::File& source)
{
    if (! openInputAndStreams (source))
        return false;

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
    // The samples the demuxer marks for skipping at either end are then
    // only marked on the frames, not cut.
    if (encoderTrimKept)
        codec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    if (avcodec_open2 (codec, codecType, nullptr) < 0)
        return false;

    packet = av_packet_alloc();
    frame = av_frame_alloc();
    return packet != nullptr && frame != nullptr;
}

FfmpegDecoder::Step FfmpegDecoder::step()
{
    const int result = avcodec_receive_frame (codec, frame);

    if (result == 0)
        return Step::frame;
    if (result == AVERROR_EOF)
        return Step::finished;
    if (result != AVERROR (EAGAIN) || drained)
        return drained ? Step::broken : Step::lost;

    // The decoder wants input: the frames the demuxer stepped over first,
    // then the next packet of our stream, or the end.
    if (leadingFramesSent < leadingFrames.size() && ! drained)
    {
        // The decoder copies a packet that owns no buffer; it may read a
        // little past the end, which must be there and zero.
        const auto& bytes = leadingFrames[leadingFramesSent++];
        std::vector<uint8_t> padded (bytes.getSize() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::memcpy (padded.data(), bytes.getData(), bytes.getSize());
        packet->data = padded.data();
        packet->size = (int) bytes.getSize();
        const int sent = avcodec_send_packet (codec, packet);
        av_packet_unref (packet);
        return sent < 0 ? Step::lost : Step::more;
    }

    // Where the input ends early, a packet after that end, or a read that
    // failed past it (a stream the demuxer cannot switch to), is the end.
    const int read = av_read_frame (format, packet);
    const bool pastInputEnd = inputEnd >= 0
                              && (read >= 0 ? packet->pos >= inputEnd : read != AVERROR_EOF && avio_tell (format->pb) > inputEnd);
    if (read == AVERROR_EOF || pastInputEnd)
    {
        if (read >= 0)
            av_packet_unref (packet);
        avcodec_send_packet (codec, nullptr);
        drained = true;
        return Step::more;
    }
    if (read < 0)
        return Step::lost;

    if (packet->stream_index != streamIndex)
    {
        av_packet_unref (packet);
        return Step::more;
    }

    if (! silencedFrames.empty() && packet->pos >= 0
        && std::binary_search (silencedFrames.begin(), silencedFrames.end(), packet->pos) && av_packet_make_writable (packet) >= 0)
        silenceMpegFrame (packet->data, packet->size);

    const bool corrupt = (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
    const int sent = corrupt ? -1 : avcodec_send_packet (codec, packet);
    if (sent >= 0 && packet->pos >= 0)
        endOfPacketTaken = packet->pos + packet->size;
    av_packet_unref (packet);
    return sent < 0 ? Step::lost : Step::more;
}

int FfmpegDecoder::floatPlanes (std::vector<const float*>& planes)
{
    const int frames = frame->nb_samples;
    const int channels = frame->ch_layout.nb_channels;
    const auto sampleFormat = (AVSampleFormat) frame->format;
    planes.resize ((size_t) channels);

    if (sampleFormat == AV_SAMPLE_FMT_FLTP)
    {
        for (int c = 0; c < channels; ++c)
            planes[(size_t) c] = reinterpret_cast<const float*> (frame->extended_data[c]);
        return frames;
    }

    convertBuffers.resize ((size_t) channels);
    std::vector<float*> buffers;
    for (auto& b : convertBuffers)
    {
        b.resize ((size_t) frames);
        buffers.push_back (b.data());
    }
    std::copy (buffers.begin(), buffers.end(), planes.begin());

    if (sampleFormat == AV_SAMPLE_FMT_FLT)
    {
        const auto* interleaved = reinterpret_cast<const float*> (frame->extended_data[0]);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                buffers[(size_t) c][i] = interleaved[i * channels + c];
        return frames;
    }

    // A stream may change its layout part-way; a converter set up for more
    // channels than this frame has would read and write past its planes.
    if (resampler == nullptr || resamplerFormat != frame->format || resamplerChannels != channels
        || resamplerRate != frame->sample_rate)
    {
        swr_free (&resampler);
        if (swr_alloc_set_opts2 (&resampler, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate,
                                 &frame->ch_layout, sampleFormat, frame->sample_rate, 0, nullptr) < 0
            || swr_init (resampler) < 0)
        {
            swr_free (&resampler);
            return 0;
        }
        resamplerFormat = frame->format;
        resamplerChannels = channels;
        resamplerRate = frame->sample_rate;
    }

    // Only what the converter gave back is audio; the rest of the buffers
    // holds an earlier frame.
    const int converted = swr_convert (resampler, reinterpret_cast<uint8_t**> (buffers.data()), frames,
                                       const_cast<const uint8_t**> (frame->extended_data), frames);
    return std::max (0, converted);
}
