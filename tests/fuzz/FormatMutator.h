#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace wavelot::test
{
/** Damaged copies of a file made with knowledge of its format, the way a bad
    encoder, a broken transfer or a hostile sender changes one: chunk sizes,
    sample counts, bit depths and channel counts that lie; FLAC frame numbers
    and Ogg granule positions that jump; an MP3 encoder's delay and padding
    that lie; frames, pages and chunks removed, repeated, swapped or cut;
    a bit flipped under an MPEG frame's CRC.
    Checksums (FLAC's CRC-8 and CRC-16, Ogg's page CRC) are recomputed
    afterwards, so that the lie reaches the decoder rather than being caught
    as a bad checksum; an MP3 encoder's tag keeps the checksum it had, as a
    tool that rewrites one field leaves it. The same seed gives the same copy.

    Handles "wav", "aiff", "flac", "ogg", "mp3", "mp4" (the MPEG-4 family),
    "aac" (ADTS) and "wma"; other formats (and files whose structure it
    cannot find) get no change and kind() says "none". */
class FormatMutator
{
public:
    explicit FormatMutator (juce::int64 seed) : random (scramble (seed)) {}

    juce::MemoryBlock mutate (const juce::MemoryBlock& source, const juce::String& extension);

    /** What the last mutate() did, for messages ("ogg granule 2^40 on page 5"). */
    const juce::String& kind() const noexcept { return what; }

    /** Recomputes the checksums of every FLAC frame or Ogg page that can be
        found in the bytes (after another mutator changed them). */
    static void repairChecksums (juce::MemoryBlock& bytes, const juce::String& extension);

    /** Where a file's FLAC frames, Ogg pages or MPEG audio frames lie, as
        (start, size) in bytes, in file order. */
    using Spans = std::vector<std::pair<size_t, size_t>>;
    static Spans flacFrames (const juce::MemoryBlock& bytes);
    static Spans oggPages (const juce::MemoryBlock& bytes);
    static Spans mpegFrames (const juce::MemoryBlock& bytes);

    /** A copy with one FLAC frame renumbered, or one Ogg page's granule
        position changed (checksums not yet repaired). */
    static juce::MemoryBlock withFlacFrameNumber (const juce::MemoryBlock& bytes, size_t frame, juce::uint64 number);
    static juce::MemoryBlock withOggGranule (const juce::MemoryBlock& bytes, size_t page, juce::int64 granule);

    /** A copy of an MP3 whose encoder's tag (LAME's or FFmpeg's) gives a
        delay and padding changed by these many samples, its checksum left
        as it was; an empty block when the file has no such tag. */
    static juce::MemoryBlock withEncoderTrim (const juce::MemoryBlock& bytes, int delayChange, int paddingChange);

    /** A seed spread out: neighbouring seeds must not give neighbouring
        first choices (the framework's generator keeps them close), and
        splitmix64 spreads them. */
    static juce::int64 scramble (juce::int64 seed)
    {
        auto z = (juce::uint64) seed + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return (juce::int64) (z ^ (z >> 31));
    }

private:
    juce::Random random;
    juce::String what = "none";
};
} // namespace wavelot::test
