#include "playback/SessionPlayer.h"

#include <algorithm>

namespace
{
// The read-ahead keeps this much ahead of the position in RAM.
constexpr double warmSeconds = 2.0;
} // namespace

SessionPlayer::SessionPlayer (SessionPlans& sessionToPlay)
    : session (sessionToPlay)
{
    // Another player may have taken the newest plan already.
    session.offerNewestPlan();
    readAhead = std::make_unique<PlaybackReadAhead> (
        [this]() -> PlaybackReadAhead::Held { return session.getPlan(); },
        [] (const void* plan, const PlaybackReadAhead::Span& span) {
            static_cast<const SessionPlan*> (plan)->touchPages (span.from, span.to);
        },
        [this] (PlaybackReadAhead::Spans& spans) { return spansToKeepWarm (spans); });
}

SessionPlayer::~SessionPlayer()
{
    readAhead = nullptr;
    releaseRetired();
    playing = nullptr;
}

void SessionPlayer::prepareToPlay (int, double) {}

void SessionPlayer::releaseResources() {}

void SessionPlayer::releaseRetired()
{
    // The slots are moved out and let go of here, on the message thread.
    const auto scope = retiredFifo.read (retiredFifo.getNumReady());
    scope.forEach ([this] (int index) { auto dying = std::move (retiredSlots[(size_t) index]); });

    if (readAhead != nullptr)
        readAhead->releaseRetired();
}

void SessionPlayer::raisePeak (std::atomic<float>& peak, float value) noexcept
{
    // Only the audio thread raises a peak; the meter only takes it by exchange.
    peak.store (std::max (value, peak.load()));
}

void SessionPlayer::followSessionPlan() noexcept
{
    // Only with room to hand the box back: it ends up holding the plan
    // played so far, which may be the last reference to it.
    if (retiredFifo.getFreeSpace() < 1)
        return;

    auto box = session.takeNewestPlan();
    if (box == nullptr)
        return; // nothing new

    if (*box != nullptr)
    {
        std::swap (*box, playing);
        playingRate.store (playing->sampleRate, std::memory_order_relaxed);
        playingLatency.store (playing->longestLatency(), std::memory_order_relaxed);
    }

    // Every box goes back, even an empty one: it is deleted on the message thread.
    const auto scope = retiredFifo.write (1);
    scope.forEach ([this, &box] (int index) { retiredSlots[(size_t) index] = std::move (box); });
}

void SessionPlayer::markFinished() noexcept
{
    rangeDone = true;
    finishedSerial.store (takenSerial);
}

void SessionPlayer::takeRequests() noexcept
{
    if (RangeRequest range; rangeRequests.take (range))
    {
        takenSerial = range.serial;
        loopStart = range.start;
        endPosition = range.end;
        looping = range.loop;
        playPosition = range.start;
        rangeDone = false;
        engine.requestReset();
    }

    // Plain loads first: most blocks have nothing to take, and the exchange
    // that takes a request is dearer.
    if (loopRequest.load (std::memory_order_relaxed) != noLoopChange)
        if (const int loop = loopRequest.exchange (noLoopChange); loop != noLoopChange)
            looping = loop != 0;

    if (seekRequest.load (std::memory_order_relaxed) != noSeek)
    {
        if (const auto target = seekRequest.exchange (noSeek); target != noSeek)
        {
            playPosition = target;
            engine.requestReset();
        }
    }

    if (skipRequest.load (std::memory_order_relaxed) != 0)
    {
        if (const auto delta = skipRequest.exchange (0); delta != 0)
        {
            playPosition = juce::jlimit ((juce::int64) 0, std::max (playPosition, endPosition), playPosition + delta);
            engine.requestReset();
        }
    }
}

void SessionPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* buffer = info.buffer;
    if (buffer == nullptr)
        return;

    const int s = info.startSample, n = info.numSamples;
    buffer->clear (s, n);
    followSessionPlan();
    takeRequests();
    position.store (playPosition);
    positionSerial.store (takenSerial);

    if (rangeDone || n <= 0 || playing == nullptr)
        return;

    // A session without clips plays nothing, not even its inserts: the first
    // clip added sets the session's rate, and the message thread prepares
    // the inserts for it before it publishes a plan that holds the clip.
    if (playing->length <= 0)
        return;

    // After a start, seek or skip the inserts are fed their pre-roll a
    // block's worth at a time while the output waits in silence, so no
    // block takes much longer than a steady one.
    engine.setLoop (loopStart, looping ? endPosition : loopStart);
    if (playPosition >= endPosition && looping && endPosition > loopStart)
        playPosition = loopStart;
    if (playPosition < endPosition && ! engine.prime (*playing, playPosition, n))
    {
        position.store (playPosition);
        return;
    }

    for (int done = 0; done < n;)
    {
        if (playPosition >= endPosition)
        {
            if (! looping || endPosition <= loopStart)
            {
                markFinished();
                break;
            }

            // The inserts play on: their input already runs on through the loop.
            playPosition = loopStart;
        }

        const int k = (int) std::min<juce::int64> (endPosition - playPosition, n - done);
        engine.render (*playing, *buffer, s + done, k, playPosition);
        playPosition += k;
        done += k;
    }

    position.store (playPosition);

    if (buffer->getNumChannels() == 1)
    {
        const float m = std::max (buffer->getMagnitude (0, s, n), peakL.load());
        peakL = m;
        peakR = m;
    }
    else if (buffer->getNumChannels() > 1)
    {
        raisePeak (peakL, buffer->getMagnitude (0, s, n));
        raisePeak (peakR, buffer->getMagnitude (1, s, n));
    }
}

