#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** A ring of input samples with one writer (the audio thread) and one reader
    (the thread that drains it), each moving only its own position.

    write() copies channel c of the ring from input c (silence where that
    input is missing) and counts the samples that find the ring full; read()
    hands the reader what is ready as at most two spans of the channels.
    One slot always stays free, so a ring of n samples holds n - 1.

    prepare() is the only call that allocates, and it may not run while the
    audio thread writes; write() never locks or allocates.
*/
class InputRing
{
public:
    InputRing() = default;

    /** Sizes the ring (at least 2 samples) and empties it; allocates only
        when the size changes. The count of lost samples stays until reset(). */
    void prepare (int numChannels, int numSamples);

    /** Reading thread: drops what the ring holds and starts counting lost
        samples afresh. */
    void reset() noexcept;

    /** Audio thread: appends numSamples of every ring channel, channel c
        from inputs[c] on from sample start (silence when c >= numInputs or
        inputs[c] is null). What does not fit is lost and counted. Returns
        the samples written. */
    int write (const float* const* inputs, int numInputs, int numSamples, int start = 0) noexcept;

    /** Reading thread: calls visit (start, count) for each span of what is
        ready, in order (at most two), then frees those samples. Returns the
        samples read. */
    template <typename Visit>
    int read (Visit&& visit)
    {
        const int read = readPosition.load (std::memory_order_relaxed);
        const int ready = readyFrom (read, writePosition.load (std::memory_order_acquire));
        if (ready <= 0)
            return 0;

        const int first = juce::jmin (ready, size - read);
        visit (read, first);
        if (ready > first)
            visit (0, ready - first);

        readPosition.store ((read + ready) % size, std::memory_order_release);
        return ready;
    }

    /** A channel's samples, indexed by the starts read() hands out. */
    const float* channel (int c) const noexcept        { return data[c]; }

    int getNumChannels() const noexcept                 { return buffer.getNumChannels(); }

    /** Samples per channel, one more than the ring holds at once. */
    int getSize() const noexcept                        { return size; }

    /** Samples written and not yet read. */
    int getNumReady() const noexcept;

    /** Samples per channel lost to a full ring since the last reset(). */
    juce::int64 getDroppedSamples() const noexcept      { return droppedSamples.load(); }

private:
    int readyFrom (int read, int write) const noexcept  { return write >= read ? write - read : write + size - read; }

    juce::AudioBuffer<float> buffer;
    float* const* data = nullptr;   // taken once in prepare(), so writing never touches the buffer's bookkeeping
    int size = 0;
    std::atomic<int> readPosition { 0 };
    std::atomic<int> writePosition { 0 };
    std::atomic<juce::int64> droppedSamples { 0 };

    JUCE_DECLARE_NON_COPYABLE (InputRing)
};
