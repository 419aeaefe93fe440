#include "multitrack/MixDown.h"

#include "document/StoreWriter.h"

#include <algorithm>

namespace MixDown
{
namespace
{
/** Releases the mapped pages of every clip's source under the timeline range [from - count, from). */
void releaseSourcesBefore (const SessionPlan& plan, juce::int64 from, juce::int64 count)
{
    const auto a = from - count;
    if (from <= 0)
        return;

    for (const auto& track : plan.tracks)
        for (const auto& clip : track.clips)
        {
            const auto overlapStart = std::max (a, clip.start);
            const auto overlapEnd = std::min (from, clip.end());
            if (overlapEnd > overlapStart && clip.store != nullptr)
                clip.store->releasePages (clip.offset + (overlapStart - clip.start), clip.offset + (overlapEnd - clip.start));
        }
}
} // namespace

juce::String mixName (const juce::String& sessionFile)
{
    if (sessionFile.isEmpty())
        return "Session mix";

    // The name up to its last dot, unless that dot is its first character.
    const auto name = juce::File (sessionFile).getFileName();
    const int dot = name.lastIndexOfChar ('.');
    return (dot > 0 ? name.substring (0, dot) : name) + " mix";
}

bool render (Session& session, MixJob& job, const std::function<bool (float)>& progress)
{
    job.result = nullptr;
    if (job.plan == nullptr)
        job.plan = session.getPlan();

    const auto& plan = *job.plan;
    SessionEngine engine;

    const auto start = std::max<juce::int64> (job.start, 0);
    const auto end = std::max (job.end, start);
    const auto total = end - start;

    StoreWriter writer (2);
    juce::AudioBuffer<float> block (2, chunkSize);

    for (juce::int64 chunk = start; chunk < end; chunk += chunkSize)
    {
        const int n = (int) std::min<juce::int64> (end - chunk, chunkSize);

        block.clear (0, n);

        for (int k = 0; k < n; k += SessionEngine::engineBlock)
            engine.render (plan, block, k, std::min (SessionEngine::engineBlock, n - k), chunk + k);

        if (! writer.appendBuffer (block, 0, n))
            return false;

        // The sources' pages a chunk behind this one are done with (the one
        // just behind may still be read by a plug-in's latency compensation):
        // dropping them keeps an hour's mix-down from making the whole of
        // every source resident.
        releaseSourcesBefore (plan, chunk - chunkSize, chunkSize);

        if (progress && ! progress ((float) ((double) (chunk + n - start) / (double) total)))
            return false;
    }

    job.result = writer.finish();
    return job.result != nullptr;
}
} // namespace MixDown
