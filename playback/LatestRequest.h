#pragma once

#include <array>
#include <atomic>

/** A value one thread writes and one other thread reads whole, without a
    lock: the writer fills a slot of its own and publishes it with one
    exchange, the reader takes the newest published slot with one exchange.
    A reader never sees a value half written, and of several values written
    between two takes it gets the last one.

    Three slots: the writer's, the reader's, and the one between them. The
    index of the one between carries a flag saying it holds a value the
    reader has not taken yet. T is copied, so it should be a few plain fields.
*/
template <typename T>
class LatestRequest
{
public:
    /** Writer: publishes value as the newest. */
    void publish (const T& value) noexcept
    {
        slots[(size_t) writeIndex] = value;
        writeIndex = middle.exchange (writeIndex | freshFlag, std::memory_order_acq_rel) & indexMask;
    }

    /** Reader: when a value was published since the last take, copies the
        newest into value and answers true; else leaves value alone. */
    bool take (T& value) noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & freshFlag) == 0)
            return false;

        readIndex = middle.exchange (readIndex, std::memory_order_acq_rel) & indexMask;
        value = slots[(size_t) readIndex];
        return true;
    }

    /** True while a published value waits to be taken (any thread). */
    bool isPending() const noexcept { return (middle.load() & freshFlag) != 0; }

private:
    static constexpr int freshFlag = 4, indexMask = 3;

    std::array<T, 3> slots {};
    int writeIndex = 0;               // writer only
    int readIndex = 1;                // reader only
    std::atomic<int> middle { 2 };
};
