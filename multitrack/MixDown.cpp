#include "multitrack/MixDown.h"

#include "document/StoreWriter.h"
#include "multitrack/ClipFileReader.h"

#include <algorithm>

namespace MixDown
{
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

    // The sources are read from their files into reused windows, not
    // through their mappings: an hour of eight tracks would otherwise fault
    // in gigabytes of pages and have to drop them again behind the mix.
    ClipFileReader sources;
    engine.readClipsThrough (&sources);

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

        if (progress && ! progress ((float) ((double) (chunk + n - start) / (double) total)))
            return false;
    }

    job.result = writer.finish();
    return job.result != nullptr;
}
} // namespace MixDown
