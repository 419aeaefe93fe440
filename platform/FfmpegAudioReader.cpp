#include "platform/FfmpegAudioReader.h"

#include "platform/AsfPackets.h"
#include "platform/FfmpegDecoder.h"
#include "platform/FfmpegPacketScan.h"
#include "platform/Mp4EditCheck.h"
#include "platform/MpegFrameCrc.h"
#include "platform/MpegHeaderFrame.h"
#include "platform/OggPages.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <utility>

namespace
{
// A stream that ends this much short of the announced length is damaged.
constexpr double shortfallSeconds = 0.2;

// The samples FFmpeg's MP3 decoder gives before the first of a frame's own.
constexpr int mp3DecoderDelay = 529;
} // namespace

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
    auto decoder = std::make_unique<FfmpegDecoder>();
    if (! decoder->open (source))
        return {};

    std::unique_ptr<FfmpegAudioReader> reader (new FfmpegAudioReader (stream, formatName, std::move (decoder), source));

    // Lossless streams know their real sample size; lossy ones report 16 bits.
    const auto* codecpar = reader->decoder->getStream()->codecpar;
    if (const auto* descriptor = avcodec_descriptor_get (codecpar->codec_id);
        descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_LOSSLESS) != 0 && codecpar->bits_per_raw_sample > 0)
    {
        // ... and integer ones hand out integer samples, as a file of theirs holds.
        reader->bitsPerSample = (unsigned int) codecpar->bits_per_raw_sample;
        const auto sampleFormat = av_get_packed_sample_fmt ((AVSampleFormat) codecpar->format);
        reader->usesFloatingPointData = sampleFormat == AV_SAMPLE_FMT_FLT || sampleFormat == AV_SAMPLE_FMT_DBL;
    }

    reader->placeByTimestamp = FfmpegDecoder::framesCarryTheirPosition (reader->decoder->getFormat());

    // The pages' chain, before the first frame is placed: where it breaks,
    // and only there, may the audio not follow on.
    reader->ogg = reader->decoder->containerName() == "ogg";
    if (reader->ogg)
    {
        const auto pages = OggPages::follow (source);
        reader->endsEarly = ! pages.endsWithItsLastPage;
        reader->partsMisaligned = pages.broken;
        reader->pagesAfterBreaks = pages.pagesAfterBreaks;
        reader->laterStreamsAt = pages.laterStreamsAt;
        reader->firstStreamEnd = pages.firstStreamEnd;
        reader->audioOnOnePage = pages.firstStreamOnOnePage;
        if (reader->laterStreamsAt >= 0)
            reader->decoder->endInputAt (reader->laterStreamsAt);
    }

    if (! reader->decodeFirstFrame())
    {
        reader->input = nullptr; // the caller keeps the stream on failure
        return {};
    }

    reader->computeLength();
    if (reader->lengthInSamples <= 0)
    {
        reader->input = nullptr;
        return {};
    }

    return reader;
}

FfmpegAudioReader::FfmpegAudioReader (juce::FileInputStream* stream, const juce::String& nameOfFormat,
                                      std::unique_ptr<FfmpegDecoder> decoderToUse, const juce::File& source)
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
    return decodeNextFrame() && queue.getNumChannels() > 0 && queue.size() > 0;
}

