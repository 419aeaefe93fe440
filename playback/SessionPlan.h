#pragma once

#include "playback/SessionTypes.h"

#include <memory>
#include <vector>

/** What the mix engine plays: a frozen copy of a session's tracks (clips
    with their sources, offsets, fades and envelopes, and the insert
    chains), its rate and its master volume.

    The session builds a new plan on the message thread after every edit and
    never changes one it has handed out, so the audio thread, a mix-down and
    an offline render each read theirs without a lock. A plan shares its
    sources and inserts with the session; whoever lets go of a plan last
    must be on the message thread or a worker, never the audio thread.
*/
struct SessionPlan
{
    /** A clip with the store its source held when the plan was made: a
        source may be given a new store later, the plan keeps this one. */
    struct Clip : SessionClip
    {
        SampleStorePtr store;
    };

    /** What the engine needs of a track. */
    struct Track
    {
        float volumeDb = 0.0f;
        float pan = 0.0f;
        bool mute = false;
        bool solo = false;
        bool duck = false;
        std::vector<Clip> clips;   // later clips win where clips overlap
        std::vector<TrackFxPtr> fx;
    };

    /** A plan of the given tracks (message thread: it allocates). */
    static std::shared_ptr<SessionPlan> make (const std::vector<SessionTrack>& tracks, double sampleRate,
                                              float masterVolumeDb);

    double sampleRate = 44100.0;
    float masterVolumeDb = 0.0f;
    std::vector<Track> tracks;
    bool anySolo = false;
    juce::int64 length = 0; // the end of the last clip

    /** Reads one sample of every memory page the clips play in the timeline
        range [from, to), so that a later read of them finds them in RAM.
        Gives a sum only so that no read is optimised away. */
    float touchPages (juce::int64 from, juce::int64 to) const noexcept;

    /** The longest insert latency of any track, in samples: how far ahead
        of the play position the engine reads. */
    int longestLatency() const noexcept;
};

using SessionPlanPtr = std::shared_ptr<const SessionPlan>;
