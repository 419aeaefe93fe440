#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What the pages of an Ogg file show that FFmpeg's demuxer does not tell:
    whether the file ends where its stream does, and where its audio begins.
*/
namespace OggPages
{
/** What following an Ogg file's pages from its first byte to its last
    shows. Ogg headers announce no length, and FFmpeg's demuxer steps over
    what it cannot use without a word; only the pages' own order tells. */
struct Chain
{
    /** The file ends with a complete page, passing its checksum, flagged
        as its stream's last: a file cut short, or whose last page was
        damaged, does not. */
    bool endsWithItsLastPage = false;

    /** Somewhere before its end the chain of pages breaks: bytes that are
        no page, a page that fails its checksum, a page of a stream that
        never began, a sequence number that is not the one after the last,
        or a position that goes back or is missing where a packet ends.
        Pages were lost, added, damaged or changed there. */
    bool broken = false;

    /** Where each page the chain breaks in front of lies in the file (its
        first and one past its last byte), in file order: packets that start
        on such a page may not follow on from the audio before them, so only
        their positions can place them. Elsewhere the pages follow on, and
        the decoded samples follow on with them. */
    struct Span
    {
        juce::int64 start = 0, end = 0;
    };
    std::vector<Span> pagesAfterBreaks;

    /** Where the second of chained streams begins (a stream that begins
        after every earlier one has ended, as stream recorders write them),
        or -1 when the file holds one; and the last position the first
        stream's pages give, which counts its samples. */
    juce::int64 laterStreamsAt = -1;
    juce::int64 firstStreamEnd = -1;

    /** The first stream's first page that completes an audio packet (a
        position neither 0 nor -1) is also its last: all its audio lies on
        one page, as in a clip of a second or less. */
    bool firstStreamOnOnePage = false;
};

Chain follow (const juce::File& file);

/** The end of the first page that completes an audio packet (the first page
    after the headers, whose granule position is neither 0 nor -1), or -1
    when none is found in the file's first megabyte. */
juce::int64 firstAudioPageEnd (const juce::File& file);
} // namespace OggPages
