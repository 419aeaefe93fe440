#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** What the first frame of an MP3 or MP2 (after any ID3v2 tag) says about the file:
    the frame count of its Xing, Info or VBRI header (-1 without one), whether
    the header frame itself is damaged (its fields out of place, bytes lost
    or gained: frames after it may be missing), and whether the encoder's tag
    in it fails its checksum (then the encoder's delay and padding are in
    doubt, and the audio may not be where it belongs).
*/
struct MpegHeaderFrame
{
    juce::int64 frames = -1;
    bool tagDamaged = false;
    bool junkBeforeFirstFrame = false; // bytes other than zeros between the ID3v2 tag and the first frame
    juce::int64 firstAudioFrame = -1;  // where the first frame of audio (after any header frame) starts

    // An encoder's tag whose checksum does not match the frame: its delay,
    // padding and counts may be wrong, but no audio is missing for it.
    bool tagFailsChecksum = false;

    // False where an encoder's tag failed its checksum or could not be
    // checked: the frame count then cannot show frames lost.
    bool countsTrusted = true;

    // From an encoder's tag that passes its checksum: where the header
    // frame lies in the file, and the length (from the frame's start) and
    // CRC-16 of the music behind it (-1: no such tag).
    juce::int64 frameStart = 0;
    int frameLength = 0;
    int headerFrameSamples = 0; // what the header frame decodes to (silence) where a demuxer takes it for audio
    juce::int64 musicLength = 0;
    int musicCrc = -1;

    // The encoder's delay and padding, in samples, from such a tag (-1:
    // none). The demuxer cuts them only where it read the tag itself.
    int encoderDelay = -1;
    int encoderPadding = -1;

    /** Reads the header frame of an MP3 file (of a layer II stream when
        asked: its first frame is then looked for as a layer II frame);
        a file without one gives the defaults. */
    static MpegHeaderFrame read (const juce::File& file, bool layerII);

    /** True unless the encoder's tag gives a music CRC that the frames after
        the header frame do not match: a frame changed, lost or added
        anywhere shows here, though every frame decodes. */
    bool musicMatchesItsChecksum (const juce::File& file) const;

    /** True when an ID3v2 tag at the start of the file claims a size that
        covers a header frame whose encoder's tag passes its checksum: the
        tag's size lies, and the demuxer loses the encoder's delay with it.
        The header frame is one of the stream's own layer. */
    static bool tagHidesHeaderFrame (const juce::File& file, bool layerII);

    /** True when the bytes of the file from `from` on are no more than what
        may follow an elementary stream's last frame: zeros, an ID3v1 tag,
        an APE or Lyrics3 tag. */
    static bool onlyTagsFollow (const juce::File& file, juce::int64 from);

    /** Where the audio of an elementary stream may start: after the ID3v2
        tag at the start of the file, or at 0 without one. */
    static juce::int64 audioStart (const juce::File& file);

    /** The length of the MPEG audio layer III frame (or, when asked, layer
        II frame) whose header starts at `header`, or 0 when the bytes are
        no such header. */
    static int frameBytes (const uint8_t* header, bool layerII = false);

    /** The samples a layer III (or, when asked, layer II) frame whose header
        starts at `header` decodes to, or 0 when the bytes are no such header. */
    static int frameSamples (const uint8_t* header, bool layerII = false);

    /** The frames of the stream's own layer and rate that follow one
        another from byte `from` to byte `to` exactly, each whole; none when
        anything else lies there. The demuxer steps over a first frame whose
        channel mode differs from the next one's (TwoLAME may write the
        first frame as joint stereo and the rest as stereo), and such frames
        are the stream's own audio. */
    static std::vector<juce::MemoryBlock> framesBetween (const juce::File& file, juce::int64 from, juce::int64 to, bool layerII);
};
