#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace wavelot::test
{
/** One clean file a fuzz family damages: made by the framework's writer
    (an empty command) or by one of Debian's encoders. */
struct FuzzSeed
{
    const char* name;        // the file made, its extension the one the import sees
    const char* command;     // a shell command with {in} (2 s of 44.1 kHz stereo tones as WAV) and {out}
    bool checksummed;        // a checksum in the file covers its audio (FLAC's MD5, an MP3 tag's music CRC, Ogg's pages)
                             // (an MPEG frame's CRC covers only some bits of it: a change there counts by itself)

    /** True when a damaged packet disturbs the decoding of the packets
        after it for a while (Opus carries its predictions across them): a
        change in place may then spread over up to a second. */
    bool errorsLinger = false;

    /** True when the decoder carries its rounding from frame to frame (FFmpeg's
        fixed-point layer II decoder): a changed frame moves the samples after
        it by a least step of 16 bits, to the end, which is no change of theirs. */
    bool roundingCarries = false;
};

/** A family of files the fuzz smoke test damages: its clean seeds and the
    format-aware mutator that knows their structure. */
struct FuzzFamily
{
    const char* name;         // the test's name ("mp3_vbr")
    const char* structure;    // FormatMutator's name for it ("mp3")
    std::vector<FuzzSeed> seeds;

    /** True when nothing in the files counts their frames or gives their
        length (an ADTS stream, an MP3 without a Xing or Info header): whole
        frames removed, repeated or swapped, or a cut between two frames,
        leave a stream that is well-formed, and no reader can tell. */
    bool framesUncounted = false;

    /** True when the random mutator's copies get their checksums recomputed
        now and then (FLAC frames, Ogg pages), so that the damage reaches
        the decoder. */
    bool repairsChecksums() const;
};

/** The twelve families, in the order the tests run. */
const std::vector<FuzzFamily>& fuzzFamilies();

/** Makes a seed in the folder (from the tones in `wav`, which it writes
    first when missing); an empty File when its encoder failed. */
juce::File makeFuzzSeed (const juce::File& folder, const FuzzSeed& seed);
} // namespace wavelot::test
