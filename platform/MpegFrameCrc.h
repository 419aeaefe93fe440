#pragma once

#include <cstdint>

/** The CRC-16 an MPEG audio layer II or III frame may carry after its header:
    it covers the header's last two bytes and the bits that say how the rest
    of the frame is to be read (layer III's side information, layer II's bit
    allocation and scale factor selection), where one flipped bit changes
    the audio of the whole frame while it still decodes.
*/
struct MpegFrameCrc
{
    /** True when the frame whose bytes start at `frame` carries a CRC that
        its bits do not match; false when it matches, when the frame carries
        none, or when it is no layer II or III frame (or too short to tell). */
    static bool fails (const uint8_t* frame, int size);
};
