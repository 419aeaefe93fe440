#pragma once

#include "playback/SessionPlan.h"

/** Where the mix engine takes the audio of a clip's source from when it
    should not read the store through its memory mapping: a pass that goes
    through a whole session once (a mix-down) reads the files instead, so
    that hours of sources never become resident in the process
    (SessionEngine::readClipsThrough). The session player reads through the
    mapping, which its read-ahead keeps in RAM, and has no such reader.
*/
class ClipAudioReader
{
public:
    virtual ~ClipAudioReader() = default;

    /** Writes count samples of one channel of the clip's store, from source
        position start, into dest: exactly what clip.store->read gives
        (0 past the store's end, a channel the store lacks reads its last).
        The range lies in the part of the source the clip plays,
        [clip.offset, clip.offset + clip.length), as the engine's reads do. */
    virtual void read (const SessionPlan::Clip& clip, int channel, juce::int64 start, int count, float* dest) = 0;
};
