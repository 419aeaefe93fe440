#pragma once

#include "document/StoreWriter.h"

namespace bench
{
/** A stereo store of noise-like audio at 0.2 peak, at least `samples` long
    (whole seconds at 48 kHz), the same for the same seed: a clip source
    that costs the mix engine what speech would. */
inline SampleStorePtr makeNoiseStore (int seed, juce::int64 samples)
{
    StoreWriter writer (2);
    juce::Random random (seed);
    juce::AudioBuffer<float> block (2, 48000);

    for (juce::int64 done = 0; done < samples; done += block.getNumSamples())
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));
        writer.appendBuffer (block, 0, block.getNumSamples());
    }

    return writer.finish();
}
} // namespace bench
