/*
 * Renders the play range into the device's buffer, one callback at a time, and keeps the meter
 * peaks. startRange sets the range and clears finished; getNextAudioBlock then advances position
 * until it reaches end, where it either wraps to loopStart or sets finished. The audio and message
 * threads share the atomic fields, while the tracks themselves are read only under the session's
 * lock.
 */
#include "multitrack/SessionPlayer.h"

#include <algorithm>

SessionPlayer::SessionPlayer (Session& sessionToPlay)
    : session (sessionToPlay)
{
}

SessionPlayer::~SessionPlayer() = default;

void SessionPlayer::prepareToPlay (int, double) {}

void SessionPlayer::releaseResources() {}

void SessionPlayer::raisePeak (std::atomic<float>& peak, float value) noexcept
{
    // Only the audio thread raises a peak; the meter only takes it by exchange.
    peak.store (std::max (value, peak.load()));
}

void SessionPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* buffer = info.buffer;
    if (buffer == nullptr)
        return;

    const int s = info.startSample, n = info.numSamples;
    // Cleared before any of the returns below, so a finished, empty or locked-out block is silence
    // rather than old buffer content.
    buffer->clear (s, n);

    if (finished.load() || n <= 0)
        return;

    const juce::ScopedTryLock sl (session.lock);
    if (! sl.isLocked())
        return; // an edit holds the session: this block stays silent and the position stays

    // A block may cross the loop point, so it is filled in stretches. With loopStart 200, end
    // 1000, position 900 and n 512, the first pass renders 100 samples, the second wraps to 200
    // and renders 412, leaving position at 612.
    for (int done = 0; done < n;)
    {
        auto p = position.load();

        if (p >= end.load())
        {
            // An empty loop range has to finish too: wrapping in it would give stretches of no
            // samples and the loop would not end.
            if (! looping.load() || end.load() <= loopStart.load())
            {
                finished = true;
                break;
            }

            p = loopStart.load();
            position = p;
            session.resetPending = true; // plug-in tails do not carry across the loop point
        }

        const int k = (int) std::min<juce::int64> (end.load() - p, n - done);
        session.renderBlock (*buffer, s + done, k, p);
        position = p + k;
        done += k;
    }

    if (buffer->getNumChannels() == 1)
    {
        // A mono buffer feeds both meters with the same value.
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

void SessionPlayer::setNextReadPosition (juce::int64 newPosition)
{
    position = newPosition;
    session.resetPending = true;
}

juce::int64 SessionPlayer::getNextReadPosition() const
{
    return position.load();
}

juce::int64 SessionPlayer::getTotalLength() const
{
    // This is the end position on the timeline, not the length of the range, and is at least 1
    // even for an empty range.
    return std::max<juce::int64> (end.load(), 1);
}

bool SessionPlayer::isLooping() const
{
    return looping.load();
}

void SessionPlayer::setLooping (bool shouldLoop)
{
    looping = shouldLoop;
}

void SessionPlayer::startRange (juce::int64 start, juce::int64 stop, bool loop)
{
    session.resetPlugins();
    loopStart = start;
    // A stop before start becomes an empty range, which the first rendered callback marks as
    // finished, looping or not.
    end = std::max (start, stop);
    looping = loop;
    finished = false;
    position = start;
    session.resetPending = true;
}
