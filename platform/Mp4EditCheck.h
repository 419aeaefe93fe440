#pragma once

#include <juce_core/juce_core.h>

/** Checks an MPEG-4 track's edit list against its track header.

    The edit list says which stretch of the decoded media is the track: in
    AAC files it cuts off the encoder's priming samples at the start and its
    padding at the end. A damaged edit list is ignored by the demuxer, so the
    priming stays in front of the audio and everything comes that much late,
    with no error. Two things in the file show it:

    - the edit list's own layout: its entry count and version must fill its
      box exactly (a demuxer in strict mode refuses one that does not);
    - the track header's duration, which the format defines as the sum of
      the edits' durations (or the media's duration, without edits): it must
      match the length the demuxer arrives at, to within one tick of the
      movie's time scale;
    - the media's own duration (its time-to-sample table): the edit must
      play it to its end, short of less than two frames of padding. An
      edit that ends well before it (a movie time scale that lies) cuts
      off audio that decodes.

    Fragmented files (whose durations are in the fragments) and edit lists
    with empty edits or several entries are not compared by duration: the
    demuxer's length for them may differ from the header's in clean files.
*/
namespace Mp4EditCheck
{
/** What the check found. */
struct Verdict
{
    /** The edit list is damaged or disagrees with the track header. */
    bool editsDisagree = false;

    /** The edit ends well before the media does: the audio it leaves out
        decodes, and lies from mediaStart to mediaEnd (seconds of the
        media, mediaStart being where the edit starts it). */
    bool cutsDecodableAudio = false;
    double mediaStart = 0.0, mediaEnd = 0.0;
};

/** Checks the edit list of the track with the given id, given the length in
    seconds the demuxer found for that track (negative when it found none:
    the track header is then not compared). Finds nothing when the file
    shows nothing wrong or cannot be walked (the demuxer has already judged
    its structure). */
Verdict check (const juce::File& file, int trackId, double demuxedSeconds, double sampleRate);
} // namespace Mp4EditCheck
