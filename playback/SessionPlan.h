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

    Each track is a frozen piece of its own, and a track's clips are frozen
    in runs, each held by shared pointer, so that the plan after an edit
    reuses the pieces of the tracks and the runs of clips the edit left
    alone: moving one clip in a session of a million clips copies one run.
    A piece or run is released only with the last plan (or the session or
    undo step) that holds it, so it goes where plans go: never on the audio
    thread, which reads them through its plan and copies no pointer to one.
*/
struct SessionPlan
{
    /** A clip with the store its source held when the plan was made: a
        source may be given a new store later, the plan keeps this one. */
    struct Clip : SessionClip
    {
        SampleStorePtr store;
    };

    /** A stretch of a track's clips, frozen: runSize clips in a row of the
        track's list (a track's last run may hold fewer), with the timeline
        span they cover. An edit of one clip makes its run again and shares
        the others; the engine passes over a run none of whose clips plays
        in a block. */
    struct ClipRun
    {
        std::vector<Clip> clips;
        juce::int64 start = 0; // the earliest start of its clips
        juce::int64 end = 0;   // the latest end of its clips
    };

    using ClipRunPtr = std::shared_ptr<const ClipRun>;

    /** What the engine needs of a track. */
    struct Track
    {
        static constexpr size_t runSize = 256;

        float volumeDb = 0.0f;
        float pan = 0.0f;
        bool mute = false;
        bool solo = false;
        bool duck = false;
        std::vector<ClipRunPtr> runs; // the clips in list order: later clips win where clips overlap
        std::vector<TrackFxPtr> fx;
        size_t numClips = 0;
        juce::int64 length = 0;       // the end of its last clip

        /** The clip at an index of the track's list (below numClips). */
        const Clip& clip (size_t index) const noexcept { return runs[index / runSize]->clips[index % runSize]; }

        /** The frozen piece of a session track (message thread: it allocates). */
        static std::shared_ptr<const Track> make (const SessionTrack& track);

        /** The same, sharing the runs of previous, a piece of the track
            before an edit that changed clips in place only (as many clips
            as before, none moved to another place in the list): the runs
            listed in changedRuns are made again from the track's clips, the
            settings and inserts taken from the track. */
        static std::shared_ptr<const Track> make (const SessionTrack& track, const Track& previous,
                                                  const std::vector<size_t>& changedRuns);
    };

    using TrackPtr = std::shared_ptr<const Track>;

    /** A plan of the given tracks, every piece made new (message thread: it allocates). */
    static std::shared_ptr<SessionPlan> make (const std::vector<SessionTrack>& tracks, double sampleRate,
                                              float masterVolumeDb);

    /** A plan of pieces already made (none null), some of them perhaps
        shared with earlier plans (message thread: it allocates). */
    static std::shared_ptr<SessionPlan> make (std::vector<TrackPtr> tracks, double sampleRate,
                                              float masterVolumeDb);

    double sampleRate = 44100.0;
    float masterVolumeDb = 0.0f;
    std::vector<TrackPtr> tracks;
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