void FfmpegAudioReader::computeLength()
{
    // Where the container's duration cannot be trusted or is missing, the
    // packets are counted (without decoding), less the padding they carry.
    const auto* format = decoder->getFormat();
    const auto* stream = decoder->getStream();
    const auto container = decoder->containerName();

    // Chained Ogg streams: only the first is read, and its own last page
    // gives its length. The demuxer's duration is the last stream's, or
    // none at all when a later stream took the first one's place.
    const bool chained = container == "ogg" && laterStreamsAt >= 0 && firstStreamEnd > 0;
    const bool exact = chained || (FfmpegDecoder::hasExactDuration (format) && stream->duration != AV_NOPTS_VALUE && stream->duration > 0);
    auto scan = exact ? FfmpegPacketScan() : FfmpegPacketScan::run (file, decoder->getStreamIndex(), sampleRate);
    juce::int64 length = scan.length;
    exactLength = exact;

    // An MP3 whose encoder's tag fails its checksum: the delay and padding
    // it names are as doubtful as the rest of it, so none are cut. The
    // audio is every sample its frames decode to, as in a file without a
    // tag, and the decode starts again to keep them.
    const bool layerII = stream->codecpar->codec_id == AV_CODEC_ID_MP2; // an ".mp2" file
    const auto header = container == "mp3" ? MpegHeaderFrame::read (file, layerII) : MpegHeaderFrame();
    const auto trimmed = header.tagFailsChecksum ? 0 : scan.trimmed;

    // Whole frames of the stream before the demuxer's first (it steps over
    // a first frame whose channel mode differs from the next one's) are
    // audio: they go to the decoder first, and count as the stream's own.
    if (container == "mp3" && ! header.tagDamaged && header.firstAudioFrame >= 0 && scan.firstFrameAt > header.firstAudioFrame)
    {
        leadingFrames = MpegHeaderFrame::framesBetween (file, header.firstAudioFrame, scan.firstFrameAt, layerII);
        for (const auto& frame : leadingFrames)
            if (length >= 0)
                length += MpegHeaderFrame::frameSamples (static_cast<const uint8_t*> (frame.getData()), layerII);
        if (! leadingFrames.empty())
        {
            scan.packets += (juce::int64) leadingFrames.size();
            scan.firstFrameAt = header.firstAudioFrame;
        }
    }

    if (header.tagFailsChecksum)
    {
        encoderTrimKept = true;
        if (length >= 0)
            length += scan.trimmed;
    }

    // An encoder's tag that passes its checksum but that the demuxer did not
    // read (zeros before its frame hide the frame from it): the delay and
    // padding it names are cut here, as the demuxer cuts them, the delay
    // with the decoder's own.
    const bool tagMissed = container == "mp3" && header.encoderDelay >= 0 && scan.trimmed == 0
                        && header.firstAudioFrame == scan.firstFrameAt && header.encoderDelay + header.encoderPadding > 0;
    if (tagMissed)
    {
        skippedAtStart = header.encoderDelay + mp3DecoderDelay;
        if (length >= 0)
            length -= header.encoderDelay + header.encoderPadding;
    }

    // An encoder's header frame that the demuxer took for audio (zeros
    // before it hide it from the demuxer, which then finds the frame by
    // its sync): it decodes to silence, which goes, with the delay and
    // padding its tag names, and it counts as no frame of audio.
    const bool headerFrameDecoded = container == "mp3" && header.encoderDelay >= 0 && scan.trimmed == 0 && header.headerFrameSamples > 0
                                 && scan.firstFrameAt == header.frameStart && header.firstAudioFrame > header.frameStart;
    if (headerFrameDecoded)
    {
        skippedAtStart = header.headerFrameSamples + header.encoderDelay + mp3DecoderDelay;
        if (length >= 0)
            length -= header.headerFrameSamples + header.encoderDelay + header.encoderPadding;
        scan.packets -= 1;
        scan.firstFrameAt = header.firstAudioFrame;
    }

    // Frames whose CRC fails read as silence: the first frame, decoded
    // before the scan found them, is read again.
    framesFailingCrcAt = container == "mp3" ? scan.framesFailingCrcAt : std::vector<juce::int64>();

    if (header.tagFailsChecksum || ! leadingFrames.empty() || tagMissed || headerFrameDecoded || ! framesFailingCrcAt.empty())
    {
        restartFromBeginning();

        // The restart opened the file afresh: the old demuxer is gone.
        format = decoder->getFormat();
        stream = decoder->getStream();
    }

    if (length <= 0)
    {
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            length = av_rescale_rnd (stream->duration, (juce::int64) sampleRate * stream->time_base.num,
                                     stream->time_base.den, AV_ROUND_UP);
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            length = av_rescale_rnd (format->duration, (juce::int64) sampleRate, AV_TIME_BASE, AV_ROUND_UP);
    }

    if (chained)
        length = firstStreamEnd;

    // An Ogg stream's last granule counts the samples its decoder drops at
    // the start (Opus's pre-skip) as well.
    if (exact && container == "ogg" && stream->codecpar->initial_padding > 0)
        length -= av_rescale_rnd (stream->codecpar->initial_padding, (juce::int64) sampleRate, std::max (1, stream->codecpar->sample_rate), AV_ROUND_NEAR_INF);

    // An Ogg stream whose audio lies on one page: the demuxer cannot tell
    // where its first packet begins, so it cuts nothing at either end. The
    // first packet, which decodes to nothing, still counts, and the first
    // frame is stamped that late (samplesBeforeFirstFrame); the decode may
    // fall short of the last position by that much, or run on past it
    // with the encoder's padding (see endStream). What decodes is the audio.
    if (exact && container == "ogg" && audioOnOnePage && samplesBeforeFirstFrame > 0)
        if (const auto decoded = countDecodedSamples(); decoded > 0 && decoded < length && decoded >= length - samplesBeforeFirstFrame)
            length = decoded;

    lengthInSamples = std::max<juce::int64> (0, length);
    if (exact && lengthInSamples > 0)
        lengthInSamples += lostAtStart;
    announcedLength = lengthInSamples;

    // An MP3's Xing or VBRI header counts its frames: a file cut short
    // announces more than it holds. The count takes in the encoder's delay
    // and padding, which the decoder drops (at 8 kHz more than the
    // shortfall allowed).
    if (container == "mp3" && format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM
        && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    {
        const auto counted = av_rescale_rnd (stream->duration, (juce::int64) sampleRate * stream->time_base.num, stream->time_base.den, AV_ROUND_DOWN);
        announcedLength = std::max<juce::int64> (announcedLength, counted - trimmed);
    }

    // An MP3's Xing, Info or VBRI header against the frames that are there: a
    // frame lost or repeated anywhere shows as a count that differs.
    if (container == "mp3" && length > 0)
    {
        // A tag that fails its checksum makes its counts doubtful: the
        // audio may be out of place, but none is missing for it.
        const bool countDiffers = header.frames >= 0 && header.frames != scan.packets;
        if ((countDiffers && header.countsTrusted) || header.tagDamaged)
            endsEarly = true;
        // A frame whose CRC fails decodes all the same, to other audio.
        musicChanged = ! header.musicMatchesItsChecksum (file) || scan.framesFailTheirCrc
                    || std::any_of (leadingFrames.begin(), leadingFrames.end(), [] (const juce::MemoryBlock& frame)
                                    { return MpegFrameCrc::fails (static_cast<const uint8_t*> (frame.getData()), (int) frame.getSize()); });
        partsMisaligned = partsMisaligned || header.junkBeforeFirstFrame || header.tagFailsChecksum || (countDiffers && ! header.countsTrusted)
                       || MpegHeaderFrame::tagHidesHeaderFrame (file, layerII)
                       || (header.firstAudioFrame >= 0 && scan.firstFrameAt >= 0 && scan.firstFrameAt != header.firstAudioFrame);
    }

    // A Windows Media file cut at a packet's edge, or whose packets were
    // lost, added or moved.
    if (container == "asf")
    {
        // Its packets give their durations in whole milliseconds (46 for
        // 46.44), so their sum misses up to a millisecond a packet (17 s in
        // half an hour), or counts a frame the decoder does not give: the
        // length is what the decoder gives. The sum stays the length
        // announced, which a decode that breaks off early falls short of.
        if (const auto decoded = countDecodedSamples(); decoded > 0)
            lengthInSamples = decoded;

        const auto packets = AsfPackets::check (file);
        endsEarly = endsEarly || packets.cutShort;
        partsMisaligned = partsMisaligned || packets.misaligned;
    }

    // An MPEG frame cut by the end of the file.
    if (scan.lastFrameCut)
        endsEarly = true;

    // Bytes after the last MPEG or ADTS frame that are no tag: the demuxer
    // stopped at damage, and what follows was not read.
    if ((container == "mp3" || container == "aac") && scan.lastByte > 0 && ! MpegHeaderFrame::onlyTagsFollow (file, scan.lastByte))
        endsEarly = true;

    // Bytes between MPEG or ADTS frames, or a frame longer than its header
    // says: the demuxer stepped over damage.
    partsMisaligned = partsMisaligned || scan.framesDoNotFollowOn || (container == "aac" && scan.firstFrameAt > MpegHeaderFrame::audioStart (file));

    // FLAC frames the parser would not take (a frame number that goes back)
    // leave bytes after the last packet; a tag at the end may take 128.
    if (container == "flac" && scan.lastByte > 0 && file.getSize() - scan.lastByte > 128)
        endsEarly = true;
    framesLeftOut = scan.framesLeftOut;

    // An MPEG-4 edit list the demuxer could not use leaves the encoder's
    // priming in front of the audio.
    if (container.contains ("mov") || container.contains ("mp4"))
    {
        const auto demuxedSeconds = exact ? (double) stream->duration * av_q2d (stream->time_base) : -1.0;
        const auto edits = Mp4EditCheck::check (file, stream->id, demuxedSeconds, sampleRate);
        editsDisagree = edits.editsDisagree;
        if (edits.cutsDecodableAudio)
            followMediaOverEdits (edits.mediaStart, edits.mediaEnd);
    }
}

juce::int64 FfmpegAudioReader::countDecodedSamples() const
{
    using Step = FfmpegDecoder::Step;

    FfmpegDecoder counter;
    if (! counter.open (file))
        return -1;
    if (laterStreamsAt >= 0)
        counter.endInputAt (laterStreamsAt);

    juce::int64 total = 0;
    for (int emptySteps = 0; emptySteps <= FfmpegDecoder::maxEmptySteps; ++emptySteps)
    {
        const auto step = counter.step();
        if (step == Step::frame)
        {
            if (counter.getFrame()->nb_samples > 0)
                emptySteps = 0;
            total += std::max (0, counter.getFrame()->nb_samples);
            av_frame_unref (counter.getFrame());
        }
        else if (step != Step::more)
        {
            break;
        }
    }
    return total;
}

void FfmpegAudioReader::followMediaOverEdits (double mediaStart, double mediaEnd)
{
    // An edit that ends well before the media would cut off audio that
    // decodes: the whole media is read instead, less what the edit skips at
    // its start (the encoder's priming), and the file counts as damaged.
    const auto priming = (juce::int64) std::llround (mediaStart * sampleRate);
    const auto length = (juce::int64) std::llround ((mediaEnd - mediaStart) * sampleRate);
    if (length <= lengthInSamples)
        return;

    editListsIgnored = true;
    skippedAtStart = priming;
    if (! restartFromBeginning())
        return;

    lengthInSamples = announcedLength = length;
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
    const int available = (int) std::min<juce::int64> ({ (juce::int64) queue.size(), (juce::int64) numSamples, remaining });

    for (int i = 0; i < numDestChannels; ++i)
    {
        if (destChannels[i] == nullptr)
            continue;

        auto* dest = reinterpret_cast<float*> (destChannels[i]) + startOffsetInDestBuffer;
        std::copy_n (queue.channel (std::min (i, (int) numChannels - 1)), available, dest);
        std::fill (dest + available, dest + numSamples, 0.0f);

        // Integer samples (16 or 24 bits) scaled to floats scale back exactly.
        if (! usesFloatingPointData)
        {
            auto* ints = destChannels[i] + startOffsetInDestBuffer;
            for (int s = 0; s < numSamples; ++s)
                ints[s] = (int) juce::jlimit (-2147483648.0f, 2147483520.0f, dest[s] * 2147483648.0f);
        }
    }

    queue.pop (std::min (queue.size(), numSamples));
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
        const auto inQueue = std::min<juce::int64> (position - queueStart, queue.size());
        queue.pop ((int) inQueue);
        queue.skipNext (position - queueStart - inQueue);
        queueStart = position;
        return;
    }

    ++repositionCount;
    if (restartFromBeginning())
    {
        queue.skipNext (position);
        queueStart = position;
    }
}

