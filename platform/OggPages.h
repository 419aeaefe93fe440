#pragma once

#include <juce_core/juce_core.h>

/** What the pages of an Ogg file show that FFmpeg's demuxer does not tell:
    whether the file ends where its stream does, and where its audio begins.
*/
namespace OggPages
{
/** True when the file ends with a complete page flagged as the stream's
    last. A file cut short ends without one (Ogg headers announce no length,
    so this is how a cut file shows). */
bool endsWithItsLastPage (const juce::File& file);

/** The end of the first page that completes an audio packet (the first page
    after the headers, whose granule position is neither 0 nor -1), or -1
    when none is found in the file's first megabyte. */
juce::int64 firstAudioPageEnd (const juce::File& file);
} // namespace OggPages
