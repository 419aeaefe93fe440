#pragma once

#include "document/StoreWriter.h"
#include "effects/BlockEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

/** The block runner's fixtures: a layout of several pieces over stores whose
    lengths are multiples of no block, the ranges taken of it, and the
    sample-for-sample comparison of a runner's store with a whole-buffer result. */
namespace block_test
{
constexpr double rate = 48000.0;

/** A store of count samples per channel: a loud, uneven mix of tones, noise,
    bursts that go over full scale and a DC offset, different on each
    channel and in each store (seed). */
inline SampleStorePtr makeStore (int channels, int count, int seed, float clipAt = 0.0f)
{
    juce::AudioBuffer<float> audio (channels, count);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < count; ++i)
        {
            const double t = (double) i / rate;
            const double burst = (i / 4000) % 7 == 3 ? 1.6 : 0.9;
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * (180.0 + 70.0 * c + 13.0 * seed) * t);
            const auto value = (float) (burst * (0.6 * tone + 0.3 * (random.nextDouble() - 0.5)) + 0.02 * (c + 1));
            audio.setSample (c, i, clipAt > 0.0f ? juce::jlimit (-clipAt, clipAt, value) : value);
        }
    return storeFromBuffer (audio);
}

/** Five pieces of four stores (one of them mono, read as both channels of
    the stereo layout; all clipped flat at clipAt when it is above 0), cut at
    lengths that are not multiples of any block, with a piece that starts
    inside its store. */
inline LayoutPtr piecewiseLayout (int channels, float clipAt = 0.0f)
{
    const auto a = makeStore (channels, 90001, 1, clipAt);
    const auto b = makeStore (channels, 70000, 2, clipAt);
    const auto mono = makeStore (1, 50000, 3, clipAt);
    const auto c = makeStore (channels, 40000, 4, clipAt);
    return makeLayout ({ { a, 0, 90001 }, { b, 12345, 50000 }, { mono, 1000, 30007 }, { a, 100, 20000 }, { c, 0, 40000 } },
                       channels);
}

/** The worked-on channels of the range, read through the layout's mappings. */
inline juce::AudioBuffer<float> readRange (const BlockRange& range)
{
    const auto channels = range.getChannels();
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) range.getLength());
    for (size_t j = 0; j < channels.size(); ++j)
        range.layout->read (channels[j], range.start, buffer.getNumSamples(), buffer.getWritePointer ((int) j));
    return buffer;
}

/** Every sample of the store equals the reference bit for bit: the processed
    channels the buffer's, the others the layout's. */
inline void expectSameSamples (const BlockRange& range, const SampleStore& store, const juce::AudioBuffer<float>& buffer)
{
    ASSERT_EQ (store.length, range.getLength());
    ASSERT_EQ (store.numChannels, range.layout->numChannels);
    std::vector<float> got ((size_t) store.length), expected ((size_t) store.length);
    for (int c = 0, j = 0; c < store.numChannels; ++c)
    {
        store.read (c, 0, (int) store.length, got.data());
        if ((range.mask & (1 << c)) != 0)
            std::memcpy (expected.data(), buffer.getReadPointer (j++), sizeof (float) * expected.size());
        else
            range.layout->read (c, range.start, (int) store.length, expected.data());

        size_t firstDifference = 0;
        while (firstDifference < got.size() && std::memcmp (&got[firstDifference], &expected[firstDifference], sizeof (float)) == 0)
            ++firstDifference;
        EXPECT_EQ (firstDifference, got.size()) << "channel " << c << ": " << got[std::min (firstDifference, got.size() - 1)]
                                                << " instead of " << expected[std::min (firstDifference, got.size() - 1)];
    }
}

struct RangeCase
{
    const char* name;
    int channels;
    juce::int64 start, end;   // end 0: to the end
    int mask;
};

inline const RangeCase ranges[] = {
    { "stereo, whole file", 2, 0, 0, 3 },
    { "stereo selection across every piece", 2, 777, 219000, 3 },
    { "stereo selection, right channel only", 2, 60000, 200001, 2 },
    { "stereo selection, left channel only", 2, 5, 150000, 1 },
    { "mono, whole file", 1, 0, 0, 1 },
};

} // namespace block_test
