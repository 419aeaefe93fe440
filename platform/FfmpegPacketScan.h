#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A pass over a file's packets without decoding them, for the length of
    its audio stream where the container's duration cannot be trusted or is
    missing, and for the signs of damage the packets themselves show.
*/
struct FfmpegPacketScan
{
    juce::int64 length = -1;       // samples, less the padding the packets carry; -1 when they cannot be counted
    juce::int64 packets = 0;       // packets of the stream read
    juce::int64 trimmed = 0;       // samples the decoder drops: the encoder's delay and padding
    juce::int64 lastByte = 0;      // the end of the last packet in the file
    bool lastFrameCut = false;     // the last MPEG frame is shorter than its header says
    juce::int64 firstFrameAt = -1; // where the first MPEG or ADTS frame lies in the file
    bool framesDoNotFollowOn = false; // MPEG or ADTS frames with bytes between them, or of another length than their headers give
    bool framesFailTheirCrc = false;  // MPEG frames whose CRC does not match the bits it covers
    std::vector<juce::int64> framesFailingCrcAt; // where those frames lie in the file, in order
    std::vector<juce::int64> framesLeftOut; // where FLAC frames glued to the one before belonged

    /** Scans the packets of the stream with the given index, counting
        samples at the rate the decoder gives. */
    static FfmpegPacketScan run (const juce::File& file, int streamIndex, double sampleRate);
};
