#pragma once

#include <cstdint>

/** What the bytes of a FLAC stream say about where its frames start.

    FFmpeg's FLAC parser cuts the stream into packets of one frame each, but
    it takes a frame header only where the frame numbers follow on: a frame
    whose number goes back is glued to the frame before it, and the decoder
    then decodes only the first frame of the packet. The audio of the glued
    frame is lost without an error; holdsTwoFrames() finds it.
*/
namespace FlacFrameHeaders
{
/** The length of the frame header starting at `data` (its checksum byte
    included), or 0 when the bytes are no valid frame header: the sync code,
    no reserved values, a well-formed coded number and a CRC-8 that matches. */
int headerLength (const uint8_t* data, int size);

/** True when the packet holds a complete frame (one whose CRC-16 matches)
    followed by the header of another: one that passes its CRC-8, or a
    damaged one with the same channels and sample size as the first. A clean
    packet holds one frame; a place in its data that passes the CRC-16 and
    looks like such a header by chance comes about once in 2^40 bytes. */
bool holdsTwoFrames (const uint8_t* packet, int size);
} // namespace FlacFrameHeaders
