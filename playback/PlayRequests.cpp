#include "playback/PlayRequests.h"

void PlayRequests::setLoop (bool shouldLoop) noexcept
{
    requestedLoop = shouldLoop;
    loopRequest = shouldLoop ? 1 : 0;
}

// Plain loads first: most blocks have nothing to take, and the exchange that
// takes a request is dearer.

bool PlayRequests::takeLoopChange (bool& loop) noexcept
{
    if (loopRequest.load (std::memory_order_relaxed) == noLoopChange)
        return false;

    const int change = loopRequest.exchange (noLoopChange);
    if (change == noLoopChange)
        return false;

    loop = change != 0;
    return true;
}

bool PlayRequests::takeSeek (juce::int64& target) noexcept
{
    if (seekRequest.load (std::memory_order_relaxed) == noSeek)
        return false;

    const auto taken = seekRequest.exchange (noSeek);
    if (taken == noSeek)
        return false;

    target = taken;
    return true;
}

bool PlayRequests::takeSkip (juce::int64& delta) noexcept
{
    if (skipRequest.load (std::memory_order_relaxed) == 0)
        return false;

    delta = skipRequest.exchange (0);
    return delta != 0;
}

void PlayRequests::publishPosition (juce::int64 newPosition) noexcept
{
    // The position first: a reader that sees the new serial sees it too.
    position.store (newPosition);
    positionSerial.store (takenSerial);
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
    return positionSerial.load() != requestSerial.load() ? requestedStart.load() : position.load();
}

juce::int64 PlayRequests::getNextPosition (juce::int64 limit) const noexcept
{
    // A range clears the seek made before it, and a seek the skips.
    const auto pendingSeek = seekRequest.load();
    const auto base = pendingSeek != noSeek ? pendingSeek : getPosition();
    const auto delta = skipRequest.load();
    return delta == 0 ? base : skipped (base, delta, limit);
}
