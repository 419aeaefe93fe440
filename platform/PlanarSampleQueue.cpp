/*
 * Keeps decoded samples in one vector a channel, with one head index shared by all: append first
 * uses up any pending skip, then adds at the back, and pop moves head on without moving samples.
 */
#include "platform/PlanarSampleQueue.h"

#include <algorithm>

void PlanarSampleQueue::append (const float* const* planes, int from, int to, int planeCount)
{
    if (skip > 0)
    {
        const auto dropped = (int) std::min<juce::int64> (skip, to - from);
        from += dropped;
        skip -= dropped;
    }

    if (from >= to)
        return;

    // Compact the queues once most of their storage has been handed out.
    if (head > 0 && head * 2 >= queues[0].size())
    {
        // At least half was handed out, so the erase moves no more samples than were popped.
        for (auto& q : queues)
            q.erase (q.begin(), q.begin() + (std::ptrdiff_t) head);
        head = 0;
    }

    for (size_t c = 0; c < queues.size(); ++c)
    {
        // With 2 planes and 4 queues, the queues take planes 0, 1, 1, 1.
        const auto* source = planes[std::min ((int) c, planeCount - 1)];
        queues[c].insert (queues[c].end(), source + from, source + to);
    }
}

void PlanarSampleQueue::appendSilence (juce::int64 count)
{
    while (count > 0)
    {
        const int n = (int) std::min<juce::int64> (count, 65536);
        silence.assign ((size_t) n, 0.0f);
        std::vector<const float*> planes (queues.size(), silence.data());
        append (planes.data(), 0, n, (int) queues.size());
        count -= n;
    }
}

void PlanarSampleQueue::pop (int count)
{
    if (count <= 0 || queues.empty())
        return;

    head += (size_t) count;
    if (head >= queues[0].size())
        clear();
}

void PlanarSampleQueue::clear()
{
    for (auto& q : queues)
        q.clear();
    head = 0;
}
