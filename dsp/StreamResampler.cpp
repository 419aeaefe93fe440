/*
 * Serves block reads from one forward run of a converter. A read pulls source blocks through it
 * until pending reaches the end of the request, drops what lies before the start, and copies the
 * wanted samples into cache for the other channels. All channels advance together, and between
 * reads the front of each pending list is output sample outputPosition.
 */
#include "dsp/StreamResampler.h"

#include <algorithm>

StreamResampler::StreamResampler (SampleSource sourceToRead, int numChannels, juce::int64 length,
                                  double rateOfSource, double rateOfTarget)
    : source (std::move (sourceToRead)),
      channels (std::max (1, numChannels)),
      sourceLength (std::max<juce::int64> (0, length)),
      sourceRate (rateOfSource),
      targetRate (rateOfTarget),
      outputLength (SincResampler::exportLength (sourceLength, rateOfSource, rateOfTarget))
{
    restart();
}

SampleSource StreamResampler::asSource (std::shared_ptr<StreamResampler> resampler)
{
    return [resampler] (int channel, juce::int64 start, int count, float* dest)
    {
        resampler->read (channel, start, count, dest);
    };
}

void StreamResampler::restart()
{
    resampler = std::make_unique<SincResampler> (sourceRate, targetRate, channels);
    pending.assign ((size_t) channels, {});
    sourcePosition = 0;
    outputPosition = 0;
}

// outputPosition moves by the full count even when a list is shorter, so read fills pending far
// enough before calling this.
void StreamResampler::dropPending (juce::int64 count)
{
    for (auto& ch : pending)
        ch.erase (ch.begin(), ch.begin() + (std::ptrdiff_t) std::min<juce::int64> (count, (juce::int64) ch.size()));
    outputPosition += count;
}

void StreamResampler::read (int channel, juce::int64 start, int count, float* dest)
{
    if (count <= 0)
        return;

    const int ch = juce::jlimit (0, channels - 1, channel);

    // Start and count must both match: the cached samples have already left pending, so the same
    // start with another count goes through a restart.
    if (start == cacheStart && count == cacheCount)
    {
        std::copy_n (cache.getReadPointer (ch), count, dest);
        return;
    }

    if (start < outputPosition)
        restart();

    const juce::int64 end = start + count;

    // With outputPosition 1000, 500 samples pending and a read of 512 from 1200, end is 1712 and
    // another block is needed; afterwards 200 samples are skipped, 512 copied, and outputPosition
    // is 1712.
    while (outputPosition + (juce::int64) pending[0].size() < end)
    {
        if (sourcePosition < sourceLength)
        {
            const int n = (int) std::min<juce::int64> (sourceBlockSize, sourceLength - sourcePosition);
            sourceBlock.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                source (c, sourcePosition, n, sourceBlock.getWritePointer (c));

            resampler->append (sourceBlock.getArrayOfReadPointers(), n);
            resampler->process (false, 0, pending);
            sourcePosition += n;
        }
        else
        {
            resampler->process (true, outputLength, pending);
            // The flush stops at outputLength, so a request reaching past it is filled up with
            // zeros here; the copy below relies on every list being long enough.
            const auto wanted = (size_t) (end - outputPosition);
            for (auto& p : pending)
                if (p.size() < wanted)
                    p.resize (wanted, 0.0f);
            break;
        }
    }

    dropPending (std::max<juce::int64> (0, start - outputPosition));

    cache.setSize (channels, count, false, false, true);
    for (int c = 0; c < channels; ++c)
        std::copy_n (pending[(size_t) c].data(), count, cache.getWritePointer (c));

    dropPending (count);
    cacheStart = start;
    cacheCount = count;

    std::copy_n (cache.getReadPointer (ch), count, dest);
}