bool FfmpegAudioReader::restartFromBeginning()
{
    queue.clear();
    queue.cancelSkip();
    queueStart = 0;

    auto fresh = std::make_unique<FfmpegDecoder>();
    if (editListsIgnored)
        fresh->ignoreEditLists();
    if (encoderTrimKept)
        fresh->keepEncoderDelayAndPadding();
    if (! fresh->open (file))
    {
        endOfStream = true;
        return false;
    }
    if (laterStreamsAt >= 0)
        fresh->endInputAt (laterStreamsAt);
    fresh->leadWith (leadingFrames);
    fresh->silenceFramesAt (framesFailingCrcAt);
    queue.skipNext (skippedAtStart);

    decoder = std::move (fresh);
    endOfStream = false;
    lostPackets = false;
    holes.clear();
    placedSamples = placedBytes = 0;
    positionsDisagree = false;
    return true;
}

void FfmpegAudioReader::decodeUntil (juce::int64 target)
{
    while (! endOfStream && queueStart + queue.size() < target)
    {
        if (! decodeNextFrame())
            break;
    }
}

bool FfmpegAudioReader::decodeNextFrame()
{
    using Step = FfmpegDecoder::Step;

    for (int emptySteps = 0; emptySteps <= FfmpegDecoder::maxEmptySteps; ++emptySteps)
    {
        switch (decoder->step())
        {
            case Step::frame:
            {
                // The first of chained streams ends where the next begins.
                if (laterStreamsAt >= 0 && decoder->getFrame()->pkt_pos >= laterStreamsAt)
                {
                    av_frame_unref (decoder->getFrame());
                    endStream (false);
                    return false;
                }
                const bool hasAudio = decoder->getFrame()->nb_samples > 0;
                if (hasAudio)
                    takeFrame();
                av_frame_unref (decoder->getFrame());
                if (hasAudio)
                    return true;
                break;
            }
            case Step::finished:
                endStream (false);
                return false;
            case Step::broken:
                endStream (true);
                return false;
            case Step::lost:
                // Tags after an MPEG or ADTS stream's last frame that the
                // demuxer hands on as a packet (an APEv2 tag without its
                // header, Lyrics3, an appended ID3v2 tag) are no audio and
                // no damage: the stream ends with the frames before them.
                if (! placeByTimestamp && decoder->getEndOfPacketTaken() > 0
                    && (decoder->containerName() == "mp3" || decoder->containerName() == "aac")
                    && MpegHeaderFrame::onlyTagsFollow (file, decoder->getEndOfPacketTaken()))
                    break;

                // Only where frames carry their position can the decode go
                // on past a packet that was lost.
                if (! placeByTimestamp)
                {
                    endStream (true);
                    return false;
                }
                lostPackets = true;
                break;
            case Step::more:
                break;
        }
    }

    endStream (true);
    return false;
}

