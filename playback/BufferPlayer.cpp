/*
 * Plays ranges of a document's audio, or glides after a moving scrub target, and reports the
 * position and the peaks. The control calls free retired layouts, warm up the audio they are about
 * to need and publish a request, most of them then waking the read-ahead. The render side picks
 * the request up in takeRequests, which also swaps in a newer layout, and renderBlock then plays
 * from it. Both sides share the request object and a few atomics, while mode, playPosition and the
 * layout being played belong to the render side. Replaced layouts travel back through the retired
 * store, so rendering doesn't have to free them.
 */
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
    // The read-ahead goes first because its callbacks use this object. releaseRetired() below then
    // finds it null and skips it.
    readAhead = nullptr;
    releaseRetired();
    playing = nullptr;
}

//==============================================================================
void BufferPlayer::publishRequest (int newMode, juce::int64 start, juce::int64 end, bool loop, double rate)
{
    // Mode and rate are stored inside the range's publication, and takeRequests() loads them
    // inside the matching takeRange() callback, so they travel with the range they belong to.
    requests.publishRange (start, end, loop, [&] {
        requestedMode = newMode;
        requestedRate = rate;
    });
}

void BufferPlayer::playRange (juce::int64 start, juce::int64 end, bool loop)
{
    releaseRetired();
    // Warmed up before publishing, since rendering may start at this position as soon as the
    // request is visible.
    warmUp (start);
    publishRequest (playMode, start, end, loop, requestedRate.load());
    wakeReadAhead();
}

void BufferPlayer::startScrub (juce::int64 at, double documentRate)
{
    releaseRetired();
    warmUp (at);
    // Set before the request is published, or the first scrubbed block could glide toward the
    // target of an earlier scrub. The range is empty (at to at) because scrubbing follows the
    // target and not an end position.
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

    // Without a scrub nothing is published, so a range that is playing carries on undisturbed.
    if (requestedMode.load() != scrubMode)
        return false;

    const auto at = requests.getPosition();
    publishRequest (idleMode, at, at, false, requestedRate.load());

    // Nothing is left to play: finished at once, even with the transport stopped.
    requests.finishNow();
    return true;
}

void BufferPlayer::seek (juce::int64 newPosition)
{
    releaseRetired();
    requests.seek (newPosition, [this] (juce::int64 target) { warmUp (target); });
    wakeReadAhead();
}

void BufferPlayer::skip (juce::int64 delta)
{
    releaseRetired();

    // Each skip is kept inside the audio on its own, as the user sees it.
    requests.skip (delta, getTotalLength(), [this] (juce::int64 to) { warmUp (to); });
    wakeReadAhead();
}

std::pair<float, float> BufferPlayer::takePeaks() noexcept
{
    releaseRetired();
    // The exchange reads and resets in one step, so each call gives the loudest level since the
    // one before.
    return { peakLeft.exchange (0.0f), peakRight.exchange (0.0f) };
}

void BufferPlayer::releaseRetired()
{
    retired.releaseAll();

    if (readAhead != nullptr)
        readAhead->releaseRetired();
}

void BufferPlayer::warmUp (juce::int64 from)
{
    // One second at the device's rate, such as 48000 samples at 48 kHz, and at least 1000 samples.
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

// Tells the read-ahead which parts of the audio to keep loaded; the result is how many spans
// count, 0 when idle or finished. It works from the published request and position, not from the
// render side's own fields.
int BufferPlayer::spansToKeepWarm (PlaybackReadAhead::Spans& spans) const noexcept
{
    const int wanted = requestedMode.load();

    if (wanted == idleMode || isFinished())
        return 0;

    // One second of audio at the rate it plays, four times that while scrubbing.
    const auto second = (juce::int64) std::max (1000.0, wanted == scrubMode ? requestedRate.load() : deviceRate.load());
    const auto now = requests.getPosition();

    if (wanted == scrubMode)
    {
        const auto target = scrubTarget.load();
        // Scrubbing runs at up to four times normal speed in either direction, so four seconds
        // each way cover one second of the fastest glide.
        spans[0] = { now - 4 * second, now + 4 * second };
        spans[1] = { target - second, target + second };
        return 2;
    }

    const auto start = requests.getStart();
    const auto end = requests.getEnd();
    spans[0] = { now, std::min (end, now + second) };
    // The loop's first second is kept ready for the jump back from the end. It counts only while
    // looping, though it is filled in either way.
    spans[1] = { start, std::min (end, start + second) };
    return requests.isLooping() ? 2 : 1;
}

//==============================================================================
void BufferPlayer::prepareToPlay (int, double sampleRate)
{
    // A rate of zero or less leaves the last usable one in place.
    if (sampleRate > 0.0)
        deviceRate = sampleRate;
}

void BufferPlayer::setNextReadPosition (juce::int64 newPosition)   { seek (newPosition); }
juce::int64 BufferPlayer::getTotalLength() const                   { return document.getLength(); }
bool BufferPlayer::isLooping() const                               { return requests.isLooping(); }
void BufferPlayer::setLooping (bool shouldLoop)                    { requests.setLoop (shouldLoop); }
juce::int64 BufferPlayer::getNextReadPosition() const              { return requests.getNextPosition (getTotalLength()); }

//==============================================================================
void BufferPlayer::followDocumentLayout() noexcept
{
    // Only with room to hand the old layout back: a copy taken here may be
    // the last reference (the document can let go of it meanwhile), so it
    // must end up either as the layout played or back on the message thread.
    if (! retired.canRetire())
        return;

    LayoutPtr latest;
    if (! document.takeNewerLayout (latest, layoutSerial) || latest == playing)
        return; // unchanged, busy, or the same layout: playing still holds it

    if (playing != nullptr)
        retired.retire (std::move (playing));

    playing = std::move (latest);
}

bool BufferPlayer::takeRequests() noexcept
{
    followDocumentLayout();

    // Requests are left untaken until there is a layout to play them from.
    if (playing == nullptr)
        return false;

    const auto& audio = *playing;
    int newMode = idleMode;
    double rate = scrubRate;
    juce::int64 start = 0, end = 0;
    bool restarted = false;

    // Closed by the publishPosition below.
    requests.beginTake();

    if (requests.takeRange (start, end, looping, [&] { newMode = requestedMode.load(); rate = requestedRate.load(); }))
    {
        mode = newMode;
        playPosition = start;
        loopStart = start;
        endPosition = end;
        scrubRate = rate;
        scrubPosition = (double) start;
        scrubVelocity = 0.0;
        restarted = true;
    }

    // Comes after the range, which sets looping too, so a separate loop change has the last word.
    requests.takeLoopChange (looping);

    if (juce::int64 target = 0; requests.takeSeek (target))
    {
        playPosition = target;
        scrubPosition = (double) target;
        restarted = true;
    }

    if (juce::int64 delta = 0; requests.takeSkip (delta))
    {
        // Skips add to whatever the range and seek above left: a seek to 1000 and a skip of 500
        // taken together give 1500. Playing may land on the very end, but scrubbing needs a sample
        // to read, so with 1000 samples the limits are 1000 and 999.
        playPosition = juce::jlimit ((juce::int64) 0, audio.totalLength, playPosition + delta);
        scrubPosition = (double) juce::jlimit ((juce::int64) 0, std::max ((juce::int64) 0, audio.totalLength - 1),
                                               (juce::int64) scrubPosition + delta);
        restarted = true;
    }

    requests.publishPosition (playPosition);
    return restarted;
}

void BufferPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    takeRequestsAndRender (info);
}

