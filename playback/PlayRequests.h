#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <thread>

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
    each one atomic value tagged with the serial of the range they were
    asked for: a skip pressed while a block renders adds to wherever
    playback has got to, and none is lost. A new range drops the seek,
    skips and loop change made for the one before, and what is asked after
    it waits for the block that takes it: a seek made right after a new
    range is never taken with the old one and then lost to the new.

    The audio thread takes the requests and publishes the position that
    follows from them inside one window (beginTake, then publishPosition),
    with the serial of the range the position belongs to; a reader retries
    while a window is open or one closed during its read, so it sees the
    position and the requests as one value, never a request gone and the
    position it leads to not yet there. getNextPosition thus answers where
    playback goes on from once the audio thread has taken what was asked,
    and a range counts as finished only once the audio thread has finished
    that very range.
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
        const auto serial = requestSerial.load();
        seekRequest = noSeek;
        skipRequest = tagOf (serial + 2);
        loopRequest = noLoopChange;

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
        const auto tag = tagOf (requestSerial.load());
        skipRequest = tag;
        seekRequest = target * tagSpan + tag;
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
        skipRequest += (to - from) * tagSpan;
    }

    /** Changes the looping of the range requested last. */
    void setLoop (bool shouldLoop) noexcept;

    /** Reports the range requested last as finished at once. */
    void finishNow() noexcept { finishedSerial = requestSerial.load(); }

    //==========================================================================
    // Audio thread.

    /** Opens the window in which the requests are taken; the next
        publishPosition closes it. */
    void beginTake() noexcept                       { takeSequence.fetch_add (1); }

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

    /** Publishes the position the range taken last plays at, closing the
        window beginTake opened (or as a window of its own). */
    void publishPosition (juce::int64 position) noexcept;

    /** Reports the range taken last as finished. */
    void markFinished() noexcept;

    /** Reports that a block of the range taken last was played (heard, not
        silence held while the player readies itself). */
    void markSounded() noexcept                     { soundedSerial.store (takenSerial); }

    /** True when the range taken last was reported finished (by either thread). */
    bool isTakenRangeFinished() const noexcept      { return finishedSerial.load() >= takenSerial; }

    //==========================================================================
    // Any thread.

    /** True when the range requested last has finished (or none was requested). */
    bool isFinished() const noexcept                { return finishedSerial.load() >= requestSerial.load(); }

    /** True once a block of the range requested last was played (or none was requested). */
    bool hasSounded() const noexcept                { return soundedSerial.load() == requestSerial.load(); }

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
    // A seek, the skips and a loop change carry the low bits of the serial
    // of the range they were asked for: value * tagSpan + tag.
    static constexpr juce::int64 tagSpan = 65536;
    static constexpr juce::int64 noSeek = -1;
    static constexpr juce::int64 noLoopChange = -1;

    static juce::int64 tagOf (juce::uint32 serial) noexcept     { return (juce::int64) (serial % (juce::uint32) tagSpan); }
    static juce::int64 tagOfValue (juce::int64 value) noexcept  { return value & (tagSpan - 1); }
    static juce::int64 valueOf (juce::int64 tagged) noexcept    { return (tagged - tagOfValue (tagged)) / tagSpan; }

    /** Runs read until it ran while no take window was open or closed. */
    template <typename Read>
    auto readSteady (Read&& read) const noexcept
    {
        for (;;)
        {
            const auto before = takeSequence.load();
            if ((before & 1) == 0)
            {
                const auto value = read();
                if (takeSequence.load() == before)
                    return value;
            }
            std::this_thread::yield();
        }
    }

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
    std::atomic<juce::int64> loopRequest { noLoopChange };

    // Published by the audio thread.
    std::atomic<juce::uint32> takeSequence { 0 };     // odd while a take window is open
    std::atomic<juce::int64> position { 0 };
    std::atomic<juce::uint32> positionSerial { 0 };   // the range position belongs to
    std::atomic<juce::uint32> finishedSerial { 0 };
    std::atomic<juce::uint32> soundedSerial { 0 };    // the range last heard

    // Audio thread only.
    juce::uint32 takenSerial = 0;

    JUCE_DECLARE_NON_COPYABLE (PlayRequests)
};
