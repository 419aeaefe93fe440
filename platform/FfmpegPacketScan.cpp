#include "platform/FfmpegPacketScan.h"

#include "platform/FfmpegDecoder.h"
#include "platform/FlacFrameHeaders.h"
#include "platform/MpegFrameCrc.h"
#include "platform/MpegHeaderFrame.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <limits>

FfmpegPacketScan FfmpegPacketScan::run (const juce::File& file, int streamIndex, double sampleRate)
{
    FfmpegPacketScan found;
    FfmpegDecoder scan;
    if (! scan.openPackets (file, streamIndex))
        return found;

    auto* format = scan.getFormat();
    auto* packet = scan.getPacket();
    const AVRational timeBase = scan.getStream()->time_base;
    const AVRational sampleBase { 1, (int) sampleRate };
    juce::int64 totalTicks = 0, trimmed = 0;
    juce::int64 firstPts = std::numeric_limits<juce::int64>::max(), lastEnd = std::numeric_limits<juce::int64>::min();
    int emptyReads = 0;
    const bool flac = FfmpegDecoder::containerName (format) == "flac";
    const bool mpeg = FfmpegDecoder::containerName (format) == "mp3", adts = FfmpegDecoder::containerName (format) == "aac";
    const bool layerII = scan.getStream()->codecpar->codec_id == AV_CODEC_ID_MP2; // an ".mp2" file
    juce::int64 nextFrameAt = -1;

    for (;;)
    {
        const int read = av_read_frame (format, packet);
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return found;

        if (packet->stream_index == streamIndex)
        {
            emptyReads = 0;

            // Tags after an elementary stream's last frame that the demuxer
            // hands on as a packet (an APEv2 tag without its header,
            // Lyrics3, an appended ID3v2 tag) are no frame: the stream ends before them.
            const bool noFrame = packet->size < 4
                              || (adts ? packet->data[0] != 0xff || (packet->data[1] & 0xf6) != 0xf0
                                       : MpegHeaderFrame::frameBytes (packet->data, layerII) == 0);
            if ((mpeg || adts) && noFrame && packet->pos >= 0 && MpegHeaderFrame::onlyTagsFollow (file, packet->pos))
            {
                av_packet_unref (packet);
                break;
            }

            if (packet->duration <= 0)
            {
                av_packet_unref (packet);
                return found;
            }

            totalTicks += packet->duration;
            if (packet->pts != AV_NOPTS_VALUE)
            {
                firstPts = std::min<juce::int64> (firstPts, packet->pts);
                lastEnd = std::max<juce::int64> (lastEnd, packet->pts + packet->duration);
            }
            ++found.packets;
            if (packet->pos >= 0)
                found.lastByte = std::max<juce::int64> (found.lastByte, packet->pos + packet->size);
            // Frames of an elementary stream follow one another, each as long
            // as its header says; only the last may be cut by the file's end.
            const int declared = adts ? (packet->size < 7 ? 0 : (packet->data[3] & 3) << 11 | packet->data[4] << 3 | packet->data[5] >> 5)
                                      : (packet->size < 4 ? 0 : MpegHeaderFrame::frameBytes (packet->data, layerII));
            found.lastFrameCut = declared > packet->size;
            if ((mpeg || adts) && packet->pos >= 0)
            {
                if ((nextFrameAt >= 0 && packet->pos != nextFrameAt) || declared < packet->size || declared == 0)
                    found.framesDoNotFollowOn = true;
                if (nextFrameAt < 0)
                    found.firstFrameAt = packet->pos;
                nextFrameAt = packet->pos + packet->size;
            }
            if (mpeg && MpegFrameCrc::fails (packet->data, packet->size))
            {
                found.framesFailTheirCrc = true;
                if (packet->pos >= 0)
                    found.framesFailingCrcAt.push_back (packet->pos);
            }

            // A FLAC frame glued to the one before is not decoded: its audio
            // belonged where that packet's ends.
            if (flac && packet->pts != AV_NOPTS_VALUE && FlacFrameHeaders::holdsTwoFrames (packet->data, packet->size))
                found.framesLeftOut.push_back (av_rescale_q (packet->pts + packet->duration - firstPts, timeBase, sampleBase));

            size_t size = 0;
            if (const auto* skipData = av_packet_get_side_data (packet, AV_PKT_DATA_SKIP_SAMPLES, &size); skipData != nullptr && size >= 8)
                trimmed += (juce::int64) AV_RL32 (skipData) + (juce::int64) AV_RL32 (skipData + 4);
        }
        else if (++emptyReads > FfmpegDecoder::maxEmptySteps)
        {
            av_packet_unref (packet);
            return found;
        }

        av_packet_unref (packet);
    }

    // Where frames carry their position, frames lost to damage leave their
    // place empty: the audio ends where the last frame does (unless that
    // lies beyond twice what the frames hold).
    if (FfmpegDecoder::framesCarryTheirPosition (format) && lastEnd > firstPts && lastEnd - firstPts > totalTicks
        && lastEnd - firstPts <= 2 * totalTicks)
        totalTicks = lastEnd - firstPts;

    found.trimmed = trimmed;
    found.length = av_rescale_q_rnd (totalTicks, timeBase, sampleBase, AV_ROUND_NEAR_INF) - trimmed;
    return found;
}
