#include "playback/SessionPlan.h"

#include "playback/SessionEngine.h"

#include <algorithm>
#include <limits>

namespace
{
/** Run r of a track's clips, frozen with the stores their sources hold now. */
SessionPlan::ClipRunPtr makeRun (const std::vector<SessionClip>& clips, size_t r)
{
    constexpr auto runSize = SessionPlan::Track::runSize;
    const auto from = r * runSize;
    const auto to = std::min (clips.size(), from + runSize);

    auto run = std::make_shared<SessionPlan::ClipRun>();
    run->clips.reserve (to - from);
    run->start = std::numeric_limits<juce::int64>::max();

    for (auto i = from; i < to; ++i)
    {
        const auto& clip = clips[i];
        SessionPlan::Clip planned;
        static_cast<SessionClip&> (planned) = clip;
        planned.store = clip.source != nullptr ? clip.source->store : nullptr;
        run->start = std::min (run->start, clip.start);
        run->end = std::max (run->end, clip.end());
        run->clips.push_back (std::move (planned));
    }

    return run;
}

/** A new piece with the track's settings and inserts, and no clips yet. */
std::shared_ptr<SessionPlan::Track> settingsOf (const SessionTrack& from)
{
    auto track = std::make_shared<SessionPlan::Track>();
    track->volumeDb = from.volumeDb;
    track->pan = from.pan;
    track->mute = from.mute;
    track->solo = from.solo;
    track->duck = from.duck;
    track->fx = from.fx;
    track->numClips = from.clips.size();
    return track;
}

void measureLength (SessionPlan::Track& track)
{
    track.length = 0;
    for (const auto& run : track.runs)
        track.length = std::max (track.length, run->end);
}
} // namespace

std::shared_ptr<const SessionPlan::Track> SessionPlan::Track::make (const SessionTrack& from)
{
    auto track = settingsOf (from);
    const auto numRuns = (from.clips.size() + runSize - 1) / runSize;
    track->runs.reserve (numRuns);

    for (size_t r = 0; r < numRuns; ++r)
        track->runs.push_back (makeRun (from.clips, r));

    measureLength (*track);
    return track;
}

std::shared_ptr<const SessionPlan::Track> SessionPlan::Track::make (const SessionTrack& from, const Track& previous,
                                                                    const std::vector<size_t>& changedRuns)
{
    if (previous.numClips != from.clips.size())
        return make (from);

    auto track = settingsOf (from);
    track->runs = previous.runs;

    for (const auto r : changedRuns)
        if (r < track->runs.size())
            track->runs[r] = makeRun (from.clips, r);

    measureLength (*track);
    return track;
}

std::shared_ptr<SessionPlan> SessionPlan::make (const std::vector<SessionTrack>& sessionTracks, double rate,
                                               float masterDb)
{
    std::vector<TrackPtr> pieces;
    pieces.reserve (sessionTracks.size());

    for (const auto& track : sessionTracks)
        pieces.push_back (Track::make (track));

    return make (std::move (pieces), rate, masterDb);
}

std::shared_ptr<SessionPlan> SessionPlan::make (std::vector<TrackPtr> pieces, double rate, float masterDb)
{
    auto plan = std::make_shared<SessionPlan>();
    plan->sampleRate = rate;
    plan->masterVolumeDb = masterDb;
    plan->tracks = std::move (pieces);

    for (const auto& track : plan->tracks)
    {
        jassert (track != nullptr);
        plan->length = std::max (plan->length, track->length);
        plan->anySolo = plan->anySolo || track->solo;
    }

    return plan;
}

float SessionPlan::touchPages (juce::int64 from, juce::int64 to) const noexcept
{
    float sum = 0.0f;

    for (const auto& track : tracks)
    {
        for (size_t i = 0; i < track->numClips; ++i)
        {
            const auto& clip = track->clip (i);
            const auto a = std::max (from, clip.start);
            const auto b = std::min (to, clip.end());
            const SampleStore* store = clip.store.get();

            if (b > a && store != nullptr)
                sum += store->touchPages (clip.offset + (a - clip.start), b - a);
        }
    }

    return sum;
}

int SessionPlan::longestLatency() const noexcept
{
    int longest = 0;

    for (const auto& track : tracks)
        longest = std::max (longest, SessionEngine::pluginLatency (track->fx));

    return longest;
}
