#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** What the first frame of an MP3 (after any ID3v2 tag) says about the file:
    the frame count of its Xing, Info or VBRI header (-1 without one), and
    whether the encoder's tag in it fails its checksum (then the encoder's
    delay and padding are unknown, and the audio is not where it belongs).
*/
struct MpegHeaderFrame
{
    juce::int64 frames = -1;
    bool tagDamaged = false;

    /** Reads the header frame of an MP3 file; a file without one gives the defaults. */
    static MpegHeaderFrame read (const juce::File& file);

    /** The length of the MPEG audio layer III frame whose header starts at
        `header`, or 0 when the bytes are no such header. */
    static int frameBytes (const uint8_t* header);
};