int SessionPlayer::spansToKeepWarm (PlaybackReadAhead::Spans& spans) const noexcept
{
    if (isFinished())
        return 0;

    // Inserts with latency read ahead of the position by that much.
    const auto ahead = (juce::int64) (playingRate.load (std::memory_order_relaxed) * warmSeconds)
                     + playingLatency.load (std::memory_order_relaxed);
    const auto p = getNextReadPosition();
    const auto stop = requestedEnd.load();
    const auto first = requestedStart.load();
    int count = 0;
    spans[(size_t) count++] = { p, std::min (p + ahead, stop + playingLatency.load (std::memory_order_relaxed)) };

    if (requestedLoop.load())
        spans[(size_t) count++] = { first, std::min (first + ahead, stop) };

    return count;
}

void SessionPlayer::warmUp (juce::int64 from) const
{
    if (const auto plan = session.getPlan())
        plan->touchPages (from, from + (juce::int64) plan->sampleRate + plan->longestLatency());
}

void SessionPlayer::setNextReadPosition (juce::int64 newPosition)
{
    releaseRetired();
    const auto target = std::max ((juce::int64) 0, newPosition);
    warmUp (target);
    skipRequest = 0;
    seekRequest = target;
    readAhead->wake();
}

void SessionPlayer::skip (juce::int64 delta)
{
    releaseRetired();

    // Each skip is kept inside the range on its own, as the user sees it:
    // the request holds the step that lands there from the position so far.
    const auto from = getNextReadPosition();
    const auto to = juce::jlimit ((juce::int64) 0, std::max (from, requestedEnd.load()), from + delta);
    warmUp (to);
    skipRequest += to - from;
    readAhead->wake();
}

juce::int64 SessionPlayer::getNextReadPosition() const
{
    // What the audio thread will play next once it has taken the requests
    // made so far (a range clears the seek made before it).
    const bool rangePending = positionSerial.load() != requestedSerial.load();
    const auto pendingSeek = seekRequest.load();
    const auto base = pendingSeek != noSeek ? pendingSeek : rangePending ? requestedStart.load() : position.load();
    const auto delta = skipRequest.load();
    return delta == 0 ? base : juce::jlimit ((juce::int64) 0, std::max (base, requestedEnd.load()), base + delta);
}

juce::int64 SessionPlayer::getTotalLength() const
{
    return std::max<juce::int64> (requestedEnd.load(), 1);
}

bool SessionPlayer::isLooping() const
{
    return requestedLoop.load();
}

void SessionPlayer::setLooping (bool shouldLoop)
{
    requestedLoop = shouldLoop;
    loopRequest = shouldLoop ? 1 : 0;
}

double SessionPlayer::getSampleRate() const
{
    const auto plan = session.getPlan();
    return plan != nullptr ? plan->sampleRate : 44100.0;
}

void SessionPlayer::startRange (juce::int64 start, juce::int64 stop, bool loop)
{
    releaseRetired();

    // The plug-in formats want a reset on the message thread, while nothing renders them.
    if (const auto plan = session.getPlan())
        for (const auto& track : plan->tracks)
            for (const auto& fx : track->fx)
                if (fx != nullptr && fx->instance != nullptr)
                    fx->instance->reset();

    warmUp (start);

    // A seek, skip or loop change made for the previous range does not carry over.
    seekRequest = noSeek;
    skipRequest = 0;
    loopRequest = noLoopChange;

    RangeRequest range;
    range.start = start;
    range.end = std::max (start, stop);
    range.loop = loop;
    range.serial = requestedSerial.load() + 1;
    requestedStart = range.start;
    requestedEnd = range.end;
    requestedLoop = loop;
    requestedSerial = range.serial;
    rangeRequests.publish (range);
    readAhead->wake();
}