void BufferPlayer::renderBlock (const juce::AudioSourceChannelInfo& info) noexcept
{
    auto& buffer = *info.buffer;
    const int outputs = buffer.getNumChannels();

    // Cleared first, so every early return, the rest of a block after the end and outputs that
    // scrubbing doesn't fill are silent.
    for (int c = 0; c < outputs; ++c)
        buffer.clear (c, info.startSample, info.numSamples);

    if (playing == nullptr)
        return;

    const auto& audio = *playing;

    // An empty document has nothing to play: say so, or the transport would
    // run on in silence until someone stops it.
    if (audio.totalLength <= 0 || mode == idleMode)
    {
        requests.markFinished();
        return;
    }

    if (requests.isTakenRangeFinished())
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
            // An empty loop must end here, as jumping back would never fill the block.
            if (! looping || loopStart >= endPosition)
            {
                requests.markFinished();
                break;
            }

            playPosition = loopStart;
        }

        // Stops at the range's end or the block's, whichever is nearer. Looping 100 to 400 from
        // 350, a block of 512 is filled with 50, 300 and 162 samples.
        const int n = (int) std::min (endPosition - playPosition, (juce::int64) (info.numSamples - done));

        for (int c = 0; c < outputs; ++c)
            audio.read (std::min (c, channels - 1), playPosition, n,
                        buffer.getWritePointer (c, info.startSample + done));

        playPosition += n;
        done += n;
    }

    requests.publishPosition (playPosition);
}

void BufferPlayer::updatePeak (std::atomic<float>& peak, const juce::AudioSourceChannelInfo& info, int channel) noexcept
{
    // Only this thread raises the peaks; the meters only reset them to 0.
    const float m = info.buffer->getMagnitude (channel, info.startSample, info.numSamples);

    // A reset between the comparison and the store does no harm: the peak then holds this block's
    // level.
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
            // At 48 kHz approach is 2400 samples: 1200 away asks for half speed, and 9600 or more
            // for the full four. The wanted speed shrinks with the distance, so the glide settles
            // on the target.
            const double wanted = juce::jlimit (-4.0, 4.0, (target - scrubPosition) / approach);
            scrubVelocity += (wanted - scrubVelocity) * (1.0 - smoothing);
            scrubPosition = juce::jlimit (0.0, last, scrubPosition + scrubVelocity);
            scrubPositions[(size_t) k] = scrubPosition;
            // Fades out as the glide slows, so a held position is silent and not a constant level.
            // Speed 0.05 gives half gain, 0.1 and above full gain.
            scrubGains[(size_t) k] = (float) std::min (std::abs (scrubVelocity) * 10.0, 1.0);
            lo = std::min (lo, scrubPosition);
            hi = std::max (hi, scrubPosition);
        }

        const auto first = (juce::int64) lo;
        // The 2 covers both ends plus the right-hand neighbour for interpolation: positions 10.25
        // to 13.5 need samples 10 to 14, which is 13 - 10 + 2 = 5.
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

    // Only the published position is rounded down; scrubPosition keeps its fraction, so slow
    // glides still advance from block to block.
    playPosition = (juce::int64) scrubPosition;
    requests.publishPosition (playPosition);
}