void FfmpegAudioReader::endStream (bool damaged)
{
    endOfStream = true;

    const juce::int64 end = std::max<juce::int64> (0, decodePosition());
    // Ogg's length is its last page's position, which a clean stream meets
    // to the sample; other containers' durations may be estimates.
    const auto tolerance = ogg ? (juce::int64) 2 : (juce::int64) (shortfallSeconds * sampleRate);
    const bool endedShort = end < announcedLength - tolerance;

    // A decoder that fails on the next of chained streams (another codec)
    // has read the first whole.
    if (laterStreamsAt >= 0 && ! endedShort)
        damaged = false;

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
    // follows the announced end is not read. An Ogg stream's last page may
    // end its audio inside the last frame, to cut the encoder's padding; the
    // demuxer does not always cut it (a stream of one page, whose decode
    // also counts from its first frame's late stamp), so up to that frame's
    // length, and that stamp, is no damage.
    const auto padding = ogg ? (juce::int64) lastFrameLength + samplesBeforeFirstFrame : 0;
    if (exactLength && end > lengthInSamples + std::max (tolerance, padding) && (damagedAt < 0 || lengthInSamples < damagedAt))
        damagedAt = lengthInSamples;
}

void FfmpegAudioReader::takeFrame()
{
    const auto* frame = decoder->getFrame();
    const int frames = frame->nb_samples;
    const int frameChannels = frame->ch_layout.nb_channels;

    if (frames <= 0 || frameChannels <= 0)
        return;
    lastFrameLength = frames;

    if (queue.getNumChannels() == 0)
    {
        sampleRate = frame->sample_rate > 0 ? frame->sample_rate : decoder->getStream()->codecpar->sample_rate;
        numChannels = (unsigned int) frameChannels;
        queue.setChannels (frameChannels);
    }

    // Where the frame belongs: frames a damaged stretch overlaps lose their
    // first samples, and the gap before a frame after a lost one reads as silence.
    const int from = placeByTimestamp ? placeFrame (frame->best_effort_timestamp, frames, frame->pkt_size, frame->pkt_pos) : 0;
    if (from >= frames)
        return;

    const int available = decoder->floatPlanes (planes);
    if (available <= 0)
        return;

    // A frame whose CRC fails: its span is silent, and a hole says where.
    if (frame->pkt_pos >= 0 && std::binary_search (framesFailingCrcAt.begin(), framesFailingCrcAt.end(), frame->pkt_pos))
    {
        const auto start = decodePosition() + std::min (from, available), end = decodePosition() + available;
        if (end > std::max<juce::int64> (0, start))
            addHole (std::max<juce::int64> (0, start), end - std::max<juce::int64> (0, start));
        queue.appendSilence (available - std::min (from, available));
        return;
    }

    queue.append (planes.data(), std::min (from, available), available, frameChannels);
}

