#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Decoded samples waiting to be read, one queue a channel.

    Samples still to be skipped on the way to a wanted position (skipNext)
    are dropped as they arrive instead of being kept. Storage handed out from
    the front is reused once it makes up most of the queue.
*/
class PlanarSampleQueue
{
public:
    /** Starts the queue over with this many channels, empty. */
    void setChannels (int channels) { queues.assign ((size_t) channels, {}); head = 0; }
    int getNumChannels() const noexcept { return (int) queues.size(); }

    /** The samples queued in each channel. */
    int size() const noexcept { return queues.empty() ? 0 : (int) (queues[0].size() - head); }

    /** The queued samples of a channel, from the front. */
    const float* channel (int index) const noexcept { return queues[(size_t) index].data() + head; }

    /** Appends samples [from, to) of each plane (a frame with fewer channels
        than the queue repeats its last one), less any still to be skipped. */
    void append (const float* const* planes, int from, int to, int planeCount);

    /** Appends `count` samples of silence to every channel. */
    void appendSilence (juce::int64 count);

    /** Removes `count` samples from the front. */
    void pop (int count);

    /** Drops every queued sample (those to be skipped stay to be skipped). */
    void clear();

    /** Drops the next `count` samples to arrive. */
    void skipNext (juce::int64 count) noexcept { skip += count; }
    juce::int64 getPendingSkip() const noexcept { return skip; }
    void cancelSkip() noexcept { skip = 0; }

private:
    std::vector<std::vector<float>> queues;
    size_t head = 0;
    juce::int64 skip = 0;
    std::vector<float> silence;
};
