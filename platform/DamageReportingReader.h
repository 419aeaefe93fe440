#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What a reader of ours found wrong with its file while decoding, for the
    import to tell the user. A reader that implements it keeps every decoded
    sample at its place in the file: audio it could not decode either ends the
    stream (getStoppedPosition) or stands as silence of the same length (a hole),
    never shifting what comes after. */
class DamageReportingReader
{
public:
    virtual ~DamageReportingReader() = default;

    /** A stretch of silence standing in for audio that could not be decoded;
        a hole of length 0 marks frames that were repeated, out of order or
        misnumbered and were left out, with nothing lost around them. */
    struct Hole
    {
        juce::int64 start = 0, length = 0;
    };

    /** The sample at which decoding broke off (nothing after it could be read),
        or -1 while the stream has not ended early. */
    virtual juce::int64 getStoppedPosition() const = 0;

    /** The holes met so far, in the order of the file. */
    virtual const std::vector<Hole>& getHoles() const = 0;

    /** True when the file's chunks do not line up after its audio (a chunk
        header of unreadable bytes where one should start): bytes were lost
        from or added to the audio, or its size lies, so some of the audio
        may be missing or out of place. (An MPEG-4 track whose edit list is
        damaged or disagrees with its header counts too.) */
    virtual bool hasMisalignedChunks() const { return false; }

    /** True when the file carries a checksum of its audio (a FLAC stream's
        MD5 signature, an MP3 encoder tag's music CRC, an MPEG frame's CRC)
        that the audio read
        does not match: some of it was changed, though every frame decoded.
        Known only after finishReading(). */
    virtual bool failsItsChecksum() const { return false; }

    /** True when the file holds more audio after what was read, in a form
        the reader does not join to it (chained Ogg streams: the first is
        read whole, the later ones not). */
    virtual bool leftLaterStreamsUnread() const { return false; }

    /** Called once the last wanted sample has been read: reads on to the end
        of the stream (keeping nothing), so that a stream shorter than its header
        announced is noticed. */
    virtual void finishReading() {}
};
