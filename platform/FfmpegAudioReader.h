#pragma once

#include "platform/DamageReportingReader.h"
#include "platform/OggPages.h"
#include "platform/PlanarSampleQueue.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

class FfmpegDecoder;

/** The reader of FfmpegAudioFormat: decodes one file through FFmpeg into
    float samples, with reads at any position that give exactly the samples a
    decode from the start gives there.

    Reading on from where the last read ended never repositions anything. A
    read further on decodes through to it and drops what lies between; a read
    further back starts the decode again from the beginning of the file. Only
    that gives exactly the samples of a sequential decode: decoders carry state
    from frame to frame (AAC's noise substitution draws from a running random
    generator), so a demuxer seek followed by a preroll comes close but not
    bit-exact. Imports read from start to end and never go back.

    A decoding error ends the stream there: the rest reads as silence and
    getDamagedPosition() tells where it happened. A stream that ends well short
    of the length its container announced (an MP3's Xing header included)
    counts as damaged at its end, too, as does an Ogg file whose last page is
    missing or incomplete. In FLAC and Ogg, whose frames carry
    their own position, a frame that cannot be decoded is a hole instead: the
    decode goes on, the next good frame lands where its position says, and the
    gap reads as silence (getHoles()). A frame placed before audio already
    kept (repeated or out of order) gives only its new part, and one whose
    position lies beyond all the file could hold follows on where it is:
    both are damage, marked by a hole of length 0. An MP3 whose Xing, Info
    or VBRI header counts other frames than the file holds, whose encoder
    tag fails its checksum, or whose last frame is cut, counts as damaged
    at its end; the delay and padding of a tag that fails its checksum are
    not cut, so its audio is every sample the frames decode to. A FLAC
    frame the demuxer glued to the one before (its header damaged or its
    number going back) is left out by the decoder: a hole of
    length 0 marks where it belonged. An MPEG-4 track whose edit list is
    damaged or disagrees with its track header has misaligned parts
    (Mp4EditCheck): the encoder's priming may stand before the audio. One
    whose edit ends well before its media (a time scale that lies) is read
    whole instead, less the priming its edit skips: what decodes is kept.
    An Ogg file whose chain of pages breaks (pages lost, added, renumbered
    or of a stream that never began: OggPages) and an MP3 whose ID3v2 tag
    hides its header frame have misaligned parts too. An MP3 whose music
    does not match its encoder tag's CRC fails its checksum. An MP2 or MP3
    frame whose own CRC does not match decodes to other audio, perhaps far
    above full scale: it reads as silence for its span, a hole. A Windows Media
    file that holds fewer data packets than its header counts is damaged at
    its end.

    An MPEG stream's frames that FFmpeg's demuxer steps over at its start
    (a first frame whose channel mode differs from the next one's) are
    decoded first, as the stream's own; the delay and padding of an
    encoder's tag that passes its checksum are cut even where the demuxer
    did not read the tag (zeros before its frame).

    Only files go in (FfmpegDecoder): a playlist or a reference file under an
    audio name is refused as unreadable.
*/
class FfmpegAudioReader : public juce::AudioFormatReader,
                          public DamageReportingReader
{
public:
    /** Opens the file behind the stream, or returns nullptr (and leaves the
        stream alone) when it has no decodable audio stream. On success the
        reader owns the stream. */
    static std::unique_ptr<FfmpegAudioReader> open (juce::FileInputStream* stream, const juce::String& formatName);

    ~FfmpegAudioReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The sample index at which decoding broke off because the file is
        damaged, or -1 while no damage has been met. */
    juce::int64 getDamagedPosition() const noexcept { return damagedAt; }

    juce::int64 getStoppedPosition() const override { return damagedAt; }
    const std::vector<Hole>& getHoles() const override { return holes; }
    void finishReading() override;

    /** True when an MPEG-4 track's edit list is damaged or disagrees with
        its track header (the audio may start too late or end wrongly), when
        an Ogg file's pages or an MP3 or ADTS stream's frames do not follow
        on, or when an MP3's ID3v2 tag hides its header frame. */
    bool hasMisalignedChunks() const override { return editsDisagree || partsMisaligned; }

    /** True when an MP3's encoder tag gives a music CRC that its frames do
        not match, or an MPEG frame's CRC fails. */
    bool failsItsChecksum() const override { return musicChanged; }

    /** True for chained Ogg streams: only the first is read, to its own
        last position, the decoder drained where the next stream begins. */
    bool leftLaterStreamsUnread() const override { return laterStreamsAt >= 0; }

    /** How often the decoder was repositioned (demuxer seeks and restarts). */
    int getRepositionCount() const noexcept { return repositionCount; }

    /** Keeps FFmpeg's own messages off the standard error stream. */
    static void quietenLibraryLog();

private:
    FfmpegAudioReader (juce::FileInputStream* stream, const juce::String& formatName,
                       std::unique_ptr<FfmpegDecoder> decoder, const juce::File& file);

    bool decodeFirstFrame();
    void computeLength();

    /** The samples a decode of the whole stream gives, up to where it breaks
        off; -1 when the file cannot be opened again. */
    juce::int64 countDecodedSamples() const;
    void seekTo (juce::int64 position);
    bool restartFromBeginning();
    void followMediaOverEdits (double mediaStart, double mediaEnd);
    void decodeUntil (juce::int64 target);
    bool decodeNextFrame();
    void takeFrame();
    void endStream (bool damaged);

    int placeFrame (juce::int64 timestamp, int frames, int packetBytes, juce::int64 packetPosition);
    bool startsOnPageAfterBreak (juce::int64 packetPosition) const;
    void addHole (juce::int64 start, juce::int64 length);
    juce::int64 decodePosition() const noexcept { return queueStart + queue.size() - queue.getPendingSkip(); }

    std::unique_ptr<FfmpegDecoder> decoder;
    juce::File file;

    PlanarSampleQueue queue;
    juce::int64 queueStart = 0; // the position in the file of the queue's first sample
    std::vector<const float*> planes;
    bool endOfStream = false;
    juce::int64 damagedAt = -1;
    juce::int64 announcedLength = 0;
    bool endsEarly = false; // the file was cut short, whatever its header says
    int repositionCount = 0;
    bool editsDisagree = false;
    bool editListsIgnored = false;      // an MPEG-4 track is read whole, its edit list aside
    juce::int64 skippedAtStart = 0;     // samples dropped from the start of such a track
    bool encoderTrimKept = false;       // an MP3's encoder delay and padding are not cut (its tag fails its checksum)
    std::vector<juce::MemoryBlock> leadingFrames; // MPEG frames the demuxer stepped over, decoded first
    bool musicChanged = false;
    std::vector<juce::int64> framesFailingCrcAt; // MPEG frames (by their place in the file) read as silence
    bool partsMisaligned = false; // Ogg pages, MPEG or ADTS frames that do not follow on, a header frame hidden
    std::vector<juce::int64> framesLeftOut;

    // FLAC and Ogg: frames are placed by their time stamps, and a frame that
    // cannot be decoded leaves a hole of silence.
    bool placeByTimestamp = false;
    juce::int64 firstTimestamp = 0;
    bool hasFirstTimestamp = false;
    bool lostPackets = false;
    bool exactLength = false; // the container's duration is the length
    juce::int64 placedSamples = 0, placedBytes = 0;
    juce::int64 lostAtStart = 0; // samples before the first page that decoded, in an Ogg stream
    std::vector<Hole> holes;

    // Ogg: decoded samples follow on except on the pages where the chain
    // of pages breaks (OggPages); only there do time stamps place frames.
    bool ogg = false;
    juce::int64 laterStreamsAt = -1, firstStreamEnd = -1; // chained streams (OggPages)
    bool audioOnOnePage = false;               // the first stream's audio lies on one page (OggPages)
    juce::int64 samplesBeforeFirstFrame = 0;   // where such a stream's first frame is stamped
    int lastFrameLength = 0;
    int longestFrame = 0;
    bool positionsDisagree = false;
    std::vector<OggPages::Chain::Span> pagesAfterBreaks;

    JUCE_DECLARE_NON_COPYABLE (FfmpegAudioReader)
};
