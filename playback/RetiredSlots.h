#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <utility>

/** A queue through which the audio thread hands objects back to the message
    thread, so that what may be the last reference to one (a layout, a render
    plan) is let go of there and never in the callback.

    One writer (the audio thread: canRetire, retire) and one reader (the
    message thread: releaseAll). Retiring moves the object into a fixed slot
    and never allocates, locks or releases anything: a slot is always empty
    when it is written, because releaseAll moves each object out before it
    frees the slot. T is a holder whose moved-from state holds nothing
    (a shared_ptr, a unique_ptr).

    It holds up to capacity objects. The writer asks canRetire before it
    takes anything it might have to hand back, and leaves it untaken when
    the queue is full, until the reader has made room.
*/
template <typename T, int capacity>
class RetiredSlots
{
public:
    static_assert (capacity > 0);

    RetiredSlots() = default;

    /** Message thread, once the writer no longer runs: releases what is left. */
    ~RetiredSlots() { releaseAll(); }

    /** Writer: true when one more object fits. */
    bool canRetire() const noexcept { return fifo.getFreeSpace() > 0; }

    /** Writer: moves value into a free slot for the reader to release. Only
        after canRetire answered true; on a full queue value stays with the
        caller. */
    void retire (T&& value) noexcept
    {
        jassert (canRetire());
        const auto scope = fifo.write (1);
        scope.forEach ([this, &value] (int index) { slots[(size_t) index] = std::move (value); });
    }

    /** Reader: releases every object retired so far, on this thread, in the
        order they were retired. */
    void releaseAll()
    {
        const auto scope = fifo.read (fifo.getNumReady());
        scope.forEach ([this] (int index) { auto dying = std::move (slots[(size_t) index]); });
    }

private:
    // The fifo keeps one slot free to tell full from empty.
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<T, (size_t) capacity + 1> slots {};

    JUCE_DECLARE_NON_COPYABLE (RetiredSlots)
};
