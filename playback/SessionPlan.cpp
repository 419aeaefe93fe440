/*
 * Turns a session's tracks into the plan the engine plays, then answers questions about the
 * finished copy. Making it copies each clip and gathers the length and the solo flag along the
 * way, so later readers need not search the tracks for them.
 */
#include "playback/SessionPlan.h"

#include "playback/SessionEngine.h"

#include <algorithm>

std::shared_ptr<SessionPlan> SessionPlan::make (const std::vector<SessionTrack>& sessionTracks, double rate,
                                               float masterDb)
{
    auto plan = std::make_shared<SessionPlan>();
    plan->sampleRate = rate;
    plan->masterVolumeDb = masterDb;
    plan->tracks.reserve (sessionTracks.size());

    for (const auto& from : sessionTracks)
    {
        Track track;
        track.volumeDb = from.volumeDb;
        track.pan = from.pan;
        track.mute = from.mute;
        track.solo = from.solo;
        track.duck = from.duck;
        track.fx = from.fx;
        track.clips.reserve (from.clips.size());

        for (const auto& clip : from.clips)
        {
            Clip planned;
            static_cast<SessionClip&> (planned) = clip;
            // A clip without a source keeps a null store: it still counts towards the length, and
            // touchPages passes over it.
            planned.store = clip.source != nullptr ? clip.source->store : nullptr;
            plan->length = std::max (plan->length, clip.end());
            track.clips.push_back (std::move (planned));
        }

        plan->anySolo = plan->anySolo || track.solo;
        plan->tracks.push_back (std::move (track));
    }

    return plan;
}

float SessionPlan::touchPages (juce::int64 from, juce::int64 to) const noexcept
{
    float sum = 0.0f;

    for (const auto& track : tracks)
    {
        for (const auto& clip : track.clips)
        {
            // Clips the range to the part this clip covers, then maps it into the store. With
            // start 1000, offset 200 and from 1500, reading begins at 200 + 500 = 700.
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

    // The maximum, not the sum, because each track has a chain of its own: chains of 100 and 250
    // samples give 250.
    for (const auto& track : tracks)
        longest = std::max (longest, SessionEngine::pluginLatency (track.fx));

    return longest;
}