int FfmpegAudioReader::placeFrame (juce::int64 timestamp, int frames, int packetBytes, juce::int64 packetPosition)
{
    if (timestamp == AV_NOPTS_VALUE)
        return 0;

    if (! hasFirstTimestamp && holes.empty() && decodePosition() == 0)
    {
        // The stream's own start, when the container knows it: a first page
        // or frame lost to damage must not move the audio after it.
        const auto start = decoder->getStream()->start_time;
        firstTimestamp = start != AV_NOPTS_VALUE && start <= timestamp ? start : timestamp;
        hasFirstTimestamp = true;

        // An Ogg stream whose first audio page was lost: its audio starts at
        // position 0, not at the first page that decoded.
        if (ogg && firstTimestamp > 0 && packetPosition >= 0)
            if (const auto firstPageEnd = OggPages::firstAudioPageEnd (file); firstPageEnd < 0 || packetPosition >= firstPageEnd)
            {
                // The container measures its length from the later start.
                lostAtStart = av_rescale_q (firstTimestamp, decoder->getStream()->time_base, AVRational { 1, (int) sampleRate });
                firstTimestamp = 0;
            }
    }
    if (! hasFirstTimestamp)
        return 0;

    const bool lost = std::exchange (lostPackets, false);
    placedSamples += frames;
    placedBytes += std::max (0, packetBytes);

    const auto* stream = decoder->getStream();
    const auto position = av_rescale_q (timestamp - firstTimestamp, stream->time_base, AVRational { 1, (int) sampleRate });
    const auto expected = decodePosition();
    if (placedSamples == frames && audioOnOnePage)
        samplesBeforeFirstFrame = std::max<juce::int64> (0, position);

    // An Ogg decoder's time stamps are guesses from packet durations (a
    // Vorbis frame after a switch of window sizes may be stamped hundreds of
    // samples off, a short stream's first frame late): where the pages
    // follow on and every packet decoded, the samples do too, and the
    // frame goes where the last one ended. Only a page whose position is
    // more than a frame away from the samples decoded shows damage (a
    // position changed): its place is marked, once for each stretch.
    if (ogg && ! lost && ! startsOnPageAfterBreak (packetPosition))
    {
        // (A stream of one page is stamped a packet late throughout.)
        longestFrame = std::max (longestFrame, frames);
        const bool disagrees = std::abs (position - samplesBeforeFirstFrame - expected) > longestFrame;
        if (disagrees && ! positionsDisagree)
            addHole (expected, 0);
        positionsDisagree = disagrees;
        return 0;
    }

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

        addHole (expected, position - expected);
        queue.appendSilence (position - expected);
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

bool FfmpegAudioReader::startsOnPageAfterBreak (juce::int64 packetPosition) const
{
    if (packetPosition < 0)
        return ! pagesAfterBreaks.empty();

    const auto after = std::upper_bound (pagesAfterBreaks.begin(), pagesAfterBreaks.end(), packetPosition,
                                         [] (juce::int64 position, const OggPages::Chain::Span& page) { return position < page.start; });
    return after != pagesAfterBreaks.begin() && packetPosition < std::prev (after)->end;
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
        queueStart += queue.size();
        queue.clear();
        if (! decodeNextFrame())
            break;
    }
}
