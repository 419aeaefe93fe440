#include "playback/BufferPlayer.h"

#include <algorithm>
#include <cmath>

BufferPlayer::BufferPlayer (AudioDocument& documentToPlay)
    : document (documentToPlay)
{
    readAhead = std::make_unique<PlaybackReadAhead> (
        [this] { return document.getLayout(); },
        [this] (PlaybackReadAhead::Spans& spans) { return spansToKeepWarm (spans); });
}

BufferPlayer::~BufferPlayer()
{
    readAhead = nullptr;
    releaseRetired();
    playing = nullptr;
}

//==============================================================================
void BufferPlayer::publishRequest (int newMode, juce::int64 start, juce::int64 end, bool loop, double rate)
{
    // A seek or skip made for the previous request does not carry over.
    seekRequest = noSeek;
    skipRequest = 0;

    const auto serial = requestSerial.load();
    requestSerial = serial + 1;
    requestedMode = newMode;
    requestedStart = start;
    requestedEnd = end;
    requestedLoop = loop;
    requestedRate = rate;
    requestSerial = serial + 2;

    // Readers see the new position at once, not only after the next block.
    position = start;
}

void BufferPlayer::playRange (juce::int64 start, juce::int64 end, bool loop)
{
    releaseRetired();
    warmUp (start);
    publishRequest (playMode, start, std::max (start, end), loop, requestedRate.load());
    wakeReadAhead();
}

void BufferPlayer::startScrub (juce::int64 at, double documentRate)
{
    releaseRetired();
    warmUp (at);
    scrubTarget = at;
    publishRequest (scrubMode, at, at, false, documentRate);
    wakeReadAhead();
}

void BufferPlayer::setScrubTarget (juce::int64 target) noexcept
{
    scrubTarget = target;
}

bool BufferPlayer::stopScrub()
{
    releaseRetired();

    if (requestedMode.load() != scrubMode)
        return false;

    const auto at = position.load();
    publishRequest (idleMode, at, at, false, requestedRate.load());

    // Nothing is left to play: finished at once, even with the transport stopped.
    finishedSerial = requestSerial.load();
    return true;
}

void BufferPlayer::seek (juce::int64 newPosition)
{
    releaseRetired();
    warmUp (newPosition);
    skipRequest = 0;
    seekRequest = std::max ((juce::int64) 0, newPosition);
    wakeReadAhead();
}

void BufferPlayer::skip (juce::int64 delta)
{
    releaseRetired();

    // Each skip is kept inside the audio on its own, as the user sees it: the
    // request holds the step that lands there from the position so far.
    const auto from = getNextReadPosition();
    const auto to = juce::jlimit ((juce::int64) 0, std::max (from, getTotalLength()), from + delta);
    warmUp (to);
    skipRequest += to - from;
    wakeReadAhead();
}

bool BufferPlayer::isFinished() const noexcept
{
    return finishedSerial.load() >= requestSerial.load();
}

std::pair<float, float> BufferPlayer::takePeaks() noexcept
{
    releaseRetired();
    return { peakLeft.exchange (0.0f), peakRight.exchange (0.0f) };
}

void BufferPlayer::releaseRetired()
{
    // The slots are moved out and released here, on the message thread.
    const auto scope = retiredFifo.read (retiredFifo.getNumReady());
    scope.forEach ([this] (int index) { auto dying = std::move (retiredSlots[(size_t) index]); });

    if (readAhead != nullptr)
        readAhead->releaseRetired();
}

void BufferPlayer::warmUp (juce::int64 from)
{
    const auto ahead = (juce::int64) std::max (1000.0, deviceRate.load());
    document.getLayout()->touchPages (from, from + ahead);
}

void BufferPlayer::wakeReadAhead()
{
    // The idle read-ahead sleeps until woken: a wake that comes after the
    // request is published is the one that finds something to play.
    if (readAhead != nullptr)
        readAhead->wake();
}

