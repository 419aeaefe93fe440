#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>

/** What the message thread asks of a player (a range to play, a seek, skips,
    a loop change), taken whole by the audio thread at the top of a block,
    and where playback stands, for any thread's questions.

    A range (start, end, loop) is written between two increments of a serial
    that is odd while it is being written. The audio thread takes it only
    when the serial was even and the same before and after its reads, else
    at a later block, so it never plays the start of one range with the end
    of another. A player's own parts of the request (a mode, a rate) are
    written and read inside the same window through the callbacks
    publishRange and takeRange are given. The same fields answer the other
    threads, so the range is stored once.

    A seek, a loop change and the sum of the skips since the last block are
    each taken by one exchange: a skip pressed while a block renders adds to
    wherever playback has got to, and none is lost. A new range drops the
    seek, skips and loop change made for the one before.

    The audio thread publishes the position it plays with the serial of the
    range it belongs to, so getNextPosition answers where playback goes on
    from once the audio thread has taken what was asked, and a range counts
    as finished only once the audio thread has finished that very range.
*/
class PlayRequests
{
public:
    PlayRequests() = default;

    //==========================================================================
    // Message thread (the one writer).

    /** Requests [start, max (start, end)), looped or not; writeOwn() writes
        the player's own parts of the request inside the same window. */
    template <typename WriteOwn>
    void publishRange (juce::int64 start, juce::int64 end, bool loop, WriteOwn&& writeOwn) noexcept
    {
        seekRequest = noSeek;
        skipRequest = 0;
        loopRequest = noLoopChange;

        const auto serial = requestSerial.load();
        requestSerial = serial + 1;
        requestedStart = start;
        requestedEnd = std::max (start, end);
        requestedLoop = loop;
        writeOwn();
        requestSerial = serial + 2;
    }

    void publishRange (juce::int64 start, juce::int64 end, bool loop) noexcept
    {
        publishRange (start, end, loop, [] {});
    }

    /** Requests playback to go on from target (at least 0), dropping the
        skips made before: prepare (target) runs before the audio thread can
        see it. */
    template <typename Prepare>
    void seek (juce::int64 target, Prepare&& prepare)
    {
        target = std::max ((juce::int64) 0, target);
        prepare (target);
        skipRequest = 0;
        seekRequest = target;
    }

    /** Adds a skip by delta, kept on its own inside [0, max (next, limit)]
        where next is getNextPosition (limit): prepare (to) runs with where it
        lands before the audio thread can see it. */
    template <typename Prepare>
    void skip (juce::int64 delta, juce::int64 limit, Prepare&& prepare)
    {
        const auto from = getNextPosition (limit);
        const auto to = skipped (from, delta, limit);
        prepare (to);
        skipRequest += to - from;
    }

    /** Changes the looping of the range requested last. */
    void setLoop (bool shouldLoop) noexcept;

    /** Reports the range requested last as finished at once. */
    void finishNow() noexcept { finishedSerial = requestSerial.load(); }

    //==========================================================================
    // Audio thread.

    /** True when a range was requested since the last one taken and could be
        read whole; readOwn() reads the player's own parts inside the same
        window, to be used only when this answers true. */
    template <typename ReadOwn>
    bool takeRange (juce::int64& start, juce::int64& end, bool& loop, ReadOwn&& readOwn) noexcept
    {
        const auto serial = requestSerial.load (std::memory_order_acquire);

        if (serial == takenSerial || (serial & 1) != 0)
            return false;

        const auto newStart = requestedStart.load();
        const auto newEnd = requestedEnd.load();
        const bool newLoop = requestedLoop.load();
        readOwn();

        // Taken only when no new request was written meanwhile; else next block.
        if (requestSerial.load() != serial)
            return false;

        takenSerial = serial;
        start = newStart;
        end = newEnd;
        loop = newLoop;
        return true;
    }

    bool takeRange (juce::int64& start, juce::int64& end, bool& loop) noexcept
    {
        return takeRange (start, end, loop, [] {});
    }

    /** Each true when there is one to take, which it then takes. */
    bool takeLoopChange (bool& loop) noexcept;
    bool takeSeek (juce::int64& target) noexcept;
    bool takeSkip (juce::int64& delta) noexcept;

    /** Publishes the position the range taken last plays at. */
    void publishPosition (juce::int64 position) noexcept;

    /** Reports the range taken last as finished. */
    void markFinished() noexcept;

    /** True when the range taken last was reported finished (by either thread). */
    bool isTakenRangeFinished() const noexcept      { return finishedSerial.load() >= takenSerial; }

    //==========================================================================
    // Any thread.

    /** True when the range requested last has finished (or none was requested). */
    bool isFinished() const noexcept                { return finishedSerial.load() >= requestSerial.load(); }

    /** The range requested last, and whether it loops. */
    juce::int64 getStart() const noexcept           { return requestedStart.load(); }
    juce::int64 getEnd() const noexcept             { return requestedEnd.load(); }
    bool isLooping() const noexcept                 { return requestedLoop.load(); }

    /** Where the range requested last plays: its start until the audio
        thread has taken it, then the position it publishes. */
    juce::int64 getPosition() const noexcept;

    /** Where playback goes on from once the audio thread has taken the
        requests made so far, a pending skip kept inside [0, max (base, limit)]. */
    juce::int64 getNextPosition (juce::int64 limit) const noexcept;

private:
    static constexpr juce::int64 noSeek = -1;
    static constexpr int noLoopChange = -1;

    /** Where a skip by delta from base lands: inside [0, max (base, limit)]. */
    static juce::int64 skipped (juce::int64 base, juce::int64 delta, juce::int64 limit) noexcept
    {
        return juce::jlimit ((juce::int64) 0, std::max (base, limit), base + delta);
    }

    // Written by the message thread.
    std::atomic<juce::uint32> requestSerial { 0 };
    std::atomic<juce::int64> requestedStart { 0 };
    std::atomic<juce::int64> requestedEnd { 0 };
    std::atomic<bool> requestedLoop { false };
    std::atomic<juce::int64> seekRequest { noSeek };
    std::atomic<juce::int64> skipRequest { 0 };
    std::atomic<int> loopRequest { noLoopChange };

    // Published by the audio thread.
    std::atomic<juce::int64> position { 0 };
    std::atomic<juce::uint32> positionSerial { 0 };   // the range position belongs to
    std::atomic<juce::uint32> finishedSerial { 0 };

    // Audio thread only.
    juce::uint32 takenSerial = 0;

    JUCE_DECLARE_NON_COPYABLE (PlayRequests)
};
