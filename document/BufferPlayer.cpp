/*
 * Fills audio blocks from the document's current layout by one of two paths, chosen per block by
 * `scrubbing`. Straight play copies frames from `position` up to `endPosition`, going back to
 * `loopStart` when looping; scrubbing glides a fractional position toward `scrubTarget` and
 * interpolates between frames. Both store the place they reach in `position` and then update the
 * peaks. Running out sets `finished`, and blocks stay silent until that is cleared.
 */
#include "document/BufferPlayer.h"

#include <algorithm>
#include <cmath>

BufferPlayer::BufferPlayer (AudioDocument& documentToPlay)
    : document (&documentToPlay)
{
}

BufferPlayer::~BufferPlayer() = default;

void BufferPlayer::setNextReadPosition (juce::int64 newPosition)   { position = newPosition; }
juce::int64 BufferPlayer::getNextReadPosition() const              { return position; }
juce::int64 BufferPlayer::getTotalLength() const                   { return document->getLength(); }
bool BufferPlayer::isLooping() const                               { return looping; }
void BufferPlayer::setLooping (bool shouldLoop)                    { looping = shouldLoop; }

void BufferPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    const int outputs = buffer.getNumChannels();

    // Silence first: the early returns, the rest of a block after the range ends, and outputs
    // beyond the two that scrubbing fills rely on it.
    for (int c = 0; c < outputs; ++c)
        buffer.clear (c, info.startSample, info.numSamples);

    // Holding the reference keeps an edit on the message thread from freeing
    // the layout during this block.
    const auto audio = document->getLayout();

    // An empty document has nothing to play: say so, or the transport would
    // run on in silence until someone stops it.
    if (audio->totalLength <= 0)
    {
        finished = true;
        return;
    }

    if (finished)
        return;

    if (scrubbing)
    {
        renderScrub (info, *audio);
    }
    else
    {
        const int documentChannels = std::max (1, document->getNumChannels());
        int done = 0;

        while (done < info.numSamples)
        {
            auto p = position.load();
            const auto end = endPosition.load();

            if (p >= end)
            {
                // A loop range without frames has to end here: with restart at or past end, n
                // below would not be positive and the while loop would never advance.
                const auto restart = loopStart.load();

                if (! looping || restart >= end)
                {
                    finished = true;
                    break;
                }

                p = restart;
                position = p;
            }

            // With 100 frames left before end and a block of 256, the first pass copies 100 and,
            // when looping over a long enough range, the next copies 156 from loopStart.
            const int n = (int) std::min (end - p, (juce::int64) (info.numSamples - done));

            // Outputs beyond the document's channels repeat its last one, so a mono document plays
            // on both sides.
            for (int c = 0; c < outputs; ++c)
                audio->read (std::min (c, documentChannels - 1), p, n,
                             buffer.getWritePointer (c, info.startSample + done));

            position = p + n;
            done += n;
        }
    }

    if (outputs > 0)
    {
        updatePeak (peakLeft, info, 0);
        updatePeak (peakRight, info, outputs > 1 ? 1 : 0);
    }
}

void BufferPlayer::updatePeak (std::atomic<float>& peak, const juce::AudioSourceChannelInfo& info, int channel) noexcept
{
    // Only this thread raises the peaks; the meters only reset them to 0.
    const float m = info.buffer->getMagnitude (channel, info.startSample, info.numSamples);

    if (m > peak.load())
        peak = m;
}

void BufferPlayer::renderScrub (const juce::AudioSourceChannelInfo& info, const Layout& audio)
{
    // exchange takes the request and clears it in one step, so one request resets the glide once.
    if (scrubRestart.exchange (false))
    {
        scrubVelocity = 0.0;
        scrubPosition = (double) position.load();
    }

    const int documentChannels = std::max (1, document->getNumChannels());
    const double rate = std::max (scrubRate.load(), 1000.0);
    const double last = (double) std::max (audio.totalLength - 1, (juce::int64) 0);
    const double target = juce::jlimit (0.0, last, (double) scrubTarget.load());

    // A one-pole glide with a 10 ms time constant toward a speed that would
    // reach the target in 50 ms, never faster than four times normal speed.
    const double smoothing = std::exp (-1.0 / (rate * 0.01));
    // At 44100 Hz this is 2205 frames: a target that far away asks for speed 1, one 8820 or more
    // away for the limit of 4.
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
            // Full gain from speed 0.1 upward, half at 0.05: a scrub at rest fades out instead of
            // holding one sample value.
            scrubGains[(size_t) k] = (float) std::min (std::abs (scrubVelocity) * 10.0, 1.0);
            lo = std::min (lo, scrubPosition);
            hi = std::max (hi, scrubPosition);
        }

        const auto first = (juce::int64) lo;
        // The 2 covers the last frame and the neighbour that interpolation needs: positions 100.5
        // to 103.2 read frames 100 to 104. At speed 4 a chunk spans about 4096 frames, which fits
        // the 5124 of scrubSource.
        const int count = std::min ((int) ((juce::int64) hi - first + 2), (int) scrubSource.size());

        for (int c = 0; c < std::min (2, info.buffer->getNumChannels()); ++c)
        {
            audio.read (std::min (c, documentChannels - 1), first, count, scrubSource.data());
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

    position = (juce::int64) scrubPosition;
}