int BufferPlayer::spansToKeepWarm (PlaybackReadAhead::Spans& spans) const noexcept
{
    const int wanted = requestedMode.load();

    if (wanted == idleMode || isFinished())
        return 0;

    // One second of audio at the rate it plays, four times that while scrubbing.
    const auto second = (juce::int64) std::max (1000.0, wanted == scrubMode ? requestedRate.load() : deviceRate.load());
    const auto now = position.load();

    if (wanted == scrubMode)
    {
        const auto target = scrubTarget.load();
        spans[0] = { now - 4 * second, now + 4 * second };
        spans[1] = { target - second, target + second };
        return 2;
    }

    const auto end = requestedEnd.load();
    spans[0] = { now, std::min (end, now + second) };
    spans[1] = { requestedStart.load(), std::min (end, requestedStart.load() + second) };
    return requestedLoop.load() ? 2 : 1;
}

//==============================================================================
void BufferPlayer::prepareToPlay (int, double sampleRate)
{
    if (sampleRate > 0.0)
        deviceRate = sampleRate;
}

void BufferPlayer::setNextReadPosition (juce::int64 newPosition)   { seek (newPosition); }
juce::int64 BufferPlayer::getTotalLength() const                   { return document.getLength(); }
bool BufferPlayer::isLooping() const                               { return requestedLoop.load(); }
void BufferPlayer::setLooping (bool shouldLoop)                    { requestedLoop = shouldLoop; }

juce::int64 BufferPlayer::getNextReadPosition() const
{
    const auto pendingSeek = seekRequest.load();
    const auto base = pendingSeek != noSeek ? pendingSeek : position.load();
    const auto delta = skipRequest.load();
    return delta == 0 ? base : juce::jlimit ((juce::int64) 0, std::max (base, getTotalLength()), base + delta);
}

//==============================================================================
void BufferPlayer::followDocumentLayout() noexcept
{
    // Only with room to hand the old layout back: a copy taken here may be
    // the last reference (the document can let go of it meanwhile), so it
    // must end up either as the layout played or back on the message thread.
    if (retiredFifo.getFreeSpace() < 1)
        return;

    LayoutPtr latest;
    if (! document.takeNewerLayout (latest, layoutSerial) || latest == playing)
        return; // unchanged, busy, or the same layout: playing still holds it

    if (playing != nullptr)
    {
        const auto scope = retiredFifo.write (1);
        scope.forEach ([this] (int index) { retiredSlots[(size_t) index] = std::move (playing); });
    }

    playing = std::move (latest);
}

void BufferPlayer::markFinished() noexcept
{
    // Raised only: a stop the message thread reported must not go back.
    auto seen = finishedSerial.load();

    while (seen < takenSerial && ! finishedSerial.compare_exchange_weak (seen, takenSerial))
    {
    }
}

void BufferPlayer::takeRequests (const Layout& audio) noexcept
{
    const auto serial = requestSerial.load (std::memory_order_acquire);

    if (serial != takenSerial && (serial & 1) == 0)
    {
        const int newMode = requestedMode.load();
        const auto start = requestedStart.load();
        const auto end = requestedEnd.load();
        const auto rate = requestedRate.load();

        // Taken only when no new request was written meanwhile; else next block.
        if (requestSerial.load() == serial)
        {
            takenSerial = serial;
            mode = newMode;
            playPosition = start;
            loopStart = start;
            endPosition = end;
            scrubRate = rate;
            scrubPosition = (double) start;
            scrubVelocity = 0.0;
        }
    }

    // A plain load first: most blocks have no seek or skip to take, and the
    // exchange that takes one is dearer.
    if (seekRequest.load (std::memory_order_relaxed) != noSeek)
    {
        if (const auto target = seekRequest.exchange (noSeek); target != noSeek)
        {
            playPosition = target;
            scrubPosition = (double) target;
        }
    }

    if (skipRequest.load (std::memory_order_relaxed) == 0)
        return;

    if (const auto delta = skipRequest.exchange (0); delta != 0)
    {
        playPosition = juce::jlimit ((juce::int64) 0, audio.totalLength, playPosition + delta);
        scrubPosition = (double) juce::jlimit ((juce::int64) 0, std::max ((juce::int64) 0, audio.totalLength - 1),
                                               (juce::int64) scrubPosition + delta);
    }
}

void BufferPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    const int outputs = buffer.getNumChannels();

    for (int c = 0; c < outputs; ++c)
        buffer.clear (c, info.startSample, info.numSamples);

    followDocumentLayout();

    if (playing == nullptr)
        return;

    const auto& audio = *playing;
    takeRequests (audio);
    position.store (playPosition, std::memory_order_release);

    // An empty document has nothing to play: say so, or the transport would
    // run on in silence until someone stops it.
    if (audio.totalLength <= 0 || mode == idleMode)
    {
        markFinished();
        return;
    }

    if (finishedSerial.load() >= takenSerial)
        return;

    if (mode == scrubMode)
        renderScrub (info, audio);
    else
        renderPlay (info, audio);

    if (outputs > 0)
    {
        updatePeak (peakLeft, info, 0);
        updatePeak (peakRight, info, outputs > 1 ? 1 : 0);
    }
}

void BufferPlayer::renderPlay (const juce::AudioSourceChannelInfo& info, const Layout& audio) noexcept
{
    auto& buffer = *info.buffer;
    const int outputs = buffer.getNumChannels();
    const int channels = audio.numChannels;
    int done = 0;

    while (done < info.numSamples)
    {
        if (playPosition >= endPosition)
        {
            if (! requestedLoop.load() || loopStart >= endPosition)
            {
                markFinished();
                break;
            }

            playPosition = loopStart;
        }

        const int n = (int) std::min (endPosition - playPosition, (juce::int64) (info.numSamples - done));

        for (int c = 0; c < outputs; ++c)
            audio.read (std::min (c, channels - 1), playPosition, n,
                        buffer.getWritePointer (c, info.startSample + done));

        playPosition += n;
        done += n;
    }

    position.store (playPosition, std::memory_order_release);
}

void BufferPlayer::updatePeak (std::atomic<float>& peak, const juce::AudioSourceChannelInfo& info, int channel) noexcept
{
    // Only this thread raises the peaks; the meters only reset them to 0.
    const float m = info.buffer->getMagnitude (channel, info.startSample, info.numSamples);

    if (m > peak.load())
        peak = m;
}

void BufferPlayer::renderScrub (const juce::AudioSourceChannelInfo& info, const Layout& audio) noexcept
{
    const int channels = audio.numChannels;
    const double rate = std::max (scrubRate, 1000.0);
    const double last = (double) std::max (audio.totalLength - 1, (juce::int64) 0);
    const double target = juce::jlimit (0.0, last, (double) scrubTarget.load());

    // A one-pole glide with a 10 ms time constant toward a speed that would
    // reach the target in 50 ms, never faster than four times normal speed.
    const double smoothing = std::exp (-1.0 / (rate * 0.01));
    const double approach = rate * 0.05;

    for (int done = 0; done < info.numSamples;)
    {
        const int chunk = std::min (scrubChunk, info.numSamples - done);
        double lo = scrubPosition, hi = scrubPosition;

        for (int k = 0; k < chunk; ++k)
        {
            const double wanted = juce::jlimit (-4.0, 4.0, (target - scrubPosition) / approach);
            scrubVelocity += (wanted - scrubVelocity) * (1.0 - smoothing);
            scrubPosition = juce::jlimit (0.0, last, scrubPosition + scrubVelocity);
            scrubPositions[(size_t) k] = scrubPosition;
            scrubGains[(size_t) k] = (float) std::min (std::abs (scrubVelocity) * 10.0, 1.0);
            lo = std::min (lo, scrubPosition);
            hi = std::max (hi, scrubPosition);
        }

        const auto first = (juce::int64) lo;
        const int count = std::min ((int) ((juce::int64) hi - first + 2), (int) scrubSource.size());

        for (int c = 0; c < std::min (2, info.buffer->getNumChannels()); ++c)
        {
            audio.read (std::min (c, channels - 1), first, count, scrubSource.data());
            auto* out = info.buffer->getWritePointer (c, info.startSample + done);

            for (int k = 0; k < chunk; ++k)
            {
                const double d = scrubPositions[(size_t) k] - (double) first;
                const auto j = (size_t) d;
                const auto f = (float) (d - (double) j);
                out[k] = ((1.0f - f) * scrubSource[j] + f * scrubSource[j + 1]) * scrubGains[(size_t) k];
            }
        }

        done += chunk;
    }

    playPosition = (juce::int64) scrubPosition;
    position.store (playPosition, std::memory_order_release);
}
