#include "playback/PlayRequests.h"

void PlayRequests::setLoop (bool shouldLoop) noexcept
{
    requestedLoop = shouldLoop;
    loopRequest = (shouldLoop ? 1 : 0) * tagSpan + tagOf (requestSerial.load());
}

// Plain loads first: most blocks have nothing to take, and the exchange that
// takes a request is dearer. A request is taken only for the range taken
// last, and only by a compare-exchange: one written meanwhile (a newer
// seek, more skips, a new range's reset) stays for the next block.

bool PlayRequests::takeLoopChange (bool& loop) noexcept
{
    auto change = loopRequest.load (std::memory_order_relaxed);
    if (change == noLoopChange || tagOfValue (change) != tagOf (takenSerial))
        return false;

    if (! loopRequest.compare_exchange_strong (change, noLoopChange))
        return false;

    loop = valueOf (change) != 0;
    return true;
}

bool PlayRequests::takeSeek (juce::int64& target) noexcept
{
    auto seek = seekRequest.load (std::memory_order_relaxed);
    if (seek == noSeek || tagOfValue (seek) != tagOf (takenSerial))
        return false;

    if (! seekRequest.compare_exchange_strong (seek, noSeek))
        return false;

    target = valueOf (seek);
    return true;
}

bool PlayRequests::takeSkip (juce::int64& delta) noexcept
{
    auto skips = skipRequest.load (std::memory_order_relaxed);
    const auto tag = tagOf (takenSerial);
    if (tagOfValue (skips) != tag || valueOf (skips) == 0)
        return false;

    if (! skipRequest.compare_exchange_strong (skips, tag))
        return false;

    delta = valueOf (skips);
    return true;
}

void PlayRequests::publishPosition (juce::int64 newPosition) noexcept
{
    // Inside a window, so that a reader sees the position and its serial,
    // and the requests taken since beginTake, as one.
    const auto sequence = takeSequence.load (std::memory_order_relaxed);
    if ((sequence & 1) == 0)
        takeSequence.store (sequence + 1);

    position.store (newPosition);
    positionSerial.store (takenSerial);
    takeSequence.store ((sequence | 1) + 1);
}

void PlayRequests::markFinished() noexcept
{
    // Raised only: a finish the message thread reported must not go back.
    auto seen = finishedSerial.load();

    while (seen < takenSerial && ! finishedSerial.compare_exchange_weak (seen, takenSerial))
    {
    }
}

juce::int64 PlayRequests::getPosition() const noexcept
{
    return readSteady ([this] {
        return positionSerial.load() != requestSerial.load() ? requestedStart.load() : position.load();
    });
}

juce::int64 PlayRequests::getNextPosition (juce::int64 limit) const noexcept
{
    // A range clears the seek made before it, and a seek the skips.
    return readSteady ([this, limit] {
        const auto pendingSeek = seekRequest.load();
        const auto base = pendingSeek != noSeek ? valueOf (pendingSeek)
                        : positionSerial.load() != requestSerial.load() ? requestedStart.load() : position.load();
        const auto delta = valueOf (skipRequest.load());
        return delta == 0 ? base : skipped (base, delta, limit);
    });
}
