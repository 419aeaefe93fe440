/*
 * Mixes a range of a session down to a new stereo store. withOwnInserts first builds a plan with
 * separate plug-in instances, which the caller puts in the job. render then walks the range in
 * chunks, has an engine of its own fill each chunk in smaller blocks, appends it to a writer and
 * reports progress.
 */
#include "multitrack/MixDown.h"

#include "document/StoreWriter.h"
#include "multitrack/ClipFileReader.h"
#include "plugins/PluginHost.h"

#include <algorithm>

namespace MixDown
{
juce::String mixName (const juce::String& sessionFile)
{
    if (sessionFile.isEmpty())
        return "Session mix";

    // The name up to its last dot, unless that dot is its first character.
    const auto name = juce::File (sessionFile).getFileName();
    // Only the last dot counts: "a.b.ses" gives "a.b mix", while ".ses" has its dot at 0 and stays
    // whole as ".ses mix".
    const int dot = name.lastIndexOfChar ('.');
    return (dot > 0 ? name.substring (0, dot) : name) + " mix";
}

SessionPlanPtr withOwnInserts (Session& session, const SessionPlan& plan, const Session::PluginFactory& factory,
                               juce::String& error)
{
    std::vector<SessionPlan::TrackPtr> tracks;
    tracks.reserve (plan.tracks.size());

    for (const auto& track : plan.tracks)
    {
        if (track->fx.empty())
        {
            tracks.push_back (track); // nothing of it is reached from two threads
            continue;
        }

        // The track is copied with its other settings, then its insert list is emptied and
        // refilled, so the source plan's inserts are left untouched.
        auto copy = std::make_shared<SessionPlan::Track> (*track);
        copy->fx.clear();

        for (const auto& fx : track->fx)
        {
            auto own = std::make_shared<TrackFx>();
            own->description = fx->description;
            own->bypass.store (fx->bypass.load());

            // An insert without an instance is still added below, so the slots keep their number
            // and order.
            if (fx->instance != nullptr)
            {
                // An empty factory takes the same failure path as a factory that returns null.
                own->instance = factory ? factory (fx->description, error) : nullptr;
                if (own->instance == nullptr)
                {
                    error = PluginHost::reportLoadFailure (fx->description,
                                                           error.isNotEmpty() ? error : "The plug-in could not be made");
                    return nullptr;
                }

                juce::MemoryBlock state;
                fx->instance->getStateInformation (state);
                // The live instance's state is carried over before preparing, so the mix uses its
                // current settings. The reset at the end clears audio left in the new instance's
                // buffers.
                own->instance->setStateInformation (state.getData(), (int) state.getSize());
                session.prepareInstance (*own->instance);
                own->instance->setNonRealtime (true);
                own->instance->reset();
            }

            copy->fx.push_back (std::move (own));
        }

        tracks.push_back (std::move (copy));
    }

    return SessionPlan::make (std::move (tracks), plan.sampleRate, plan.masterVolumeDb);
}

bool render (Session& session, MixJob& job, const std::function<bool (float)>& progress)
{
    // Cleared first, so every early return leaves the result null.
    job.result = nullptr;
    if (job.plan == nullptr)
        job.plan = session.getPlan();

    const auto& plan = *job.plan;
    SessionEngine engine;

    // The sources are read from their files into reused windows, not
    // through their mappings: an hour of eight tracks would otherwise fault
    // in gigabytes of pages and have to drop them again behind the mix.
    ClipFileReader sources;
    engine.readClipsThrough (&sources);

    // A negative start becomes 0 and an end before the start gives an empty range. The loop then
    // never runs, so the division by total cannot meet a zero.
    const auto start = std::max<juce::int64> (job.start, 0);
    const auto end = std::max (job.end, start);
    const auto total = end - start;

    StoreWriter writer (2);
    juce::AudioBuffer<float> block (2, chunkSize);

    for (juce::int64 chunk = start; chunk < end; chunk += chunkSize)
    {
        // The last chunk may be short: 100000 samples are written as 65536 and then 34464.
        const int n = (int) std::min<juce::int64> (end - chunk, chunkSize);

        block.clear (0, n);

        // k is the place in the buffer and chunk + k the place on the session's timeline. The last
        // block is cut to what remains of the chunk.
        for (int k = 0; k < n; k += SessionEngine::engineBlock)
            engine.render (plan, block, k, std::min (SessionEngine::engineBlock, n - k), chunk + k);

        if (! writer.appendBuffer (block, 0, n))
            return false;

        // The fraction is measured from start, not from 0, and reaches 1 with the last chunk.
        if (progress && ! progress ((float) ((double) (chunk + n - start) / (double) total)))
            return false;
    }

    job.result = writer.finish();
    return job.result != nullptr;
}
} // namespace MixDown
