#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

/** One file opened through FFmpeg for decoding its best audio stream: the
    demuxer, the decoder and the converter to planar float, with the steps of
    the packet loop that feeds the one from the other.

    Only files go in: FFmpeg may open no protocol but "file" and no container
    but those the program reads through it (allowedContainers), so a playlist
    or a reference file under an audio name is refused.
*/
class FfmpegDecoder
{
public:
    FfmpegDecoder() = default;
    ~FfmpegDecoder();

    /** Opens the file and its decoder; false when it has no decodable audio stream. */
    bool open (const juce::File& source);

    /** Opens the file's demuxer alone, to read the packets of the stream
        with the given index (and drop those of the others). */
    bool openPackets (const juce::File& source, int indexOfStream);

    /** Opens the file's demuxer alone, under the same restrictions; an
        MPEG-4 file's edit lists are left unapplied when asked. */
    static int openInput (AVFormatContext** format, const juce::File& source, bool ignoreEditLists = false);

    /** Makes open() hand out an MPEG-4 track's whole media, as its sample
        tables give it, instead of the stretch its edit list names. */
    void ignoreEditLists() noexcept { editListsIgnored = true; }

    /** Makes open() hand out every sample the frames decode to, the
        encoder's delay and padding included, which the demuxer would have
        the decoder cut (an MP3's encoder tag names them). */
    void keepEncoderDelayAndPadding() noexcept { encoderTrimKept = true; }

    /** Ends the input at a byte of the file: no packet from there on goes
        to the decoder, which is drained there as at the end of the file.
        The first of chained Ogg streams ends where the next begins, and
        the decoder hands out what it still holds of the first (Opus's
        resampler keeps the last samples of a stream below 48 kHz) instead
        of taking the next stream's packets, perhaps of another codec. */
    void endInputAt (juce::int64 bytePosition) noexcept { inputEnd = bytePosition; }

    /** Makes the decoder take these packets (whole frames of the stream)
        before the demuxer's first: frames of an MPEG stream the demuxer
        stepped over (MpegHeaderFrame::framesBetween). */
    void leadWith (std::vector<juce::MemoryBlock> frames) { leadingFrames = std::move (frames); }

    /** Makes the decoder take the MPEG audio frames that start at these
        places in the file (in order) as silent frames: layer III's
        granules with no coded bits (the bit reservoir the next frames
        reach back into kept), layer II's bit allocation all zeros. A frame
        that fails its CRC would decode to other audio, perhaps far above
        full scale, which the next frame would take on through the
        decoder's overlap. */
    void silenceFramesAt (std::vector<juce::int64> positions) { silencedFrames = std::move (positions); }

    /** The containers FFmpeg may open for us (its demuxer names). */
    static constexpr const char* allowedContainers = "mov,aac,asf,mp3,flac,ogg";

    /** The demuxer's name ("mov,mp4,m4a,3gp,3g2,mj2", "ogg", "flac", ...). */
    static juce::String containerName (const AVFormatContext* format);
    juce::String containerName() const { return containerName (format); }

    /** True for containers whose duration is the length of the audio:
        MPEG-4's comes from the sample tables and edit lists and Ogg's from
        the last page's position. (FLAC comes to FFmpeg only without a length
        in its header, and FFmpeg's duration is then a guess from the last
        frame.) Elsewhere the duration may be an estimate from the bitrate or
        include the encoder's padding. */
    static bool hasExactDuration (const AVFormatContext* format);

    /** True for containers whose frames carry their own position in the
        stream (FLAC frames, Ogg pages). */
    static bool framesCarryTheirPosition (const AVFormatContext* format);

    /** Steps that yield no audio in a row before a stream counts as broken. */
    static constexpr int maxEmptySteps = 10000;

    /** What one step of the packet loop came to. */
    enum class Step
    {
        frame,    // a decoded frame is in `frame` (perhaps without samples)
        more,     // a packet went in, or another stream's was dropped: step again
        lost,     // a packet could not be read or decoded; the stream goes on
        finished, // the decoder has given all it had
        broken    // the decoder failed after the end of the input
    };

    /** Takes the next frame from the decoder, or feeds it the next packet. */
    Step step();

    /** The current frame as planar float: `planes` points at its channels.
        Returns the number of samples there, 0 when it cannot be converted. */
    int floatPlanes (std::vector<const float*>& planes);

    /** Where in the file the last packet the decoder took ends; -1 before one. */
    juce::int64 getEndOfPacketTaken() const noexcept { return endOfPacketTaken; }

    AVFormatContext* getFormat() const noexcept { return format; }
    AVStream* getStream() const noexcept { return stream; }
    int getStreamIndex() const noexcept { return streamIndex; }
    AVPacket* getPacket() const noexcept { return packet; }

    /** The frame the last step() that gave Step::frame decoded. */
    AVFrame* getFrame() const noexcept { return frame; }

private:
    bool openInputAndStreams (const juce::File& source);

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    SwrContext* resampler = nullptr;
    int resamplerFormat = -1;
    int resamplerChannels = -1;
    int resamplerRate = -1;
    bool drained = false;
    bool editListsIgnored = false;
    bool encoderTrimKept = false;
    juce::int64 inputEnd = -1;
    juce::int64 endOfPacketTaken = -1;
    std::vector<juce::MemoryBlock> leadingFrames;
    size_t leadingFramesSent = 0;
    std::vector<juce::int64> silencedFrames;
    std::vector<std::vector<float>> convertBuffers;

    JUCE_DECLARE_NON_COPYABLE (FfmpegDecoder)
};
